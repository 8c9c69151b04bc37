// Sets the console's charset for the life of a scope and puts back the one
// before, so that a test that needs UTF-8 (or GBK) output leaves the console
// as it found it for the tests after it.
#pragma once

#include "common/console.h"

namespace gazet {

class ConsoleCharsetScope {
 public:
  explicit ConsoleCharsetScope(ConsoleCharset charset) : saved_(consoleCharset()) {
    setConsoleCharset(charset);
  }
  ~ConsoleCharsetScope() { setConsoleCharset(saved_); }
  ConsoleCharsetScope(const ConsoleCharsetScope&) = delete;
  ConsoleCharsetScope& operator=(const ConsoleCharsetScope&) = delete;

 private:
  ConsoleCharset saved_;
};

}  // namespace gazet
