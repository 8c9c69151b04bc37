// What a MaxMind DB export must answer, as a listing that
// tests/e2e/mmdb_check_host reads: a line a range, FIRST TAB LAST, then
// TAB COUNTRY TAB AREA (the UTF-8 forms of the GBK texts) where the range
// has a place; a range without one must have no record. For tests and
// benchmarks that check or rebuild an export from the models it came from.
#pragma once

#include <cstdint>
#include <string>

#include "common/address6.h"
#include "source/model.h"
#include "source/model6.h"

namespace gazet {

// Addresses as the listing writes them: a dotted quad, or eight groups of
// hexadecimal digits.
std::string listingAddress(uint32_t address);
std::string listingAddress(Address6 address);

// Calls part(first, last) for each part of the IPv6 range [start, end]
// that the export holds as IPv6: outside ::/96 and ::ffff:0:0/96, whose
// addresses the export answers from the IPv4 ranges.
template <typename Part>
void forEachExportedIpv6Part(Address6 start, Address6 end, Part part) {
  constexpr Address6 kIpv6First{0, uint64_t(1) << 32};  // just past ::/96
  if (end < kIpv6First) return;
  if (start < kIpv6First) start = kIpv6First;
  if (start < kMappedFirst) part(start, end < kMappedFirst ? end : predecessor(kMappedFirst));
  if (end > kMappedLast) part(start > kMappedLast ? start : successor(kMappedLast), end);
}

// Lines for every `step`-th range of `model` from the first, and for its
// last range; of `model6`, for the exported parts of each such range.
// REQUIRES: step > 0.
void appendMmdbListing(const Model& model, std::string* out, size_t step = 1);
void appendMmdbListing(const Model6& model6, std::string* out, size_t step = 1);

}  // namespace gazet
