#pragma once

// A Clock whose "now" and monotonic milliseconds the test sets.
//
//   TestClock clock("2024-01-02 10:00:00");   // UTC
//   clock.advance(1500);                       // both clocks move on 1.5 s

#include "clock.h"
#include "timetext.h"

#include <string>

namespace tarnwick {

class TestClock : public Clock
{
public:
    explicit TestClock(FileTime now = fileTimeFromUtcText("2024-01-02 10:00:00")) : m_now(now) {}
    explicit TestClock(const std::string &utcText) : m_now(fileTimeFromUtcText(utcText)) {}
    explicit TestClock(const char *utcText) : TestClock(std::string(utcText)) {}

    FileTime now() const override { return m_now; }
    int64_t steadyMilliseconds() const override { return m_steady; }

    void setNow(FileTime now) { m_now = now; }
    // "2024-01-02 10:00:00" (optionally with a fraction), read as UTC.
    void setNow(const std::string &utcText) { m_now = fileTimeFromUtcText(utcText); }
    void setSteadyMilliseconds(int64_t milliseconds) { m_steady = milliseconds; }
    // Moves both the time and the monotonic clock on.
    void advance(int64_t milliseconds)
    {
        m_now += static_cast<FileTime>(milliseconds) * 10000;
        m_steady += milliseconds;
    }

private:
    FileTime m_now;
    int64_t m_steady = 0;
};

} // namespace tarnwick
