// POSIX threads for a load's work; the processors from the process's
// affinity. Each thread runs on a stack of its own mapping, given back
// when it is joined: the C library keeps the stacks it maps itself for
// later threads, with the pages the thread touched, which a host would
// then keep after the load.
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "library/worker_thread.h"

namespace gazet {
namespace {

// The stack of a load's thread: its work calls no deeper than a few
// kilobytes. A guard page below it.
constexpr size_t kStackSize = size_t(256) << 10;
constexpr size_t kGuardSize = size_t(4) << 10;

void* runTask(void* thread) {
  const WorkerTask& task = static_cast<WorkerThread*>(thread)->task;
  task.work(task.argument);
  return nullptr;
}

// A new thread on a stack of its own mapping at `stack`; false when the
// system gives none.
bool startOnStack(WorkerThread* out, uint8_t* stack) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstack(&attributes, stack + kGuardSize, kStackSize) == 0 &&
                       pthread_create(&thread, &attributes, runTask, out) == 0;
  pthread_attr_destroy(&attributes);
  if (started) out->system = uintptr_t(thread);
  return started;
}

}  // namespace

void startWorker(WorkerTask task, WorkerThread* out) {
  out->task = task;
  out->started = false;
  void* stack = ::mmap(nullptr, kGuardSize + kStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack != MAP_FAILED) {
    out->stack = reinterpret_cast<uintptr_t>(stack);
    out->started = ::mprotect(stack, kGuardSize, PROT_NONE) == 0 && startOnStack(out, static_cast<uint8_t*>(stack));
    if (!out->started) ::munmap(stack, kGuardSize + kStackSize);
  }
  if (!out->started) task.work(task.argument);
}

void joinWorker(WorkerThread* thread) {
  if (!thread->started) return;
  pthread_join(pthread_t(thread->system), nullptr);
  ::munmap(reinterpret_cast<void*>(thread->stack), kGuardSize + kStackSize);
  thread->started = false;
}

unsigned openThreadsAsked() { return threadCountOf(std::getenv("GAZET_OPEN_THREADS")); }

unsigned availableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return unsigned(n);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? unsigned(online) : 1;
}

}  // namespace gazet
