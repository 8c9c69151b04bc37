/*
 * Turns IPv6 text into an Address6 and back through eight 16-bit groups. The parser makes one pass
 * from left to right and collects the groups in a local array, noting only where a "::" stood. The
 * gap is opened once the text has ended and the group count is known, and the result is stored
 * last, so no refusal can leave a half-written address. The formatter takes the groups out of the
 * two halves again, after choosing which zero run to shorten.
 */
#include "common/address6_text.h"

namespace gazet {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A dotted quad that runs to `end`: four decimal parts 0 to 255 joined by
// single dots, no leading zero.
bool parseDottedTail(const char* p, const char* end, uint32_t* out) {
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    const char* first = p;
    // Three digits at most are taken, so the value stays within 999. A fourth digit is left at p,
    // where the test for a dot or for the end refuses it.
    uint32_t value = 0;
    while (p != end && *p >= '0' && *p <= '9' && p - first < 3) value = value * 10 + uint32_t(*p++ - '0');
    const ptrdiff_t digits = p - first;
    if (digits == 0 || value > 255 || (digits > 1 && *first == '0')) return false;
    address = address << 8 | value;
  }
  if (p != end) return false;
  *out = address;
  return true;
}

Address6 fromGroups(const uint16_t groups[8]) {
  Address6 a;
  for (int i = 0; i < 4; ++i) a.high = a.high << 16 | groups[i];
  for (int i = 4; i < 8; ++i) a.low = a.low << 16 | groups[i];
  return a;
}

// Group 0 is the top 16 bits of high; i = 5 takes low and shifts it by 16 * (3 - 1) = 32.
uint16_t groupAt(Address6 a, int i) {
  const uint64_t half = i < 4 ? a.high : a.low;
  return uint16_t(half >> (16 * (3 - i % 4)));
}

char* putHexGroup(char* p, uint16_t group) {
  static const char kDigits[] = "0123456789abcdef";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const unsigned digit = (group >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      *p++ = kDigits[digit];
      started = true;
    }
  }
  return p;
}

char* putDecimal(char* p, unsigned value) {
  if (value >= 100) *p++ = char('0' + value / 100);
  if (value >= 10) *p++ = char('0' + value / 10 % 10);
  *p++ = char('0' + value % 10);
  return p;
}

}  // namespace

bool parseAddress6(const char* text, size_t length, Address6* out) {
  if (text == nullptr) return false;
  const char* p = text;
  const char* const end = text + length;
  uint16_t groups[8] = {};
  int count = 0;
  int gapAt = -1;  // groups written before the "::"
  if (end - p >= 2 && p[0] == ':' && p[1] == ':') {
    gapAt = 0;
    p += 2;
  }
  while (p != end) {
    const char* const piece = p;
    unsigned value = 0;
    int digits = 0;
    // A long digit run may wrap the unsigned value, which does no harm: more than four digits are
    // refused below.
    for (int v; p != end && (v = hexValue(*p)) >= 0; ++p, ++digits) value = value << 4 | unsigned(v);
    if (p != end && *p == '.') {
      // The last 32 bits as a dotted quad: it runs to the end.
      uint32_t v4 = 0;
      // The quad is read again from the start of the piece, because its first part was just taken
      // as hex. It fills two groups, so at most six may come before it.
      if (count > 6 || !parseDottedTail(piece, end, &v4)) return false;
      groups[count++] = uint16_t(v4 >> 16);
      groups[count++] = uint16_t(v4);
      p = end;
      break;
    }
    if (digits == 0 || digits > 4 || count == 8) return false;
    groups[count++] = uint16_t(value);
    if (p == end) break;
    if (*p != ':') return false;
    ++p;
    if (p != end && *p == ':') {
      if (gapAt >= 0) return false;
      gapAt = count;
      ++p;
    } else if (p == end) {
      return false;  // a lone ':' at the end
    }
  }
  // A gap must stand for at least one group, so eight written groups and a "::" are refused.
  if (gapAt < 0 ? count != 8 : count > 7) return false;
  if (gapAt >= 0) {
    // The groups after the gap move to the end; the gap is zeros.
    const int after = count - gapAt;
    // Copying from the last group down reads each one before it is overwritten. For "1::5:6",
    // count is 3 and gapAt 1: groups 2 and 1 move to 7 and 6, then 1 to 5 are cleared.
    for (int i = 0; i < after; ++i) groups[7 - i] = groups[count - 1 - i];
    for (int i = gapAt; i < 8 - after; ++i) groups[i] = 0;
  }
  *out = fromGroups(groups);
  return true;
}

size_t formatAddress6(Address6 address, char* out) {
  char* p = out;
  if (isMappedIpv4(address)) {
    const uint32_t v4 = uint32_t(address.low);
    for (const char* c = "::ffff:"; *c != 0; ++c) *p++ = *c;
    for (int shift = 24; shift >= 0; shift -= 8) {
      p = putDecimal(p, (v4 >> shift) & 0xFF);
      if (shift != 0) *p++ = '.';
    }
    *p = 0;
    return size_t(p - out);
  }
  // The longest run of zero groups, the first of equal ones; one zero
  // group alone is written as "0".
  int runAt = -1, runLength = 1;
  for (int i = 0; i < 8;) {
    if (groupAt(address, i) != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groupAt(address, j) == 0) ++j;
    // Starting from a length of 1 passes over single zeros, and the strict comparison keeps the
    // first of equal runs.
    if (j - i > runLength) {
      runAt = i;
      runLength = j - i;
    }
    i = j;
  }
  for (int i = 0; i < 8; ++i) {
    if (i == runAt) {
      *p++ = ':';
      // Elsewhere the group before the run has already written its ':', so only a run at the very
      // start needs both.
      if (i == 0) *p++ = ':';
      i += runLength - 1;
      continue;
    }
    p = putHexGroup(p, groupAt(address, i));
    if (i != 7) *p++ = ':';
  }
  *p = 0;
  return size_t(p - out);
}

}  // namespace gazet
