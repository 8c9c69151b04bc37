#include <boost/program_options/errors.hpp>
#include <new>

#include "common/console.h"
#include "common/output_signals.h"
#include "tool/driver.h"
#include "tool/options.h"

int main(int argc, char** argv) {
  gazet::initConsole();
  gazet::removeTemporaryOutputOnSignals();
  try {
    return gazet::runGazet(argc, argv);
  } catch (const boost::program_options::error& rejected) {
    // The option library names what it rejected; the option as typed is
    // the user's bytes.
    gazet::ConsoleLine().raw(rejected.what()).end();
    gazet::printHint();
    return gazet::kExitFailed;
  } catch (const std::bad_alloc&) {
    // An input too large for the memory there is: a line, not an abort.
    gazet::printLine("无法分配内存");
    return gazet::kExitFailed;
  }
}
