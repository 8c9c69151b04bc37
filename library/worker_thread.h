// Threads for the work of one load: the platform's own (POSIX threads,
// Win32 CreateThread) behind worker_thread_<system>.cpp. A load starts
// them only where the library may (gazet_open, Reload, ReloadFrom), never
// in the load of process attach or of first use.
#pragma once

#include <cstdint>

namespace gazet {

// Work for a thread: work(argument).
struct WorkerTask {
  void (*work)(void* argument) = nullptr;
  void* argument = nullptr;
};

// A thread running a task; the task must stay where it is until joined.
struct WorkerThread {
  WorkerTask task;
  uintptr_t system = 0;  // the platform's handle of the thread
  uintptr_t stack = 0;   // where the shell put its stack, where it did
  bool started = false;
};

// Runs task on a new thread. When the system gives none, runs it on the
// caller's thread before returning: either way it has run or runs, and
// joinWorker waits for it.
void startWorker(WorkerTask task, WorkerThread* out);
// Waits until the thread's task has finished and releases the thread.
void joinWorker(WorkerThread* thread);

// The threads an open may use: GAZET_OPEN_THREADS from the environment
// where it is a number from 1 on (1 keeps an open on the caller's thread),
// else kDefaultOpenThreads; never more than the processors this process
// may run on.
constexpr unsigned kDefaultOpenThreads = 4;
unsigned threadsForOpen();

// The number in GAZET_OPEN_THREADS, 0 where unset or not a number from 1
// on; and the processors the process may run on (at least 1).
unsigned openThreadsAsked();
unsigned availableProcessors();
// A count of threads as GAZET_OPEN_THREADS gives it: decimal digits and
// nothing else (at most 1024); 0 for anything else.
unsigned threadCountOf(const char* text);

}  // namespace gazet
