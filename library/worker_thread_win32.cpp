// Win32 threads for a load's work; the processors from the process's
// affinity mask.
#include <windows.h>

#include "library/worker_thread.h"

namespace gazet {
namespace {

DWORD WINAPI runTask(LPVOID thread) {
  const WorkerTask& task = static_cast<WorkerThread*>(thread)->task;
  task.work(task.argument);
  return 0;
}

}  // namespace

// The new thread reads its task through `out`, so `*out` must stay in place until joinWorker. When
// no thread can be made, the work runs here, before the return.
void startWorker(WorkerTask task, WorkerThread* out) {
  out->task = task;
  HANDLE thread = CreateThread(nullptr, 0, runTask, out, 0, nullptr);
  out->started = thread != nullptr;
  if (!out->started) {
    task.work(task.argument);
    return;
  }
  out->system = reinterpret_cast<uintptr_t>(thread);
}

void joinWorker(WorkerThread* thread) {
  if (!thread->started) return;
  HANDLE handle = reinterpret_cast<HANDLE>(thread->system);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  thread->started = false;
}

unsigned openThreadsAsked() {
  char text[16];
  // When the value does not fit, this gives the size needed, terminator included: 16 characters
  // give 17, which is taken as 0, like an unset variable.
  const DWORD n = GetEnvironmentVariableA("GAZET_OPEN_THREADS", text, sizeof text);
  return n > 0 && n < sizeof text ? threadCountOf(text) : 0;
}

unsigned availableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  unsigned n = 0;
  // Each step clears the lowest set bit: 1011 becomes 1010, 1000, 0, so n is 3.
  for (; process != 0; process &= process - 1) ++n;
  return n;
}

}  // namespace gazet
