#pragma once

// A second thread for the reading a walk will need next: a folder's entries are listed and
// described on it while the walk looks at the other side's folder.

#include <functional>

namespace tarnwick::posix {

// The number of threads that may work beside a walk: TARNWICK_FILE_WORKERS when set (0: the
// walk does everything itself), otherwise one per core up to four, none on one core; found
// out once per process.
int configuredWorkerThreads();

// Whether work may be handed to the read-ahead thread (configuredWorkerThreads() above 0).
bool readAheadAvailable();

// Runs job on the read-ahead thread, after the jobs handed over before it (the thread starts
// with the first). A job must end by itself: it never waits for the thread that handed it.
void runAhead(std::function<void()> job);

} // namespace tarnwick::posix
