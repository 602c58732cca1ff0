#include "arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>

namespace tarnwick::cli {

namespace {

// What differs between the commands: their options, operands and the wording of their errors.
struct CommandSpec
{
    Command command;
    const char *name;
    const char *unknownOption; // followed by the option and the pointer to --help
    size_t operands;
    // When the operands do not fit; empty for run, which says which way they do not.
    const char *operandError;
    bool dataDir;
    bool runOptions; // --all, --no-space, --version
};

constexpr std::array<CommandSpec, 3> kCommands = {{
    {Command::Run, "run", "unknown option: ", 1, "", true, true},
    {Command::Compare, "compare", "unknown option for compare: ", 2,
     "compare takes a task list and a row number: tarnwick-cli compare LIST.tsk N", true, false},
    {Command::List, "list", "unknown option for list: ", 1,
     "list takes one task list: tarnwick-cli list LIST.tsk", false, false},
}};

constexpr const char *kSeeHelp = " (see tarnwick-cli --help)";

// An option that takes a value, with the error for a missing one.
struct ValueOption
{
    const char *name;
    const char *missing;
};
constexpr ValueOption kDataDir{"--data-dir", "--data-dir needs a folder"};
constexpr ValueOption kNoSpace{"--no-space", "--no-space needs abort or ignore"};

std::optional<SpaceAnswer> spaceAnswerFrom(const std::string &text)
{
    if (text == "abort")
        return SpaceAnswer::Abort;
    if (text == "ignore")
        return SpaceAnswer::Ignore;
    return std::nullopt;
}

// "--data-dir=" with nothing after the "=": the parser would take the next argument for the
// value, so it is caught before.
std::optional<std::string> emptyAssignment(const std::vector<std::string> &args)
{
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        for (const ValueOption &option : {kDataDir, kNoSpace}) {
            if (arg == std::string(option.name) + "=")
                return option.missing;
        }
    }
    return std::nullopt;
}

// A flag given a value ("--all=1"): the parser would take it, though the flag takes none.
template <typename Iterator> std::optional<std::string> flagWithValue(Iterator first, Iterator last)
{
    for (; first != last; ++first) {
        for (const char *flag : {"--all=", "--help=", "--version="}) {
            if (first->rfind(flag, 0) == 0)
                return *first;
        }
    }
    return std::nullopt;
}

// The options and operands of one command, bound to where the parser puts them.
struct CommandParser
{
    const CommandSpec *spec = nullptr;
    CLI::App *app = nullptr;
    CLI::Option *dataDir = nullptr;
    CLI::Option *noSpace = nullptr;
    std::vector<std::string> operands;
};

// One subcommand per command with the options it takes, each writing into parsed.
void addCommands(CLI::App &app, CliArguments &parsed, std::string &noSpaceText,
                 std::array<CommandParser, kCommands.size()> &commands)
{
    for (size_t i = 0; i < kCommands.size(); ++i) {
        CommandParser &command = commands[i];
        command.spec = &kCommands[i];
        command.app = app.add_subcommand(command.spec->name);
        command.app->set_help_flag();
        command.app->allow_extras();
        command.app->add_flag("-h,--help", parsed.help);
        if (command.spec->dataDir)
            command.dataDir = command.app->add_option(kDataDir.name, parsed.dataDir)
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        if (command.spec->runOptions) {
            command.app->add_flag("--all", parsed.all);
            command.noSpace = command.app->add_option(kNoSpace.name, noSpaceText)
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            command.app->add_flag("--version", parsed.version);
        }
        command.app->add_option("operands", command.operands);
    }
}

} // namespace

std::optional<CliArguments> parseArguments(const std::vector<std::string> &args, std::string &error)
{
    CliArguments parsed;
    std::string noSpaceText;
    CLI::App app{"tarnwick-cli"};
    // The usage text is the program's own (usageText()), so the parser's help is off.
    app.set_help_flag();
    app.allow_extras();
    // One command: a second command's name after the first is an operand.
    app.require_subcommand(0, 1);
    app.add_flag("-h,--help", parsed.help);
    app.add_flag("--version", parsed.version);

    std::array<CommandParser, kCommands.size()> commands;
    addCommands(app, parsed, noSpaceText, commands);

    // Everything after "--" is an operand. The parser's own handling of "--" varies with the
    // options before it, so it gets only what comes before.
    const auto endOfOptions = std::find(args.begin(), args.end(), "--");
    try {
        std::vector<std::string> reversed(std::make_reverse_iterator(endOfOptions), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError &e) {
        error = e.what();
        return std::nullopt;
    }
    const auto chosen =
        std::find_if(commands.begin(), commands.end(),
                     [](const CommandParser &command) { return bool(*command.app); });
    if (const auto flag = flagWithValue(args.begin(), endOfOptions)) {
        error = (chosen == commands.end() ? std::string("unknown command: ")
                                          : std::string(chosen->spec->unknownOption)) +
                *flag + kSeeHelp;
        return std::nullopt;
    }
    if (parsed.help || parsed.version)
        return parsed;
    if (!app.remaining().empty()) {
        error = "unknown command: " + app.remaining().front() + kSeeHelp;
        return std::nullopt;
    }
    if (chosen == commands.end()) {
        error = endOfOptions == args.end() ? std::string("no command given") + kSeeHelp
                                           : "unknown command: --" + std::string(kSeeHelp);
        return std::nullopt;
    }
    const CommandSpec &spec = *chosen->spec;
    parsed.command = spec.command;
    if (!chosen->app->remaining().empty()) {
        error = spec.unknownOption + chosen->app->remaining().front() + kSeeHelp;
        return std::nullopt;
    }
    if (const auto missing = emptyAssignment(args)) {
        error = *missing;
        return std::nullopt;
    }
    if (chosen->dataDir && chosen->dataDir->count() > 0 && parsed.dataDir.empty()) {
        error = kDataDir.missing;
        return std::nullopt;
    }
    if (chosen->noSpace && chosen->noSpace->count() > 0) {
        if (noSpaceText.empty()) {
            error = kNoSpace.missing;
            return std::nullopt;
        }
        const auto answer = spaceAnswerFrom(noSpaceText);
        if (!answer) {
            error = "--no-space takes abort or ignore, not: " + noSpaceText;
            return std::nullopt;
        }
        parsed.noSpace = *answer;
    }

    std::vector<std::string> &operands = chosen->operands;
    if (endOfOptions != args.end())
        operands.insert(operands.end(), endOfOptions + 1, args.end());
    if (operands.size() != spec.operands) {
        if (*spec.operandError != '\0')
            error = spec.operandError;
        else if (operands.empty())
            error = std::string("no task list given") + kSeeHelp;
        else
            error = "one task list at a time, got: " + operands[0] + " and " + operands[1];
        return std::nullopt;
    }
    parsed.listFile = operands[0];
    if (spec.command == Command::Compare)
        parsed.row = operands[1];
    return parsed;
}

} // namespace tarnwick::cli
