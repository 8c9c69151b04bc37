// The peers that the lookup benchmarks measure beside the library, on the
// same ranges (bench/peer_files_tool.cpp writes their files): ip2region
// with its whole xdb in memory, and libmaxminddb. Each is there only where
// the build found it (GAZET_IP2REGION_C, libmaxminddb) and its file exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace gazet {

// The two texts of a peer's answer, inside the peer's memory.
struct PeerTexts {
  const char* country = "";
  size_t countryLength = 0;
  const char* area = "";
  size_t areaLength = 0;
};

class LookupPeers {
 public:
  LookupPeers();
  ~LookupPeers();

  // Opens the files that exist and the build can read.
  void open(const std::string& xdbPath, const std::string& mmdbPath);
  bool hasXdb() const;
  bool hasMmdb() const;

  // ip2region's region of `address` ("country|area"), copied into `out`
  // (`room` bytes, the same buffer at every call).
  void searchXdb(uint32_t address, char* out, size_t room);
  // libmaxminddb's lookup of `address` and its two values.
  void lookUpMmdb(uint32_t address, PeerTexts* out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ip2region's whole-file load, for the fresh-process timing of
// bench/reload_host.cpp: true when the build has ip2region and the file
// loaded; the content stays loaded.
bool loadXdbContent(const char* path);

}  // namespace gazet
