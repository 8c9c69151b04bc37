#include "common/crc32.h"

namespace gazet {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;
constexpr unsigned kSlices = 8;

// table[0][b]: the remainder of byte b alone; table[k][b]: of byte b
// followed by k zero bytes. Eight bytes then take eight look-ups that do
// not wait on one another, where a byte at a time waits on the one before.
struct Crc32Tables {
  uint32_t table[kSlices][256];
};

// Made on the stack at each call (8 KiB, a few microseconds): the images
// carry no table, and no state is shared between threads.
void fillTables(Crc32Tables* t) {
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t r = b;
    for (int bit = 0; bit < 8; ++bit) r = (r >> 1) ^ (kPolynomial & (0u - (r & 1)));
    t->table[0][b] = r;
  }
  for (unsigned k = 1; k < kSlices; ++k) {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint32_t before = t->table[k - 1][b];
      t->table[k][b] = (before >> 8) ^ t->table[0][before & 0xFF];
    }
  }
}

}  // namespace

uint32_t crc32Sliced(ByteSpan bytes) {
  Crc32Tables tables;
  fillTables(&tables);
  const auto& t = tables.table;
  uint32_t c = 0xFFFFFFFF;
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= kSlices; left -= kSlices, p += kSlices) {
    const uint32_t low = c ^ getU32(p), high = getU32(p + 4);
    c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
        t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; left > 0; --left, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t crc32(std::string_view text) {
  return crc32(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace gazet
