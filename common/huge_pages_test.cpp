#include "common/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "common/address_sanitizer.h"
#include "common/huge_page_allocator.h"

namespace gazet {
namespace {

// Blocks from 512 KiB up start on a huge-page boundary where they take whole
// huge pages; every size is freed the way it was allocated (a mismatch is
// what the sanitizer build catches here).
TEST(HugePagesTest, LargeBlocksStartOnAHugePageBoundary) {
  const size_t sizes[] = {0, 1, kHugePageSize / 4 - 1, kHugePageSize / 4, kHugePageSize - 1,
                          kHugePageSize, kHugePageSize + 1, 5 * kHugePageSize + 3};
  for (size_t size : sizes) {
    HugePageBuffer buffer = allocateHugePageBuffer(size);
    ASSERT_NE(buffer.get(), nullptr) << size;
    EXPECT_EQ(takesWholeHugePages(size), size >= kHugePageSize / 4 && systemOffersHugePages() && !kAddressSanitized);
    if (takesWholeHugePages(size)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.get()) % kHugePageSize, 0u) << size;
    }
    if (size != 0) {
      buffer[0] = 1;
      buffer[size - 1] = 2;
    }
  }
}

// A table that grows from small blocks into large ones keeps its contents,
// and the advice leaves the bytes of a buffer, and those around the advised
// stretch, as they were.
TEST(HugePagesTest, ContentsSurviveGrowthAndAdvice) {
  HugePageVector<uint32_t> table;
  for (uint32_t i = 0; i < 3 * kHugePageSize / sizeof(uint32_t); ++i) table.push_back(i * 7);
  for (uint32_t i = 0; i < table.size(); ++i) ASSERT_EQ(table[i], i * 7) << i;

  std::vector<uint8_t> bytes(3 * kHugePageSize);
  std::iota(bytes.begin(), bytes.end(), uint8_t(0));
  const struct {
    size_t from, size;
  } stretches[] = {{0, 0}, {5, 100}, {1, kHugePageSize}, {4097, 2 * kHugePageSize + 11}, {0, bytes.size()}};
  for (const auto& s : stretches) {
    adviseHugePages(bytes.data() + s.from, s.size);
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], uint8_t(i)) << s.from << "+" << s.size;
  }
}

}  // namespace
}  // namespace gazet
