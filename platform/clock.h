#pragma once

// The source of "now" for the engine, injected so that tests can set the date and time.

#include "platform.h"

#include <chrono>

namespace tarnwick {

class Clock
{
public:
    virtual ~Clock() = default;
    // Current time as a Windows file time (UTC).
    virtual FileTime now() const = 0;
    // Monotonic milliseconds, for measuring elapsed run time without event loops.
    virtual int64_t steadyMilliseconds() const = 0;
};

// The real clock of the machine.
class SystemClock : public Clock
{
public:
    FileTime now() const override
    {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        return fileTimeFromUnix(ns / 1000000000LL, ns % 1000000000LL);
    }
    int64_t steadyMilliseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace tarnwick
