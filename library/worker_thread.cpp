/*
 * Settles an open's thread count: the parsed request or the default, capped by processors.
 */
#include "library/worker_thread.h"

namespace gazet {

unsigned threadsForOpen() {
  const unsigned asked = openThreadsAsked();
  const unsigned wanted = asked != 0 ? asked : kDefaultOpenThreads;
  const unsigned processors = availableProcessors();
  return wanted < processors ? wanted : processors;
}

unsigned threadCountOf(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  unsigned n = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    n = n * 10 + unsigned(*text - '0');
    // Capped at each digit, n reaches at most 1024 * 10 + 9 = 10249, so long input cannot
    // overflow.
    if (n > 1024) n = 1024;  // no load takes more
  }
  return n;
}

}  // namespace gazet
