// The build of the IPv6 lookup table: one pass over each index, side by
// side, every record decoded and checked once; the intervals of the
// resolution go, as they come, into the leaves of the search tree, and
// each closed node's base into the level above.
#include <cstring>

#include "gazetfmt/covering_answer.h"
#include "gazetfmt/gazet6_record.h"
#include "library/lookup_table.h"
#include "library/table6.h"
#include "library/u64_map.h"

namespace gazet {
namespace {

// The library's own texts at the front of the text block: the empty text
// at 0, the unknown country text at 1.
constexpr uint32_t kEmptyAt = 0, kUnknownAt = 1;
constexpr uint32_t kFileTextsAt = kUnknownAt + sizeof kUnknownCountryText;
// A piece's text that it takes from the covering span (kinds 10 to 15).
constexpr uint32_t kInherited = UINT32_MAX;

struct Texts6 {
  uint32_t country = kUnknownAt;
  uint32_t area = kEmptyAt;
};

// Every text the records name, copied once into the text block (by its
// area offset), and what a record's texts are there.
class TextStore {
 public:
  explicit TextStore(ByteSpan area) : area_(area) {}

  bool start() {
    // At most every byte of the area once, and the library's own texts.
    capacity_ = size_t(kFileTextsAt) + area_.size() + 1;
    if (!block_.allocate(capacity_)) return false;
    char* p = reinterpret_cast<char*>(block_.data.get());
    p[kEmptyAt] = 0;
    std::memcpy(p + kUnknownAt, kUnknownCountryText, sizeof kUnknownCountryText);
    used_ = kFileTextsAt;
    return true;
  }

  // The text at an area offset: its place in the block and its length.
  // False when it has no terminator inside the area, when memory is short
  // (*noMemory), or when the texts named pass the area's size (references
  // into the middle of texts: a writer names whole texts only).
  bool intern(uint32_t at, uint32_t* storeAt, uint32_t* length, bool* noMemory) {
    bool inserted = false;
    uint64_t* slot = map_.findOrInsert(at, 0, &inserted);
    if (slot == nullptr) return *noMemory = true, false;
    if (!inserted) {
      *storeAt = uint32_t(*slot);
      *length = uint32_t(*slot >> 32);
      return true;
    }
    size_t n = 0;
    if (!findTextEnd(area_, at, &n) || n + 1 > capacity_ - used_) return false;
    std::memcpy(block_.data.get() + used_, area_.data() + at, n + 1);
    *storeAt = uint32_t(used_);
    *length = uint32_t(n);
    *slot = uint64_t(used_) | uint64_t(n) << 32;
    used_ += n + 1;
    return true;
  }

  // A decoded text as its place in the block.
  bool placeOf(const TextRef& t, uint32_t* out, bool* noMemory) {
    uint32_t length = 0;
    switch (t.form) {
      case TextForm::kInline:
      case TextForm::kRef: return intern(t.areaOffset, out, &length, noMemory);
      case TextForm::kSpan: *out = kInherited; return true;
      case TextForm::kUnknown: *out = kUnknownAt; return true;
      case TextForm::kEmpty: *out = kEmptyAt; return true;
    }
    return false;
  }

  void finish(Table6* t) {
    block_.shrinkTo(used_);
    t->textBlock = static_cast<OwnedBytes&&>(block_);
    t->texts = reinterpret_cast<const char*>(t->textBlock.data.get());
  }
  const char* data() const { return reinterpret_cast<const char*>(block_.data.get()); }

 private:
  ByteSpan area_;
  OwnedBytes block_;
  size_t capacity_ = 0, used_ = 0;
  U64Map map_;
};

// The stretch of addresses one index entry answers, by the resolution
// every reader follows: from its own start (the first span entry from ::)
// up to its own end or the next entry's start, whichever comes first.
struct Piece6 {
  Address6 from, to;
  Texts6 texts;
  uint8_t spanFlag = 0;
  // The answer id of the piece where it covers an address, once asked for
  // (a detail's: under the span piece `under`, whose texts it may take).
  uint32_t answer = UINT32_MAX;
  uint64_t under = 0;
};

// Reads one index in order, decoding and checking every entry once.
class Entry6Reader {
 public:
  Entry6Reader(ByteSpan area, TextStore& store, U64Map& targets, const uint8_t* index, uint32_t count,
               bool firstFromZero)
      : area_(area), store_(store), targets_(targets), index_(index), count_(count),
        firstFromZero_(firstFromZero) {}

