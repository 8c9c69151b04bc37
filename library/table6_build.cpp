// The build of the IPv6 lookup table: one pass over each index, side by
// side, every record decoded and checked once; the intervals of the
// resolution written in place, as they come, into the leaves of the tree
// and their answers; then the inner levels over the leaves.
#include <cstring>

#include "gazetfmt/covering_answer.h"
#include "gazetfmt/gazet6_record.h"
#include "library/table6.h"
#include "library/text_ends6.h"

namespace gazet {
namespace {

// GBK bytes of "未知数据", the country text of the unknown location.
constexpr char kUnknown6Text[] = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";
// The library's own texts at the front of the texts: the empty text at 0,
// the unknown country text at 1; then each text of the area the records
// name.
constexpr uint32_t kEmptyAt = 0, kUnknownAt = 1;
constexpr uint32_t kAreaTextsAt = kUnknownAt + sizeof kUnknown6Text;
// A piece's text that it takes from the covering span (kinds 10 to 15): no
// text has it, as offsets stay below 2^offsetBits - 1.
constexpr uint32_t kInherited = UINT32_MAX;

// Every text the records name, copied once into a block of texts of its
// own (the first time its area offset is named: a writer stores each text
// inline once and names that copy after), and texts as answers hold them
// (table6.h): offset in that block and length. The texts then lie side by
// side, a small block that stays in the caches, and the image can go.
class TextPacker {
 public:
  TextPacker(ByteSpan area, const TextEnds6& ends) : area_(area), ends_(ends) {
    // The texts take at most the area's bytes (whole texts, each once):
    // every offset below 2^offsetBits - 1, so that none packs to kInherited.
    capacity_ = kAreaTextsAt + uint64_t(area.size());
    while ((uint64_t(1) << offsetBits_) <= capacity_) ++offsetBits_;
    measured_ = offsetBits_ >= 32 ? 0 : uint32_t((uint64_t(1) << (32 - offsetBits_)) - 1);
  }
  // False when memory is short, or the offsets take all 32 bits (an area
  // of 2 GiB).
  bool start() {
    if (offsetBits_ >= 32 || !block_.allocate(size_t(capacity_)) || !grow()) return false;
    char* p = reinterpret_cast<char*>(block_.data.get());
    p[kEmptyAt] = 0;
    std::memcpy(p + kUnknownAt, kUnknown6Text, sizeof kUnknown6Text);
    used_ = kAreaTextsAt;
    return true;
  }
  unsigned offsetBits() const { return offsetBits_; }
  uint32_t measured() const { return measured_; }
  // After a failed textOf: memory was short (else the image is damaged).
  bool noMemory() const { return noMemory_; }

  // The length of the text at an area offset: the decoders' measure. A
  // text placed before (most are named many times) has it in its slot,
  // which its placing reads next anyway, unless it is too long for the
  // length field; the map of zero bytes, far larger, measures the others.
  bool operator()(uint64_t at, uint32_t* length) const {
    const uint64_t slot = *slotOf(uint32_t(at));
    if (slot != kFree) {
      const uint32_t known = uint32_t(slot >> 32) >> offsetBits_;
      if (known != measured_) return *length = known, true;
    }
    return ends_.lengthAt(at, length);
  }

  // A decoded text as an answer holds it. False when memory is short, or
  // the texts named pass the area's size (references into the middle of
  // texts: a writer names whole texts only).
  bool textOf(const DecodedText& t, uint32_t* out) {
    switch (t.form) {
      case TextForm::kInline:
      case TextForm::kRef: return place(t.areaOffset, t.length, out);
      case TextForm::kSpan: *out = kInherited; return true;
      case TextForm::kUnknown: *out = pack(kUnknownAt, sizeof kUnknown6Text - 1); return true;
      case TextForm::kEmpty: break;
    }
    *out = pack(kEmptyAt, 0);
    return true;
  }

