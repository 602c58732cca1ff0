#pragma once

// The pictures of the task list and status list rows (the image list of the main window),
// by their index. A task's state is one of them; a status line shows Info or Error.

namespace tarnwick {

enum class RowImage : int {
    Running = 0, // green play
    Stopped = 1, // red square
    Info = 2,    // blue "i"
    Error = 3,   // red "x"
    New = 4,     // star
    RanOver = 5, // green check
    File = 6,    // neutral page
};

inline constexpr int kRowImageCount = 7;

} // namespace tarnwick
