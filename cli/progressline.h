#pragma once

// The progress line of a run on a terminal: files copied, bytes and rate, redrawn in place
// on standard error at screen speed (at most ten times a second), never once per file.

#include <cstdint>
#include <ostream>
#include <string>

namespace tarnwick::cli {

class ProgressLine
{
public:
    // decimalSeparator: the user's, for the figures.
    ProgressLine(std::ostream &out, std::string decimalSeparator);

    // The run starts at nowMs (steady milliseconds); nothing is drawn yet.
    void start(int64_t nowMs);
    // Draws the line anew when the last drawing (or the start) is 100 ms old or more.
    void update(int files, uint64_t bytes, int64_t nowMs);
    // Takes the line off the screen (before a status line, and at the end of the run).
    void erase();

    // "12 files, 3.4 MiB, 1.1 MiB/s" for what was copied in seconds.
    static std::string text(int files, uint64_t bytes, double seconds,
                            const std::string &decimalSeparator);

private:
    std::ostream &m_out;
    std::string m_separator;
    int64_t m_start = 0;
    int64_t m_lastDrawn = 0;
    size_t m_shownWidth = 0; // characters of the line on screen; 0 when none is shown
};

} // namespace tarnwick::cli
