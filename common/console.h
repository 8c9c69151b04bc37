// The console: every message of the tool goes through here, to standard
// output, or to standard error while an output of the run takes standard
// output. The program's own texts are UTF-8 literals; they are written in
// the locale's character set (GBK in a GBK-family locale, UTF-8 otherwise).
// Paths and other bytes that came from the user are written as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/charset.h"
#include "common/console_codeset.h"

namespace gazet {

enum class ConsoleCharset { kUtf8, kGbk };
enum class ConsoleStream { kStandardOutput, kStandardError };

// Reads the locale from the environment and picks the charset from its codeset.
void initConsole();
ConsoleCharset consoleCharset();
void setConsoleCharset(ConsoleCharset charset);
ConsoleStream consoleStream();
void setConsoleStream(ConsoleStream stream);

// A program text in the console's charset.
std::string consoleText(std::string_view utf8);

// The discard argument as the walk compares it with place texts (which are
// GBK): in a UTF-8 locale, valid UTF-8 is converted; otherwise bytes as given.
std::string discardTextFromArgument(std::string_view argument);

// The stream's default floating notation (six significant digits, no
// trailing zeros, no trailing point), of a single-precision value.
std::string formatGeneral(float value);

// One console line, built from pieces and written with its newline and a flush.
class ConsoleLine {
 public:
  ConsoleLine& text(std::string_view utf8);  // a program text
  ConsoleLine& raw(std::string_view bytes);  // user bytes: paths, place texts
  ConsoleLine& number(uint64_t value);
  ConsoleLine& signedNumber(int64_t value);
  ConsoleLine& general(float value);
  // Writes the line to the console's stream followed by "\n" and flushes.
  void end();
  // Writes the line without a newline (for a line redrawn in place).
  void endNoNewline();
  const std::string& bytes() const { return buf_; }

 private:
  std::string buf_;
};

// Shorthand for a line that is one program text.
void printLine(std::string_view utf8);

}  // namespace gazet
