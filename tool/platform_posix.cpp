/*
 * Answers the tool's system questions with the steady clock, which clock adjustments never set
 * back, and an embedded library image.
 */
#include "tool/platform.h"

#include <chrono>

#include "tool/embedded_library.h"

namespace gazet {

uint32_t tickMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

const char kOwnLibraryFileName[] = "librarudideza.so";

ByteSpan ownLibraryImage() { return embeddedLibraryImage(); }

}  // namespace gazet
