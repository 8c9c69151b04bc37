// A small QQwry database and its gazet.dat, for the end-to-end tests of the
// library's hosts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/kit/address.h"
#include "tests/kit/temp_dir.h"

namespace gazet {

// GBK bytes of 北京 and 联通.
extern const std::string kBeijingGbk, kUnicomGbk;

// 0.0.0.0-0.255.255.255 IANA/reserved, 1.0.0.0-1.2.3.3 AU/"", 1.2.3.4 AU/"dns
// TAG", then nothing up to 202.95.255.255, 202.96.0.0/18 北京/联通,
// 202.96.64.0/24 北京/DISCARD, and 202.96.65.0 up to the end top/TAG (the
// edition). `tag` tells the databases of a test apart.
std::vector<uint8_t> sampleQqwry(const std::string& tag);

// Converts a QQwry file into gazet.dat with the kit's converter, its lines
// captured (and shown when it fails), in a UTF-8 console.
bool convert(const std::string& qqwry, const std::string& out, bool lzma,
             const std::string& discard = "");

// gazet.dat of sampleQqwry(tag) at `out`.
void writeSampleGazet(const TempDir& scratch, const std::string& tag, const std::string& out,
                      bool lzma = false);

// `base` and what an unsanitized host (python3, a C program built apart)
// needs to load a library of this build: the AddressSanitizer runtime
// preloaded when this test runs sanitized.
std::vector<std::string> hostEnvironment(std::vector<std::string> base);
// True when this test runs with AddressSanitizer.
bool runsSanitized();

}  // namespace gazet
