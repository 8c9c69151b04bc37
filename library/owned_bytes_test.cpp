#include "library/owned_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gazet {
namespace {

void fill(OwnedBytes& b) {
  for (size_t i = 0; i < b.size; ++i) b.data[i] = uint8_t(i * 7 + i / 4096);
}
bool holdsPattern(const OwnedBytes& b) {
  for (size_t i = 0; i < b.size; ++i) {
    if (b.data[i] != uint8_t(i * 7 + i / 4096)) return false;
  }
  return true;
}

// Blocks of every size the heap treats apart (the small ones of the C heap,
// the large ones of their own mappings, on both sides of each rounding):
// written whole, shrunk, they keep their bytes up to the new end, and a
// shrink the heap refuses leaves the block whole.
TEST(OwnedBytes, AllocateWriteShrinkRelease) {
  constexpr size_t kMiB = size_t(1) << 20;
  struct Case {
    size_t size, shrinkTo;
  } cases[] = {
      {0, 0},
      {1, 0},
      {100, 40},
      {2 * kMiB - 1, 1000},
      {2 * kMiB, 100},               // below the mapped sizes: refused or kept
      {2 * kMiB + 1, 2 * kMiB},      // to the first huge page's end
      {7 * kMiB + 12345, 4 * kMiB + 3},
      {7 * kMiB, 5 * kMiB + 4096},   // inside a huge page
      {9 * kMiB, 9 * kMiB},          // no shrink at all
  };
  for (const Case& c : cases) {
    OwnedBytes b;
    ASSERT_TRUE(b.allocate(c.size)) << c.size;
    EXPECT_EQ(b.size, c.size);
    fill(b);
    b.shrinkTo(c.shrinkTo);
    EXPECT_TRUE(b.size == c.size || b.size == c.shrinkTo || c.shrinkTo == 0) << c.size;
    EXPECT_TRUE(holdsPattern(b)) << c.size << " -> " << c.shrinkTo;
    // The block stays usable to its end after the shrink.
    fill(b);
    EXPECT_TRUE(holdsPattern(b));
    OwnedBytes moved = std::move(b);
    EXPECT_TRUE(holdsPattern(moved));
  }
}

}  // namespace
}  // namespace gazet