  // The texts into the table, in a block of their size: the room for all
  // of the area is given back, or where the heap keeps a large block
  // whole, the texts are copied into a small one.
  void finish(Table6* t) {
    block_.shrinkTo(size_t(used_));
    OwnedBytes exact;
    if (block_.size > used_ && exact.allocate(size_t(used_))) {
      std::memcpy(exact.data.get(), block_.data.get(), size_t(used_));
      block_ = static_cast<OwnedBytes&&>(exact);
    }
    t->textBlock = static_cast<OwnedBytes&&>(block_);
    t->texts = reinterpret_cast<const char*>(t->textBlock.data.get());
    t->offsetBits = offsetBits_;
    t->measured = measured_;
  }

 private:
  uint32_t pack(uint64_t at, uint32_t length) const {
    return uint32_t(at) | (length < measured_ ? length : measured_) << offsetBits_;
  }

  // The text at area offset `at` in the block, copied there the first time.
  bool place(uint32_t at, uint32_t length, uint32_t* out) {
    uint64_t* slot = slotOf(at);
    if (*slot == kFree) {
      if (length + uint64_t(1) > capacity_ - used_) return false;
      std::memcpy(block_.data.get() + used_, area_.data() + at, size_t(length) + 1);
      *slot = uint64_t(at) | uint64_t(pack(used_, length)) << 32;
      used_ += length + uint64_t(1);
      if (++count_ * 2 > slotCount_ && !grow()) return noMemory_ = true, false;
      slot = slotOf(at);
    }
    *out = uint32_t(*slot >> 32);
    return true;
  }

  // Open addressing on the area offset; a slot holds the offset and, in
  // its high half, the text as answers hold it (its place in the block and
  // its length).
  static constexpr uint64_t kFree = UINT64_MAX;
  uint64_t* slotOf(uint32_t at) const {
    uint64_t* slots = reinterpret_cast<uint64_t*>(slots_.data.get());
    size_t i = size_t((at * 0x9E3779B1u) >> (32 - slotBits_));
    while (slots[i] != kFree && uint32_t(slots[i]) != at) i = (i + 1) & (slotCount_ - 1);
    return &slots[i];
  }
  bool grow() {
    OwnedBytes old = static_cast<OwnedBytes&&>(slots_);
    const size_t oldCount = slotCount_;
    slotBits_ = slotBits_ == 0 ? 12 : slotBits_ + 1;
    slotCount_ = size_t(1) << slotBits_;
    if (slotBits_ > 31 || !slots_.allocate(slotCount_ * sizeof(uint64_t))) return false;
    std::memset(slots_.data.get(), 0xFF, slotCount_ * sizeof(uint64_t));
    const uint64_t* from = reinterpret_cast<const uint64_t*>(old.data.get());
    for (size_t i = 0; i < oldCount; ++i) {
      if (from[i] != kFree) *slotOf(uint32_t(from[i])) = from[i];
    }
    return true;
  }

  ByteSpan area_;
  const TextEnds6& ends_;
  uint64_t capacity_ = 0, used_ = 0;
  unsigned offsetBits_ = 1;
  uint32_t measured_ = 0;
  OwnedBytes block_, slots_;
  unsigned slotBits_ = 0;
  size_t slotCount_ = 0, count_ = 0;
  bool noMemory_ = false;
};

struct Texts6 {
  uint32_t country = 0;
  uint32_t area = 0;
};

// The texts of the kind-4 targets met last, by target: a location that
// many ranges share is named by many references far back in the area. A
// target's texts depend on the target alone, so a slot answers every later
// reference to it. One slot a target, direct-mapped.
class TargetMemo6 {
 public:
  bool start() {
    if (!block_.allocate(kSlots * sizeof(Slot))) return false;
    slots_ = reinterpret_cast<Slot*>(block_.data.get());
    for (size_t i = 0; i < kSlots; ++i) slots_[i].target = kNoTarget;
    return true;
  }
  bool textsOf(ByteSpan area, uint32_t target, TextPacker& packer, Texts6* out) {
    Slot& s = slots_[(target * 2654435761u) >> (32 - kSlotBits)];
    if (s.target != target) {
      RecordTexts r;
      Texts6 texts;
      if (!decodeTarget6With(area, target, packer, &r) || !packer.textOf(r.country, &texts.country) ||
          !packer.textOf(r.area, &texts.area)) {
        return false;
      }
      s.target = target;
      s.texts = texts;
    }
    *out = s.texts;
    return true;
  }

