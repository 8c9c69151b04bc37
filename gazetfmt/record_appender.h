// Appends one record to a record area growing at the end of a byte buffer
// (Bytes, or any vector of bytes that grows alike): the head and the length
// first, then the body parts in the order of the kind's layout, and the
// head is settled last, once the parts have shown which kind they make
// (kindFor). The export's encoder and the test images
// both write records through this, so that the byte order of a record is
// written down once.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"
#include "gazetfmt/gazet_format.h"

namespace gazet {

template <typename Buffer>
class RecordAppender {
 public:
  // `base` is where area offset 0 lies in `out` (the record area may share
  // the buffer with a header in front of it). `length` is end - start of
  // the record's range; it is stored in the smallest width that holds it.
  RecordAppender(Buffer& out, size_t base, uint8_t spanFlag, uint32_t length)
      : out_(out), base_(base), head_(out.size()), spanFlag_(spanFlag), width_(lengthWidthFor(length)) {
    out_.resize(head_ + 1 + width_);
    putUVar(out_.data() + head_ + 1, length, width_);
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
  void reference(uint32_t areaOffset) { appendU24(out_, areaOffset); }

  // Writes the head; returns the record's size in bytes.
  uint32_t finish(uint8_t kind) {
    out_[head_] = RecordHead{kind, spanFlag_, width_}.pack();
    return uint32_t(out_.size() - head_);
  }

 private:
  Buffer& out_;
  const size_t base_;
  const size_t head_;
  const uint8_t spanFlag_;
  const uint8_t width_;
};

}  // namespace gazet
