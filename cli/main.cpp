// tarnwick-cli: the program entry; everything else lives in the tarnwick_cli library.

#include "cliapp.h"
#include "interrupt.h"
#include "clock.h"
#include "platform.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    tarnwick::cli::installInterruptHandler();
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto platform = tarnwick::createSystemPlatform();
    tarnwick::SystemClock clock;
    return tarnwick::cli::runCommandLine(args, *platform, clock, std::cout, std::cerr);
}