 private:
  static constexpr unsigned kSlotBits = 12;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  // No complete record lies there: a target is below its reference.
  static constexpr uint32_t kNoTarget = UINT32_MAX;
  struct Slot {
    uint32_t target;
    Texts6 texts;
  };
  OwnedBytes block_;
  Slot* slots_ = nullptr;
};

// The stretch of addresses one index entry answers, by the resolution
// every reader follows: from its own start (the first span entry from ::)
// up to its own end or the next entry's start, whichever comes first.
struct Piece6 {
  Address6 from, to;
  Texts6 texts;
  uint8_t spanFlag = 0;
};

// Reads one index in order, decoding and checking every entry once.
class Entry6Reader {
 public:
  Entry6Reader(ByteSpan area, TextPacker& packer, TargetMemo6& targets, const uint8_t* index, uint32_t count,
               bool firstFromZero)
      : area_(area), packer_(packer), targets_(targets), index_(index), count_(count),
        firstFromZero_(firstFromZero) {}

  // The next entry's piece; false at the end (done()) or on a check that fails.
  bool next(Piece6* out) {
    if (position_ == count_) return false;
    if (position_ == 0 && !frameAt(0, &frame_)) return false;
    Record6Frame next;
    Address6 to = frame_.end;
    if (position_ + 1 < count_) {
      if (!frameAt(position_ + 1, &next) || !(frame_.start < next.start)) return false;
      if (predecessor(next.start) < to) to = predecessor(next.start);
    }
    if (!textsOf(offsetAt(position_), frame_, &out->texts)) return false;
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

  bool textsOf(uint32_t offset, const Record6Frame& frame, Texts6* out) {
    if (frame.head.kind == kRecordRef) {
      uint32_t target = 0;
      return record6Target(area_, offset, frame, &target) && targets_.textsOf(area_, target, packer_, out);
    }
    RecordTexts r;
    return decodeBody6With(area_, frame.head.kind, frame.body, packer_, &r) && packer_.textOf(r.country, &out->country) &&
           packer_.textOf(r.area, &out->area);
  }

  ByteSpan area_;
  TextPacker& packer_;
  TargetMemo6& targets_;
  const uint8_t* index_;
  uint32_t count_;
  bool firstFromZero_;
  uint32_t position_ = 0;
  Record6Frame frame_;
};

bool inheritedText(uint32_t text) { return text == kInherited; }

template <typename T>
T* room(OwnedBytes& block) {
  return reinterpret_cast<T*>(block.data.get());
}

// Key i of the leaves, and the next key of the leaf before where it is
// its leaf's first.
void putLeafKey(Leaf6* leaves, uint32_t i, uint64_t key, Answer6 value) {
  Leaf6& leaf = leaves[i / kLeaf6Keys];
  leaf.key[i % kLeaf6Keys] = key;
  leaf.value[i % kLeaf6Keys] = value;
  if (i % kLeaf6Keys == 0 && i > 0) {
    leaves[i / kLeaf6Keys - 1].key[kLeaf6Keys] = key;
    leaves[i / kLeaf6Keys - 1].value[kLeaf6Keys] = value;
  }
}

// Fills the last of the leaves of `count` keys (count > 0) behind its
// keys: keys UINT64_MAX, values of the last key. Returns the leaves.
uint32_t padLeaves(Leaf6* leaves, uint32_t count) {
  const uint32_t leafCount = count / kLeaf6Keys + (count % kLeaf6Keys != 0 ? 1 : 0);
  Leaf6& last = leaves[leafCount - 1];
  for (uint32_t j = count - (leafCount - 1) * kLeaf6Keys; j < kNode6Keys; ++j) {
    last.key[j] = UINT64_MAX;
    last.value[j] = last.value[(count - 1) % kLeaf6Keys];
  }
  return leafCount;
}

// Writes the inner levels over `leafCount` leaves at `out`, the root
// first (innerNodes6 of them), each level's first node into levels[l - 1]
// where asked for; returns their number. Key j of a level's node m is the
// first key of its child 9 m + j + 1, the first key of that child's first
// leaf.
uint32_t writeInnerLevels(const Leaf6* leaves, uint32_t leafCount, Inner6* out, const Inner6** levels) {
  uint32_t perLevel[kMaxInnerLevels6 + 1];
  uint32_t height = 0;
  innerNodes6(leafCount, perLevel, &height);
  uint32_t span = 1;  // leaves under a node of the level below
  for (uint32_t l = 1; l < height; ++l) span *= kNode6Children;
  for (uint32_t l = height; l > 0; --l, span /= kNode6Children) {
    if (levels != nullptr) levels[l - 1] = out;
    for (uint32_t m = 0; m < perLevel[l]; ++m) {
      for (unsigned j = 0; j < kNode6Keys; ++j) {
        const uint64_t child = uint64_t(m) * kNode6Children + j + 1;
        out[m].key[j] = child < perLevel[l - 1] ? leaves[child * span].key[0] : UINT64_MAX;
      }
    }
    out += perLevel[l];
  }
  return height;
}

// A group's members in the flat room of the cut.
struct GroupRun {
  uint32_t first = 0;
  uint32_t count = 0;
};

// The intervals as they are cut, written in place: each /64 in which an
// interval starts becomes a key of the leaves, its value the interval's
// answer or, where several start in it or one not at its first address,
// a group of members. Then the inner levels over the leaves, and the
// groups' trees.
class Tree6Writer {
 public:
  // Room for `maxIntervals` intervals.
  bool start(uint64_t maxIntervals) {
    if (maxIntervals > UINT32_MAX - kLeaf6Keys) return false;
    const uint32_t leaves = (uint32_t(maxIntervals) + kLeaf6Keys - 1) / kLeaf6Keys;
    if (size_t(leaves) > SIZE_MAX / sizeof(Leaf6)) return false;  // 32-bit targets
    const size_t n = size_t(maxIntervals);
    return leafBlock_.allocate(size_t(leaves) * sizeof(Leaf6)) && runBlock_.allocate(n * sizeof(GroupRun)) &&
           lowBlock_.allocate(n * sizeof(uint64_t)) && answerBlock_.allocate(n * sizeof(Answer6));
  }

