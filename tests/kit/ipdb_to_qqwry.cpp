/*
 * Walks the IPv4 part of an ipdb trie and hands each run of adjacent leaves with the same child to
 * a QqwryBuilder. A run is held back until a leaf that does not continue it arrives, then decoded,
 * converted to GBK and added.
 */
#include "tests/kit/ipdb_to_qqwry.h"

#include "common/lossy_gbk.h"
#include "source/ipdb_format.h"
#include "source/ipdb_place.h"
#include "source/ipdb_trie.h"

namespace gazet {

bool qqwryOfIpdb(ByteSpan file, QqwryBuilder* out, std::string* error) {
  IpdbHeader h;
  const char* detail = "";
  if (decodeIpdbHeader(file, &h, &detail) != SourceStatus::kRead) {
    *error = std::string("header: ") + detail;
    return false;
  }
  LossyGbk gbk;
  // Starting with the no-data child makes the first flush() add nothing.
  uint32_t runFirst = 0, runLast = 0, runChild = h.nodeCount;
  const char* bad = nullptr;
  const auto flush = [&] {
    IpdbFields fields;
    if (runChild == h.nodeCount || bad != nullptr) return;
    // The first bad datum is remembered and turns later flushes into no-ops; entries added before
    // it stay in `out`.
    if ((bad = readIpdbFields(file, h, runChild, &fields)) != nullptr) return;
    std::string countryUtf8, country, area;
    ipdbCountryText(fields, &countryUtf8);
    gbk.append(countryUtf8, &country);
    gbk.append(ipdbAreaText(fields), &area);
    out->add(runFirst, runLast, country, area);
  };
  const char* walked = walkIpdbTrie<uint32_t>(
      file, h, ipdbIpv4Root(file, h),
      [&](uint32_t first, uint32_t last, uint32_t child) -> const char* {
        if (child == runChild && first == runLast + 1) {
          runLast = last;
          return nullptr;
        }
        flush();
        runFirst = first;
        runLast = last;
        runChild = child;
        return nullptr;
      },
      [](uint32_t, unsigned) { return false; });
  // The last run has no leaf after it to push it out.
  flush();
  if (walked != nullptr || bad != nullptr) {
    *error = walked != nullptr ? walked : bad;
    return false;
  }
  return true;
}

}  // namespace gazet
