// Storage for the interned texts' bytes: large blocks that never move, so that
// a view into them stays valid while the pool grows. Texts are copied in
// one after another, without terminators; nothing is freed before the
// arena itself. One allocation per block instead of one per text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/huge_pages.h"

namespace gazet {

class TextArena {
 public:
  // A small first block for small inputs; the texts of a real database
  // add up to a few MiB and take one or two large blocks after it, each
  // whole huge pages.
  static constexpr size_t kFirstBlockSize = size_t(64) << 10;
  static constexpr size_t kBlockSize = size_t(4) << 20;

  // A stable copy of `text`; its data is never null. The empty text needs
  // no bytes.
  std::string_view copy(std::string_view text);

 private:
  char* room(size_t size);

  std::vector<HugePageBuffer> blocks_;
  char* next_ = nullptr;  // the free part of the newest block
  size_t left_ = 0;
};

}  // namespace gazet