  // The next interval, from `start` on (above the one before).
  void add(Address6 start, Answer6 answer) {
    if (intervals_ == 0 || start.high != openKey_) {
      closeKey();
      openKey_ = start.high;
      openFirst_ = members_;
    }
    room<uint64_t>(lowBlock_)[members_] = start.low;
    room<Answer6>(answerBlock_)[members_] = answer;
    ++members_;
    ++intervals_;
  }
  uint64_t intervals() const { return intervals_; }

  // Hands the leaves, their inner levels and the groups to the table;
  // false when memory is short.
  bool finish(Table6* t) {
    closeKey();
    Leaf6* leaves = room<Leaf6>(leafBlock_);
    const uint32_t leafCount = padLeaves(leaves, uint32_t(keys_));
    if (!t->innerBlock.allocate(size_t(innerNodes6(leafCount)) * sizeof(Inner6))) return false;
    t->height = writeInnerLevels(leaves, leafCount, room<Inner6>(t->innerBlock), t->inner);
    t->keyCount = uint32_t(keys_);
    t->intervalCount = intervals_;
    leafBlock_.shrinkTo(size_t(leafCount) * sizeof(Leaf6));
    t->leafBlock = static_cast<OwnedBytes&&>(leafBlock_);
    t->leaves = room<Leaf6>(t->leafBlock);
    return finishGroups(t);
  }