  // The next entry's piece; false at the end (done()) or on a check that fails.
  bool next(Piece6* out, bool* noMemory) {
    if (position_ == count_) return false;
    if (position_ == 0 && !frameAt(0, &frame_)) return false;
    Record6Frame next;
    Address6 to = frame_.end;
    if (position_ + 1 < count_) {
      if (!frameAt(position_ + 1, &next) || !(frame_.start < next.start)) return false;
      if (predecessor(next.start) < to) to = predecessor(next.start);
    }
    if (!textsOf(offsetAt(position_), frame_, &out->texts, noMemory)) return false;
    out->answer = UINT32_MAX;
    out->from = position_ == 0 && firstFromZero_ ? Address6{} : frame_.start;
    out->to = to;
    out->spanFlag = frame_.head.spanFlag;
    frame_ = next;
    ++position_;
    return true;
  }
  bool done() const { return position_ == count_; }

 private:
  uint32_t offsetAt(uint32_t i) const { return getU32(index_ + uint64_t(i) * kIndex6EntrySize); }
  bool frameAt(uint32_t i, Record6Frame* out) const { return decodeRecord6Frame(area_, offsetAt(i), out); }

  bool placeBoth(const RecordTexts& r, Texts6* out, bool* noMemory) {
    return store_.placeOf(r.country, &out->country, noMemory) && store_.placeOf(r.area, &out->area, noMemory);
  }

  bool textsOf(uint32_t offset, const Record6Frame& frame, Texts6* out, bool* noMemory) {
    auto measure = [this, noMemory](uint32_t at, uint32_t* length) {
      uint32_t storeAt = 0;
      return store_.intern(at, &storeAt, length, noMemory);
    };
    RecordTexts r;
    if (frame.head.kind != kRecordRef) {
      return decodeBody6With(area_, frame.head.kind, frame.body, measure, &r) && placeBoth(r, out, noMemory);
    }
    // A target's texts depend on the target alone: decoded once.
    uint32_t target = 0;
    if (!record6Target(area_, offset, frame, &target)) return false;
    bool inserted = false;
    uint64_t* known = targets_.findOrInsert(target, 0, &inserted);
    if (known == nullptr) return *noMemory = true, false;
    if (!inserted) {
      *out = Texts6{uint32_t(*known >> 32), uint32_t(*known)};
      return true;
    }
    Texts6 texts;
    if (!decodeTarget6With(area_, target, measure, &r) || !placeBoth(r, &texts, noMemory)) return false;
    // The map may have grown while the texts were interned: find the slot again.
    *targets_.findOrInsert(target, 0, &inserted) = uint64_t(texts.country) << 32 | texts.area;
    *out = texts;
    return true;
  }

  ByteSpan area_;
  TextStore& store_;
  U64Map& targets_;
  const uint8_t* index_;
  uint32_t count_;
  bool firstFromZero_;
  uint32_t position_ = 0;
  Record6Frame frame_;
};

bool inheritedText(uint32_t text) { return text == kInherited; }

unsigned trailingZeros(Address6 a) {
  if (a.low != 0) return unsigned(__builtin_ctzll(a.low));
  return a.high != 0 ? 64 + unsigned(__builtin_ctzll(a.high)) : 128;
}

Address6 shiftRight(Address6 a, unsigned n) {
  if (n >= 128) return Address6{};
  if (n >= 64) return Address6{0, a.high >> (n - 64)};
  if (n == 0) return a;
  return Address6{a.high >> n, a.low >> n | a.high << (64 - n)};
}

// The levels of the search tree, filled as the intervals come: a level
// gathers keys into its open node and closes it when the next key does
// not fit; the closed node's base is the next key of the level above.
class TreeBuilder {
 public:
  static constexpr unsigned kMaxLevels = 48;

