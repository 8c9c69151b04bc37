// ipdb_characters FILE: every distinct character beyond ASCII in the place
// fields of an ipdb file's data (all of its trie, IPv4 and IPv6), one a
// line in code point order, with the GBK bytes the conversion makes of it
// ("?" for none). Built for both platforms, so that the Windows test can
// check that both conversions agree on every character of the real data.
#include <cstdio>
#include <set>
#include <string>

#include "common/lossy_gbk.h"
#include "common/utf8.h"
#include "source/ipdb_format.h"
#include "source/ipdb_trie.h"
#include "source/source_image.h"

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc != 2) {
    std::fprintf(stderr, "usage: ipdb_characters FILE\n");
    return 2;
  }
  SourceImage image;
  IpdbHeader h;
  const char* detail = "";
  if (!loadSource(argv[1], &image) ||
      decodeIpdbHeader(image.bytes(), &h, &detail) != SourceStatus::kRead) {
    std::fprintf(stderr, "%s: no sound ipdb file %s\n", argv[1], detail);
    return 1;
  }
  const ByteSpan file = image.bytes();
  std::set<uint32_t> data;
  std::set<char32_t> characters;
  const char* bad = walkIpdbTrie<Address6>(
      file, h, 0,
      [&](Address6, Address6, uint32_t child) -> const char* {
        if (child == h.nodeCount || !data.insert(child).second) return nullptr;
        IpdbFields fields;
        if (const char* damaged = readIpdbFields(file, h, child, &fields)) return damaged;
        for (std::string_view field : fields) {
          for (size_t at = 0; at < field.size();) {
            const char32_t c = nextUtf8Character(field, &at);
            if (c >= 0x80) characters.insert(c);
          }
        }
        return nullptr;
      },
      [](Address6, unsigned) { return false; });
  if (bad != nullptr) {
    std::fprintf(stderr, "%s: %s\n", argv[1], bad);
    return 1;
  }
  LossyGbk gbk;
  for (char32_t c : characters) {
    std::string utf8, out;
    // The character's own UTF-8, as the file has it.
    if (c < 0x800) {
      utf8 = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      utf8 = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    } else {
      utf8 = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
              char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    const uint32_t replaced = gbk.append(utf8, &out);
    std::printf("U+%04X\t", unsigned(c));
    if (replaced != 0) {
      std::printf("?\n");
      continue;
    }
    for (char b : out) std::printf("%02X", unsigned(uint8_t(b)));
    std::printf("\n");
  }
  return 0;
}
