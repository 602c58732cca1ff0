#pragma once

// What each platform's recursive copy and removal report when they go on past failures.

#include "platform.h"

#include <string>
#include <utility>

namespace tarnwick {

// Gathers the failures of a walk that goes on past them; reports the first.
class Failures
{
public:
    void add(std::string why)
    {
        if (m_count++ == 0)
            m_first = std::move(why);
    }
    int count() const { return m_count; }
    OpResult result() const
    {
        if (m_count == 0)
            return OpResult::success();
        if (m_count == 1)
            return OpResult::failure(m_first);
        return OpResult::failure(m_first + " (and " + std::to_string(m_count - 1) +
                                 " more failures)");
    }

private:
    std::string m_first;
    int m_count = 0;
};

} // namespace tarnwick