  // Room for `maxKeys` keys at the leaf level.
  bool start(uint64_t maxKeys) {
    uint64_t capacity = maxKeys / kMaxWholeKeys + 1, total = 0;
    for (levels_ = 0; levels_ < kMaxLevels; ++levels_) {
      levelAt_[levels_] = total;
      total += capacity;
      if (capacity == 1) break;
      capacity = capacity / kMaxWholeKeys + 1;
    }
    ++levels_;
    const uint64_t leaves = maxKeys / kMaxWholeKeys + 1;
    return total <= UINT32_MAX / kNode6Keys && nodes_.allocate(size_t(total) * sizeof(Node6)) &&
           slots_.allocate(size_t(leaves) * kNode6Keys * sizeof(uint32_t));
  }

  void add(Address6 key, uint32_t payload) { add(0, key, payload); }

  // Closes every open node and puts the levels one behind the other.
  void finish(Table6* t) {
    unsigned top = 0;
    for (unsigned level = 0;; ++level) {
      if (open_[level].count > 0) close(level);
      if (closed_[level] == 1) {
        top = level;
        break;
      }
    }
    // Level by level behind the leaves; children of level 2 and up move too.
    Node6* nodes = reinterpret_cast<Node6*>(nodes_.data.get());
    uint64_t at = closed_[0];
    uint64_t movedTo[kMaxLevels] = {0};
    for (unsigned level = 1; level <= top; ++level) {
      movedTo[level] = at;
      std::memmove(nodes + at, nodes + levelAt_[level], closed_[level] * sizeof(Node6));
      if (level >= 2) {
        for (uint64_t i = 0; i < closed_[level]; ++i) nodes[at + i].first += uint32_t(movedTo[level - 1]);
      }
      at += closed_[level];
    }
    nodes_.shrinkTo(size_t(at) * sizeof(Node6));
    slots_.shrinkTo(size_t(closed_[0]) * kNode6Keys * sizeof(uint32_t));
    t->nodeBlock = static_cast<OwnedBytes&&>(nodes_);
    t->nodes = reinterpret_cast<const Node6*>(t->nodeBlock.data.get());
    t->leafCount = uint32_t(closed_[0]);
    t->root = uint32_t(at - 1);
    t->height = top;
    t->slotBlock = static_cast<OwnedBytes&&>(slots_);
    t->slots = reinterpret_cast<const uint32_t*>(t->slotBlock.data.get());
  }

 private:
  struct Open {
    Address6 keys[kNode6Keys];
    uint32_t payload[kNode6Keys];
    unsigned count = 0;
    unsigned shift = 128;  // the steps so far are multiples of 2^shift
    bool whole = false;
    bool continues = false;
  };

  // The address above `below` with the most low zero bits that is not
  // above `key`: `key` with every bit under the highest one in
  // which the two differ cleared.
  static Address6 separator(Address6 below, Address6 key) {
    const uint64_t high = below.high ^ key.high, low = below.low ^ key.low;
    const unsigned bit = high != 0 ? 127 - unsigned(__builtin_clzll(high)) : 63 - unsigned(__builtin_clzll(low));
    if (bit >= 64) return Address6{key.high & ~((uint64_t(1) << (bit - 64)) - 1), 0};
    return Address6{key.high, key.low & ~((uint64_t(1) << bit) - 1)};
  }

  void add(unsigned level, Address6 key, uint32_t payload) {
    Open& o = open_[level];
    if (o.count == 0) {
      o.count = 0;
      o.shift = 128;
      o.whole = false;
      o.continues = false;
      const Address6 base = level == 0 && closed_[0] > 0 ? separator(lastKey_[0], key) : key;
      o.keys[0] = base;
      o.payload[0] = lastPayload_[level];
      o.count = 1;
      if (base == key) {
        o.payload[0] = payload;
        return;
      }
      o.continues = true;
    }
    if (!o.whole) {
      const Address6 d = subtractAddress6(key, o.keys[0]);
      const unsigned tz = trailingZeros(d);
      const unsigned shift = tz < o.shift ? tz : o.shift;
      const Address6 q = shiftRight(d, shift);
      if (o.count < kNode6Keys && q.high == 0 && q.low <= kMaxStep) {
        o.shift = shift;
        o.keys[o.count] = key;
        o.payload[o.count++] = payload;
        return;
      }
      if (o.count >= kMaxWholeKeys) {
        close(level);
        add(level, key, payload);
        return;
      }
      o.whole = true;
    }
    o.keys[o.count] = key;
    o.payload[o.count++] = payload;
    if (o.count == kMaxWholeKeys) close(level);
  }

