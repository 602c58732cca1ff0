#include "interrupt.h"

#include <csignal>
#include <signal.h>

namespace tarnwick::cli {

namespace {

volatile std::sig_atomic_t g_noted = 0;
volatile std::sig_atomic_t g_taken = 0;

extern "C" void onInterrupt(int)
{
    if (g_noted) {
        // Pressed again: give the signal its default effect (the process ends).
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    noteInterrupt();
}

} // namespace

void installInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads and writes: the run sees the flag between two file actions.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void noteInterrupt()
{
    g_noted = 1;
}

bool takeInterrupt()
{
    if (!g_noted || g_taken)
        return false;
    g_taken = 1;
    return true;
}

void resetInterrupt()
{
    g_noted = 0;
    g_taken = 0;
}

} // namespace tarnwick::cli