 private:
  // The key of the /64 whose intervals came last: one interval at its
  // first address is its value; others make a group, which keeps them.
  void closeKey() {
    if (intervals_ == 0) return;
    const uint64_t n = members_ - openFirst_;
    Answer6 value;
    if (n == 1 && room<uint64_t>(lowBlock_)[openFirst_] == 0) {
      value = room<Answer6>(answerBlock_)[openFirst_];
      members_ = openFirst_;
    } else {
      room<GroupRun>(runBlock_)[groups_] = GroupRun{uint32_t(openFirst_), uint32_t(n)};
      value = Answer6(groups_) << 32 | kGroupMark;
      ++groups_;
    }
    putLeafKey(room<Leaf6>(leafBlock_), uint32_t(keys_), openKey_, value);
    ++keys_;
  }

  // Each group's members into leaves of its own, and the inner levels over
  // them.
  bool finishGroups(Table6* t) {
    const GroupRun* runs = room<GroupRun>(runBlock_);
    uint64_t leafTotal = 0, innerTotal = 0;
    for (uint64_t g = 0; g < groups_; ++g) {
      const uint32_t leafCount = runs[g].count / kLeaf6Keys + (runs[g].count % kLeaf6Keys != 0 ? 1 : 0);
      leafTotal += leafCount;
      innerTotal += innerNodes6(leafCount);
    }
    if (!t->groupBlock.allocate(size_t(groups_) * sizeof(Group6)) ||
        !t->groupLeafBlock.allocate(size_t(leafTotal) * sizeof(Leaf6)) ||
        !t->groupInnerBlock.allocate(size_t(innerTotal) * sizeof(Inner6))) {
      return false;
    }
    Group6* groups = room<Group6>(t->groupBlock);
    Leaf6* leaves = room<Leaf6>(t->groupLeafBlock);
    Inner6* inner = room<Inner6>(t->groupInnerBlock);
    const uint64_t* lows = room<uint64_t>(lowBlock_);
    const Answer6* answers = room<Answer6>(answerBlock_);
    uint32_t leafAt = 0, innerAt = 0;
    for (uint64_t g = 0; g < groups_; ++g) {
      const GroupRun run = runs[g];
      Leaf6* own = leaves + leafAt;
      for (uint32_t i = 0; i < run.count; ++i) putLeafKey(own, i, lows[run.first + i], answers[run.first + i]);
      const uint32_t leafCount = padLeaves(own, run.count);
      const uint32_t height = writeInnerLevels(own, leafCount, inner + innerAt, nullptr);
      groups[g] = Group6{leafAt, run.count, innerAt, height};
      leafAt += leafCount;
      innerAt += innerNodes6(leafCount);
    }
    t->groups = groups;
    t->groupLeaves = leaves;
    t->groupInner = inner;
    return true;
  }

  OwnedBytes leafBlock_, runBlock_, lowBlock_, answerBlock_;
  uint64_t intervals_ = 0, keys_ = 0, groups_ = 0, members_ = 0;
  uint64_t openKey_ = 0, openFirst_ = 0;
};

// a < b, for the hot loops (two words, without a three-way order).
inline bool below(Address6 a, Address6 b) { return a.high < b.high || (a.high == b.high && a.low < b.low); }

// The intervals as they are offered, each kept unless it repeats the
// answer before; at most `room` of them.
class IntervalOffers {
 public:
  IntervalOffers(Tree6Writer& tree, uint64_t room) : tree_(tree), room_(room) {}
  // False when the room is full (an image whose pieces cut more than its
  // entries can: none that decodes).
  bool offer(Address6 from, const Texts6& texts) {
    const Answer6 answer = Answer6(texts.area) << 32 | texts.country;
    if (answer == last_) return true;
    if (tree_.intervals() == room_) return false;
    tree_.add(from, answer);
    last_ = answer;
    return true;
  }

