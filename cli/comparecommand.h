#pragma once

// tarnwick-cli compare: compares the source and target of one task of a list and prints the
// comparison table and the different files, for scripts that check a backup.

#include <ostream>
#include <string>

namespace tarnwick {

class Platform;

namespace cli {

struct CliArguments;

// Exit codes of the compare command (2, wrong input, as for every command).
inline constexpr int kExitIdentical = 0; // both sides found, no different file on either
inline constexpr int kExitDifferent = 1; // a different file, a missing side, or stopped

// The compare command's part of the usage text.
std::string compareUsageText();

// Runs "compare [--data-dir DIR] LIST.tsk N" with the parsed args. The table and the lists go
// to out, reasons to err. Ctrl+C (see interrupt.h) stops the comparison.
// Returns the exit code.
int runCompareCommand(const CliArguments &args, Platform &platform, std::ostream &out,
                      std::ostream &err);

} // namespace cli
} // namespace tarnwick
