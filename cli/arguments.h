#pragma once

// The command line's arguments: the commands run, compare and list, their options and
// operands, read by one parser with one wording for every error.

#include "runhost.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

enum class Command { Run, Compare, List };

struct CliArguments
{
    bool help = false;
    bool version = false;
    Command command = Command::Run;
    bool all = false;    // run --all
    std::string dataDir; // run, compare --data-dir; empty: the data folder of the program
    SpaceAnswer noSpace = SpaceAnswer::Abort;
    std::string listFile; // the first operand: the task list of every command
    std::string row;      // compare: the row number as typed, checked once the list is read
};

// Parses the arguments after the program name; nullopt and error set (one line, without the
// program's name) when they are wrong.
std::optional<CliArguments> parseArguments(const std::vector<std::string> &args,
                                           std::string &error);

} // namespace tarnwick::cli
