#pragma once

// The desktop trash of a test program lives in a folder of its own, made before any test
// runs (GIO reads the data folder once, at its first use). Linking trashhome.cpp sets HOME
// and XDG_DATA_HOME for the whole program.

#include <optional>
#include <string>

namespace tarnwick {

// The trash folder ("<data home>/Trash/"), ending with "/".
std::string testTrashFolder();
// The home folder the tests run with, ending with "/".
std::string testHomeFolder();
// What the trash at trash (ending with "/") holds of the item once at original (as its
// information file records it); nullopt when it holds nothing of it.
std::optional<std::string> trashedFrom(const std::string &trash, const std::string &original);

} // namespace tarnwick
