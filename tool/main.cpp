#include <boost/program_options/errors.hpp>

#include "common/console.h"
#include "tool/driver.h"
#include "tool/options.h"

int main(int argc, char** argv) {
  gazet::initConsole();
  try {
    return gazet::runGazet(argc, argv);
  } catch (const boost::program_options::error& rejected) {
    // The option library names what it rejected; the option as typed is
    // the user's bytes.
    gazet::ConsoleLine().raw(rejected.what()).end();
    gazet::printHint();
    return gazet::kExitFailed;
  }
}
