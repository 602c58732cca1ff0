#pragma once

// Where the engine shows what it is doing: the status list, the activity text, and a moment
// for pending work (Stop, Stop All, timer ticks) to run. The main window, the command line
// and the tests each provide one.

#include "rowimage.h"

#include <string>

namespace tarnwick {

class StatusSink
{
public:
    virtual ~StatusSink() = default;

    // Appends a finished status line (time stamp already in front when it has one) with the
    // picture Info or Error.
    virtual void appendStatusLine(const std::string &text, RowImage image) = 0;
    // The same for a failure whose reason is known (the system's words: "Permission
    // denied", "No space left on device"): the line's text stays as it is; the reason is
    // shown beside it where the sink can (a tooltip, the command line's standard error).
    virtual void appendFailureLine(const std::string &text, RowImage image,
                                   const std::string &reason)
    {
        (void)reason;
        appendStatusLine(text, image);
    }
    virtual void clearStatusList() = 0;
    // What the engine is doing now (the first status bar panel of the window).
    virtual void setActivityText(const std::string &text) = 0;
    // Lets pending work run, then returns.
    virtual void pumpMessages() = 0;
};

} // namespace tarnwick
