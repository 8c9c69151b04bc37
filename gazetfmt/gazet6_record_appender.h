// Appends one gazet6.dat record to a record area growing at the end of a
// byte buffer (Bytes, or any vector of bytes that grows alike): the head
// and the length field first, then the body parts in the order of the
// kind's layout, the head settled last (kindFor). The writer and the test
// images both write records through this.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"
#include "gazetfmt/gazet6_format.h"

namespace gazet {

template <typename Buffer>
class Record6Appender {
 public:
  // `base` is where area offset 0 lies in `out`; the record's range is
  // [start, end].
  Record6Appender(Buffer& out, size_t base, uint8_t spanFlag, Address6 start, Address6 end)
      : out_(out), base_(base), head_(out.size()), spanFlag_(spanFlag) {
    uint8_t field[1 + kMaxStart6FieldSize + kMaxLength6FieldSize];
    size_t size = 1 + encodeStart6(start, field + 1);
    size_t lengthSize = 0;
    code_ = encodeLength6(subtractAddress6(end, start), field + size, &lengthSize);
    size += lengthSize;
    out_.resize(head_ + size);
    for (size_t i = 1; i < size; ++i) out_[head_ + i] = field[i];
  }

  // Area offset of the record's head byte.
  uint32_t offset() const { return uint32_t(head_ - base_); }

  // Appends a text and its NUL; returns the area offset of its first byte.
  uint32_t inlineText(std::string_view text) {
    const uint32_t at = uint32_t(out_.size() - base_);
    out_.insert(out_.end(), text.begin(), text.end());
    out_.push_back(0);
    return at;
  }

  // Appends the area offset of an earlier text, or of the complete record
  // that a kind-4 record stands for.
  void reference(uint32_t areaOffset) { appendU32(out_, areaOffset); }

  // Writes the head; returns the record's size in bytes.
  uint32_t finish(uint8_t kind) {
    out_[head_] = RecordHead{kind, spanFlag_, code_}.pack();
    return uint32_t(out_.size() - head_);
  }

 private:
  Buffer& out_;
  const size_t base_;
  const size_t head_;
  const uint8_t spanFlag_;
  uint8_t code_ = 0;
};

}  // namespace gazet
