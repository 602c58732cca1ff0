// tarnwick-cli: the program entry; everything else lives in the tarnwick_cli library.

#include "cliapp.h"
#include "clock.h"
#include "interrupt.h"
#include "platform.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "win32fs.h"

#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// The arguments in UTF-8: argv holds them in the ANSI code page, which may not have room
// for every character of a path.
std::vector<std::string> argumentsOf(int, char **)
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i)
        args.push_back(tarnwick::win32::narrow(wide[i]));
    LocalFree(wide);
    // Status lines are UTF-8, as on the other systems.
    SetConsoleOutputCP(CP_UTF8);
    return args;
}

// A console window: the C library's isatty also says yes for NUL and serial ports.
bool stderrIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
#else
std::vector<std::string> argumentsOf(int argc, char **argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    tarnwick::cli::installInterruptHandler();
    const std::vector<std::string> args = argumentsOf(argc, argv);
    tarnwick::raiseOpenFileLimit();
    auto platform = tarnwick::createSystemPlatform();
    tarnwick::SystemClock clock;
    // The progress line only where someone watches it: not into a file or a pipe.
    const bool progress = stderrIsTerminal();
    return tarnwick::cli::runCommandLine(args, *platform, clock, std::cout, std::cerr, progress);
}
