#include "source/text_arena.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gazet {
namespace {

// Texts of every size that takes another path through the arena, over and
// over until several blocks are full: every copy must still read as it was
// written once the arena has grown past it.
TEST(TextArenaTest, CopiesStayPutWhileTheArenaGrows) {
  const size_t sizes[] = {
      0,                                    // no bytes at all
      1, 23, 200,                           // short texts share a block
      TextArena::kFirstBlockSize / 4,       // the longest that shares one
      TextArena::kFirstBlockSize / 4 + 1,   // a block of its own
      TextArena::kBlockSize + 1,            // longer than a whole block
  };
  TextArena arena;
  std::vector<std::string> want;
  std::vector<std::string_view> got;
  size_t sharedBytes = 0;  // in texts short enough to share a block
  for (size_t round = 0; want.size() < 4000; ++round) {
    for (size_t size : sizes) {
      if (size > TextArena::kBlockSize && round % 50 != 0) continue;  // a few suffice
      std::string text(size, char('a' + want.size() % 26));
      if (!text.empty()) text.back() = char('0' + round % 10);
      if (size <= TextArena::kFirstBlockSize / 4) sharedBytes += size;
      got.push_back(arena.copy(text));
      want.push_back(std::move(text));
    }
  }
  ASSERT_GT(sharedBytes, TextArena::kFirstBlockSize + 2 * TextArena::kBlockSize);
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "copy " << i;
    ASSERT_NE(got[i].data(), nullptr) << "copy " << i;  // the empty text too: memcpy takes it
  }
}

}  // namespace
}  // namespace gazet
