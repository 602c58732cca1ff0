#include "arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>

namespace tarnwick::cli {

namespace {

// What differs between the commands: their options, operands and the wording of their errors.
struct CommandRule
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

constexpr std::array<CommandRule, 3> kCommands = {{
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
    const CommandRule *rule = nullptr;
    CLI::App *app = nullptr;
    CLI::Option *dataDir = nullptr;
    CLI::Option *noSpace = nullptr;
    std::vector<std::string> operands;
};

using CommandParsers = std::array<CommandParser, kCommands.size()>;

// Declares the options of the program and of every command, bound to parsed.
void declareOptions(CLI::App &app, CommandParsers &commands, CliArguments &parsed,
                    std::string &noSpaceText)
{
    // The usage text is the program's own (usageText()), so the parser's help is off.
    app.set_help_flag();
    app.allow_extras();
    // One command: a second command's name after the first is an operand.
    app.require_subcommand(0, 1);
    app.add_flag("-h,--help", parsed.help);
    app.add_flag("--version", parsed.version);
    for (size_t i = 0; i < kCommands.size(); ++i) {
        CommandParser &command = commands[i];
        command.rule = &kCommands[i];
        command.app = app.add_subcommand(command.rule->name);
        command.app->set_help_flag();
        command.app->allow_extras();
        command.app->add_flag("-h,--help", parsed.help);
        if (command.rule->dataDir)
            command.dataDir = command.app->add_option(kDataDir.name, parsed.dataDir)
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        if (command.rule->runOptions) {
            command.app->add_flag("--all", parsed.all);
            command.noSpace = command.app->add_option(kNoSpace.name, noSpaceText)
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
            command.app->add_flag("--version", parsed.version);
        }
        command.app->add_option("operands", command.operands);
    }
}

// Checks the chosen command's options and operands and takes them into parsed; the error
// when they are wrong. operands holds the command's operands, those after "--" included.
std::optional<std::string> takeCommand(const CommandParser &command,
                                       const std::vector<std::string> &operands,
                                       const std::string &noSpaceText, CliArguments &parsed)
{
    const CommandRule &rule = *command.rule;
    parsed.command = rule.command;
    if (!command.app->remaining().empty())
        return rule.unknownOption + command.app->remaining().front() + kSeeHelp;
    if (command.dataDir && command.dataDir->count() > 0 && parsed.dataDir.empty())
        return kDataDir.missing;
    if (command.noSpace && command.noSpace->count() > 0) {
        if (noSpaceText.empty())
            return kNoSpace.missing;
        const auto answer = spaceAnswerFrom(noSpaceText);
        if (!answer)
            return "--no-space takes abort or ignore, not: " + noSpaceText;
        parsed.noSpace = *answer;
    }
    if (operands.size() != rule.operands) {
        if (*rule.operandError != '\0')
            return rule.operandError;
        if (operands.empty())
            return std::string("no task list given") + kSeeHelp;
        return "one task list at a time, got: " + operands[0] + " and " + operands[1];
    }
    parsed.listFile = operands[0];
    if (rule.command == Command::Compare)
        parsed.row = operands[1];
    return std::nullopt;
}

} // namespace

std::optional<CliArguments> parseArguments(const std::vector<std::string> &args, std::string &error)
{
    CliArguments parsed;
    std::string noSpaceText;
    CLI::App app{"tarnwick-cli"};
    CommandParsers commands;
    declareOptions(app, commands, parsed, noSpaceText);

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
                                          : std::string(chosen->rule->unknownOption)) +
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
    if (const auto missing = emptyAssignment(args)) {
        error = *missing;
        return std::nullopt;
    }
    std::vector<std::string> operands = chosen->operands;
    if (endOfOptions != args.end())
        operands.insert(operands.end(), endOfOptions + 1, args.end());
    if (auto wrong = takeCommand(*chosen, operands, noSpaceText, parsed)) {
        error = std::move(*wrong);
        return std::nullopt;
    }
    return parsed;
}

} // namespace tarnwick::cli
