#pragma once

// The program's pictures: the small state and status images of the task and status lists
// (ImageList1) and the toolbar pictures. Drawn here, or taken from the desktop's icon theme
// where it has a fitting one. Only the program icon comes from image files, built in.

#include "rowimage.h"

#include <QIcon>

namespace tarnwick {

// One picture of the row image list (16 x 16, with a 32 x 32 form for dense screens); a null
// icon for a value outside the list.
QIcon rowImage(RowImage image);

enum class ToolbarIcon {
    New,
    Run,
    RunAll,
    Stop,
    StopAll,
    Compare,
    Edit,
    Delete,
    Options,
    About,
    Help,
    Exit
};

// The picture of a toolbar button (24 x 24 and 48 x 48). The disabled look is derived from it
// by QIcon, so a button greys its picture when disabled.
QIcon toolbarIcon(ToolbarIcon which);

// The drawn toolbar picture, never the theme's (tests and themes without the name).
QIcon drawnToolbarIcon(ToolbarIcon which);

// The program icon (task bars, window frames), in every size the installation carries; the
// same pictures as the installed hicolor icon "tarnwick".
QIcon applicationIcon();

} // namespace tarnwick
