// tarnwick-cli: the program entry; everything else lives in the tarnwick_cli library.

#include "cliapp.h"
#include "interrupt.h"
#include "clock.h"
#include "platform.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    tarnwick::cli::installInterruptHandler();
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto platform = tarnwick::createSystemPlatform();
    tarnwick::SystemClock clock;
    // The progress line only where someone watches it: not into a file or a pipe.
    const bool progress = isatty(STDERR_FILENO) == 1;
    return tarnwick::cli::runCommandLine(args, *platform, clock, std::cout, std::cerr, progress);
}
