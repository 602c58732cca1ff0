#pragma once

#include <cstdlib>

namespace tarnwick {

// The program under test: the one built beside the tests, or the copy TARNWICK_CLI names (the
// non-root pass of `make test` runs copies of both when the build folder is out of that
// user's reach).
inline const char *cliPath()
{
    const char *copy = std::getenv("TARNWICK_CLI");
    return copy != nullptr && *copy != '\0' ? copy : TARNWICK_CLI_BUILT;
}

} // namespace tarnwick
