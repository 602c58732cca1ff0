#pragma once

// The desktop trash of a test program lives in a folder of its own, made before any test
// runs (GIO reads the data folder once, at its first use). Linking trashhome.cpp sets HOME
// and XDG_DATA_HOME for the whole program.

#include <string>

namespace tarnwick {

// The trash folder ("<data home>/Trash/"), ending with "/".
std::string testTrashFolder();
// The home folder the tests run with, ending with "/".
std::string testHomeFolder();

} // namespace tarnwick
