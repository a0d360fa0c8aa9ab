// kxrun's process signals: SIGINT and SIGTERM end the program at its next wait (a second one,
// or 3 seconds without an end, ends the process at once by that signal); SIGUSR1 pauses the
// program and SIGUSR2 resumes it. One thread waits for them and turns them into the Runtime's
// asynchronous operations.
#pragma once

namespace kxrun {

// Blocks the four signals in the calling thread (and so in every thread it starts later) and
// starts the thread that handles them. Call once, before any other thread starts.
void startSignalThread();

// True between a SIGUSR1 and the next SIGUSR2: the program has been asked to pause.
bool pausedBySignal();

}  // namespace kxrun
