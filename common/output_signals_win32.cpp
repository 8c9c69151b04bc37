// The console's Ctrl-C, Ctrl-Break and close events through
// SetConsoleCtrlHandler. The handler runs on a thread of its own: a lock
// stands for the POSIX signal mask, and the handler keeps it to the end, so
// that the writer never gets to move the file it removed.
#include <windows.h>

#include <cstring>

#include "common/output_signals.h"
#include "common/wide_path.h"

namespace gazet {
namespace {

SRWLOCK gLock = SRWLOCK_INIT;
// The temporary file under way, empty when there is none. It is created
// with FILE_SHARE_DELETE, so it can be deleted while the writer holds it
// open: it goes when the process ends and its handle is closed.
std::string gTemporary;

BOOL WINAPI removeTemporaryAndEnd(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  AcquireSRWLockExclusive(&gLock);  // never released: the process is ending
  if (!gTemporary.empty()) DeleteFileW(systemPath(gTemporary).c_str());
  // The next handler, the system's own, ends the process as it always does.
  return FALSE;
}

}  // namespace

void removeTemporaryOutputOnSignals() { SetConsoleCtrlHandler(removeTemporaryAndEnd, TRUE); }

void whileSignalsWait(const std::function<void()>& step) {
  AcquireSRWLockExclusive(&gLock);
  step();
  ReleaseSRWLockExclusive(&gLock);
}

void guardTemporary(const std::string& path) {
  if (gTemporary.empty()) gTemporary = path;
}

void releaseTemporary(const std::string& path) {
  if (path == gTemporary) gTemporary.clear();
}

}  // namespace gazet