 private:
  Tree6Writer& tree_;
  uint64_t room_;
  // No answer has both texts inherited: a covering span's texts replace them.
  Answer6 last_ = ~Answer6(0);
};

// The intervals as the pieces of both indexes cut the address space,
// stretch by stretch (a span piece, or the gap before the next one), the
// details of each inside it; at most `maxIntervals` of them (what two cuts
// for each entry and one make).
Table6Status cutIntervals(Entry6Reader& spans, Entry6Reader& details, const Texts6& unknown,
                          uint64_t maxIntervals, Tree6Writer& tree) {
  Piece6 s, d;
  bool haveSpan = spans.next(&s), haveDetail = details.next(&d);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return Table6Status::kDamaged;
  auto nextDetail = [&] {
    haveDetail = details.next(&d);
    return haveDetail || details.done();
  };
  IntervalOffers out(tree, maxIntervals);
  Address6 a{};
  for (;;) {
    const bool spanCovers = haveSpan && !below(a, s.from);
    const Address6 last = spanCovers ? s.to : haveSpan ? predecessor(s.from) : kTopAddress6;
    const uint8_t flag = spanCovers ? s.spanFlag : 0;
    // What the stretch answers where no detail covers an address; a detail
    // refines it (coveringAnswer's rule, taken a step at a time).
    const Texts6 alone = coveringAnswer<Texts6>(unknown, spanCovers ? &s.texts : nullptr, flag, nullptr, inheritedText);
    // Details that end below the stretch lie in one that did not consult them.
    while (haveDetail && below(d.to, a)) {
      if (!nextDetail()) return Table6Status::kDamaged;
    }
    bool covered = false;  // a detail runs to the stretch's end
    if (detailsApply(spanCovers, flag)) {
      while (haveDetail && !below(last, d.from)) {
        if (below(a, d.from) && !out.offer(a, alone)) return Table6Status::kDamaged;
        if (!out.offer(below(a, d.from) ? d.from : a, pickTexts(d.texts, alone, inheritedText))) {
          return Table6Status::kDamaged;
        }
        if (!below(d.to, last)) {
          covered = true;
          break;
        }
        a = successor(d.to);
        if (!nextDetail()) return Table6Status::kDamaged;
      }
    }
    if (!covered && !out.offer(a, alone)) return Table6Status::kDamaged;
    if (last == kTopAddress6) break;
    a = successor(last);
    if (spanCovers) {
      haveSpan = spans.next(&s);
      if (!haveSpan && !spans.done()) return Table6Status::kDamaged;
    }
  }
  // Entries no interval reached are checked too.
  while (haveSpan) haveSpan = spans.next(&s);
  while (haveDetail) haveDetail = details.next(&d);
  return spans.done() && details.done() ? Table6Status::kBuilt : Table6Status::kDamaged;
}

}  // namespace

Table6Status buildTable6(const Gazet6View& view, Table6* out) {
  const ByteSpan area = view.recordArea;
  TextEnds6 ends;
  if (!ends.map(area)) return Table6Status::kNoMemory;
  TextPacker packer(area, ends);
  TargetMemo6 targets;
  Tree6Writer tree;
  // Each entry cuts the space at most twice.
  const uint64_t maxIntervals = 2 * (uint64_t(view.spanCount()) + view.detailCount()) + 1;
  if (!packer.start() || !targets.start() || !tree.start(maxIntervals)) return Table6Status::kNoMemory;
  Entry6Reader spans(area, packer, targets, view.spanIndex, view.spanCount(), true);
  Entry6Reader details(area, packer, targets, view.detailIndex, view.detailCount(), false);
  Texts6 unknown;
  packer.textOf(DecodedText{TextForm::kUnknown, 0, 0}, &unknown.country);
  packer.textOf(DecodedText{}, &unknown.area);
  const Table6Status cut = cutIntervals(spans, details, unknown, maxIntervals, tree);
  if (cut != Table6Status::kBuilt) return packer.noMemory() ? Table6Status::kNoMemory : cut;
  if (!tree.finish(out)) return Table6Status::kNoMemory;
  packer.finish(out);
  return Table6Status::kBuilt;
}

}  // namespace gazet