  void close(unsigned level) {
    Open& o = open_[level];
    Node6* nodes = reinterpret_cast<Node6*>(nodes_.data.get());
    const uint64_t position = levelAt_[level] + closed_[level];
    Node6& n = nodes[position];
    n = Node6{};
    for (uint16_t& s : n.step) s = kNoStep;
    n.baseHigh = o.keys[0].high;
    n.baseLow = o.keys[0].low;
    n.count = uint8_t(o.count | (level == 0 && o.continues ? kContinues : 0));
    if (o.whole) {
      n.shift = kWholeKeys;
      for (unsigned i = 1; i < o.count; ++i) {
        const uint64_t v[2] = {o.keys[i].high, o.keys[i].low};
        std::memcpy(reinterpret_cast<uint8_t*>(n.step) + 16 * (i - 1), v, 16);
      }
    } else {
      n.shift = uint8_t(o.count == 1 ? 0 : o.shift);
      for (unsigned i = 1; i < o.count; ++i) {
        n.step[i - 1] = uint16_t(shiftRight(subtractAddress6(o.keys[i], o.keys[0]), n.shift).low);
      }
    }
    lastKey_[level] = o.keys[o.count - 1];
    lastPayload_[level] = o.payload[o.count - 1];
    if (level == 0) {
      n.first = uint32_t(closed_[0]) * kNode6Keys;
      uint32_t* slots = reinterpret_cast<uint32_t*>(slots_.data.get()) + n.first;
      for (unsigned i = 0; i < o.count; ++i) slots[i] = o.payload[i];
    } else {
      // The children of a node are consecutive: the first names them all.
      n.first = o.payload[0];
    }
    const Address6 base = o.keys[0];
    o.count = 0;
    const uint32_t local = uint32_t(closed_[level]++);
    add(level + 1, base, local);
  }

  OwnedBytes nodes_, slots_;
  // The last key of each level's node closed last, and what it leads to:
  // a leaf's base is the address with the most low zero bits above it, and
  // its key 0 continues that interval.
  Address6 lastKey_[kMaxLevels + 1];
  uint32_t lastPayload_[kMaxLevels + 1] = {0};
  uint64_t levelAt_[kMaxLevels + 1] = {0};
  uint64_t closed_[kMaxLevels + 1] = {0};
  unsigned levels_ = 0;
  Open open_[kMaxLevels + 1];
};

// Distinct answers, by their two texts.
class AnswerSet {
 public:
  AnswerSet(const TextStore& store, uint64_t maxAnswers) : store_(store), max_(maxAnswers) {}
  bool start() { return block_.allocate(size_t(max_ + 1) * sizeof(Answer6)); }

  // The id of the answer; UINT32_MAX when memory is short.
  uint32_t idOf(Texts6 t) {
    bool inserted = false;
    uint64_t* slot = map_.findOrInsert(uint64_t(t.country) << 32 | t.area, count_, &inserted);
    if (slot == nullptr) return UINT32_MAX;
    if (inserted) {
      Answer6* answers = reinterpret_cast<Answer6*>(block_.data.get());
      answers[count_] = Answer6{t.country, uint32_t(std::strlen(store_.data() + t.country)), t.area,
                                uint32_t(std::strlen(store_.data() + t.area))};
      ++count_;
    }
    return uint32_t(*slot);
  }

  void finish(Table6* t) {
    block_.shrinkTo(size_t(count_) * sizeof(Answer6));
    t->answerBlock = static_cast<OwnedBytes&&>(block_);
    t->answers = reinterpret_cast<const Answer6*>(t->answerBlock.data.get());
    t->answerCount = uint32_t(count_);
  }

