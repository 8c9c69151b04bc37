#include "source/text_arena.h"

#include <cstring>

namespace gazet {

char* TextArena::room(size_t size) {
  if (size <= left_) {
    char* at = next_;
    next_ += size;
    left_ -= size;
    return at;
  }
  // A long text gets a block of its own; the free part of the newest
  // block stays for the short texts that follow.
  if (size > kFirstBlockSize / 4) {
    blocks_.push_back(allocateHugePageBuffer(size));
    return reinterpret_cast<char*>(blocks_.back().get());
  }
  const size_t blockSize = blocks_.empty() ? kFirstBlockSize : kBlockSize;
  blocks_.push_back(allocateHugePageBuffer(blockSize));
  next_ = reinterpret_cast<char*>(blocks_.back().get());
  left_ = blockSize - size;
  char* at = next_;
  next_ += size;
  return at;
}

std::string_view TextArena::copy(std::string_view text) {
  // A view of no bytes, but never a null one: a text's bytes may be handed
  // to memcpy whatever their length.
  if (text.empty()) return std::string_view("", 0);
  char* at = room(text.size());
  std::memcpy(at, text.data(), text.size());
  return std::string_view(at, text.size());
}

}  // namespace gazet
