// Arbitrary bytes as the discard argument in a UTF-8 locale: a text that is
// valid UTF-8 and has a GBK form must come back as that GBK form (place
// texts are GBK, so anything else would never match), any other argument
// byte for byte. The GBK texts of the data go the other way for the
// console: that conversion must hold together as well.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "common/console.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  gazet::initConsole();
  const char* codeset = nl_langinfo(CODESET);
  gazet::fuzz::require(codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0,
                       "the C.UTF-8 locale is not available");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  const std::string argument(reinterpret_cast<const char*>(data), size);
  std::string gbk;
  const bool convertible = utf8ToGbk(argument, &gbk);
  const std::string discard = discardTextFromArgument(argument);
  fuzz::require(discard == (convertible ? gbk : argument),
                "the discard argument is not its GBK form, or not left as given", size);
  if (convertible) {
    std::string back;
    fuzz::require(gbkToUtf8(gbk, &back), "the GBK form of a text does not convert back", size);
  }
  std::string utf8;
  if (gbkToUtf8(argument, &utf8)) {
    std::string again;
    fuzz::require(utf8ToGbk(utf8, &again), "a GBK text read as UTF-8 has no GBK form", size);
  }
  return 0;
}