 private:
  const TextStore& store_;
  uint64_t max_;
  OwnedBytes block_;
  U64Map map_;
  uint64_t count_ = 0;
};

}  // namespace

Table6Status buildTable6(const Gazet6View& view, Table6* out) {
  const uint32_t spanCount = view.spanCount(), detailCount = view.detailCount();
  // Each entry cuts the space at most twice.
  const uint64_t maxIntervals = 2 * (uint64_t(spanCount) + detailCount) + 1;
  TextStore store(view.recordArea);
  AnswerSet answers(store, maxIntervals);
  TreeBuilder tree;
  if (!store.start() || !answers.start() || !tree.start(maxIntervals)) return Table6Status::kNoMemory;
  U64Map targets;
  bool noMemory = false;
  Entry6Reader spans(view.recordArea, store, targets, view.spanIndex, spanCount, true);
  Entry6Reader details(view.recordArea, store, targets, view.detailIndex, detailCount, false);
  const auto failed = [&] { return noMemory ? Table6Status::kNoMemory : Table6Status::kDamaged; };

  Piece6 s, d;
  bool haveSpan = spans.next(&s, &noMemory), haveDetail = details.next(&d, &noMemory);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return failed();
  const Texts6 unknown;
  const uint32_t unknownId = answers.idOf(unknown);
  uint64_t spanPiece = 1;  // counts the span pieces read, to tell them apart
  uint32_t lastAnswer = UINT32_MAX;
  uint64_t intervals = 0;
  Address6 at{};
  for (;;) {
    // Pieces that end below the address are behind it.
    while (haveSpan && s.to < at) {
      haveSpan = spans.next(&s, &noMemory);
      ++spanPiece;
      if (!haveSpan && !spans.done()) return failed();
    }
    while (haveDetail && d.to < at) {
      haveDetail = details.next(&d, &noMemory);
      if (!haveDetail && !details.done()) return failed();
    }
    const bool spanCovers = haveSpan && s.from <= at;
    const bool detailCovers = haveDetail && d.from <= at;
    Address6 last = kTopAddress6;
    if (haveSpan) last = spanCovers ? s.to : predecessor(s.from);
    if (haveDetail) {
      const Address6 detailLast = detailCovers ? d.to : predecessor(d.from);
      if (detailLast < last) last = detailLast;
    }
    // The answer of a piece is looked up once, not at every cut of it:
    // the span's alone, or the detail's under the span that covers it.
    const bool detailApplies = detailCovers && detailsApply(spanCovers, spanCovers ? s.spanFlag : 0);
    Piece6* own = detailApplies ? &d : spanCovers ? &s : nullptr;
    const uint64_t under = spanCovers ? spanPiece : 0;
    uint32_t id = unknownId;
    if (own != nullptr) {
      if (own->answer == UINT32_MAX || (own == &d && own->under != under)) {
        own->answer = answers.idOf(coveringAnswer<Texts6>(unknown, spanCovers ? &s.texts : nullptr,
                                                          spanCovers ? s.spanFlag : 0, detailApplies ? &d.texts : nullptr,
                                                          inheritedText));
        own->under = under;
      }
      id = own->answer;
    }
    if (id == UINT32_MAX) return Table6Status::kNoMemory;
    if (id != lastAnswer) {
      tree.add(at, id);
      lastAnswer = id;
      ++intervals;
    }
    if (last == kTopAddress6) break;
    at = successor(last);
  }
  // Every entry of both indexes read and checked.
  while (haveSpan) {
    haveSpan = spans.next(&s, &noMemory);
    if (!haveSpan && !spans.done()) return failed();
  }
  while (haveDetail) {
    haveDetail = details.next(&d, &noMemory);
    if (!haveDetail && !details.done()) return failed();
  }
  tree.finish(out);
  answers.finish(out);
  store.finish(out);
  out->intervalCount = intervals;
  return Table6Status::kBuilt;
}

}  // namespace gazet
