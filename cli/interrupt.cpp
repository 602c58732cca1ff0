#include "interrupt.h"

#include <atomic>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <signal.h>
#endif

namespace tarnwick::cli {

namespace {

// Lock-free atomics: safe in a signal handler, and for the console handler, which Windows
// calls on a thread of its own.
std::atomic<bool> g_noted{false};
std::atomic<bool> g_taken{false};

#ifdef _WIN32
BOOL WINAPI onConsoleControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // Pressed again: the next handler, the system's own, ends the process.
    if (g_noted.load())
        return FALSE;
    noteInterrupt();
    return TRUE;
}
#else
extern "C" void onInterrupt(int)
{
    if (g_noted.load()) {
        // Pressed again: give the signal its default effect (the process ends).
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    noteInterrupt();
}
#endif

} // namespace

void installInterruptHandler()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Restart interrupted reads and writes: the run sees the flag between two file actions.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
#endif
}

void noteInterrupt()
{
    g_noted = true;
}

bool takeInterrupt()
{
    if (!g_noted.load() || g_taken.load())
        return false;
    g_taken = true;
    return true;
}

void resetInterrupt()
{
    g_noted = false;
    g_taken = false;
}

} // namespace tarnwick::cli
