#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "common/output_signals.h"

namespace gazet {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Static, as a signal handler can read nothing else: the path of the
// temporary file under way, empty when there is none. Written only while
// the signals wait, so a handler never sees it half written.
char gTemporary[PATH_MAX + 1];

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

void removeTemporaryAndEnd(int signal) {
  if (gTemporary[0] != '\0') ::unlink(gTemporary);
  // The default action is back (SA_RESETHAND): the signal raised again ends
  // the process as it would have without the handler.
  ::raise(signal);
}

}  // namespace

void removeTemporaryOutputOnSignals() {
  struct sigaction action {};
  action.sa_handler = removeTemporaryAndEnd;
  action.sa_mask = endingSignals();  // one removal, not one within another
  action.sa_flags = int(SA_RESETHAND);
  for (int s : kEndingSignals) {
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void whileSignalsWait(const std::function<void()>& step) {
  sigset_t ending = endingSignals(), before;
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  step();
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void guardTemporary(const std::string& path) {
  // A longer path was not created in the first place.
  if (gTemporary[0] != '\0' || path.size() >= sizeof gTemporary) return;
  std::memcpy(gTemporary, path.c_str(), path.size() + 1);
}

void releaseTemporary(const std::string& path) {
  if (path == gTemporary) gTemporary[0] = '\0';
}

}  // namespace gazet
