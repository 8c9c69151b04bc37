// The compiler's intrinsics and attributes, named in one place. GCC and
// Clang, and MinGW-w64's GCC for Windows, provide every one of them; the
// rest of the tree uses these names and never the builtins themselves.
#pragma once

#include <cstdint>

// Inlined wherever it is called, also where the optimizer would not: for a
// function whose calls sit in a hot loop, and for one that only prefetches,
// which GCC takes for a function without effects and drops the calls to.
#ifdef GAZET_SMALL_CODE
#define GAZET_ALWAYS_INLINE
#else
#define GAZET_ALWAYS_INLINE [[gnu::always_inline]]
#endif
// Never inlined: keeps a cold path out of its callers.
#define GAZET_NOINLINE [[gnu::noinline]]
// Rarely run: compiled for size whatever the file's optimization, and its
// calls taken for unlikely. For the set-up around a hot loop, which runs
// once where the loop runs millions of times.
#define GAZET_COLD [[gnu::cold]]
// A printf-like function: the format is parameter `formatAt`, the values
// begin at parameter `valuesAt` (counted from 1), and the compiler checks
// them.
#define GAZET_PRINTF_LIKE(formatAt, valuesAt) [[gnu::format(printf, formatAt, valuesAt)]]

// Branch hints: the condition is nearly always true (likely) or false.
#define GAZET_LIKELY(condition) __builtin_expect(!!(condition), 1)
#define GAZET_UNLIKELY(condition) __builtin_expect(!!(condition), 0)

// Asks for the cache line holding `address` to be read, without waiting for
// it. Never faults, whatever the address. A macro rather than a function so
// that classes with a prefetch member of their own can use it.
#define GAZET_PREFETCH(address) __builtin_prefetch(address)

namespace gazet {

// The number of zero bits below the lowest set bit, and above the highest
// set bit; `v` must not be 0.
#if UINTPTR_MAX == 0xFFFFFFFF
// On 32-bit targets a half at a time: compiled for size, the 64-bit
// builtins become calls into libgcc.
GAZET_ALWAYS_INLINE inline unsigned countTrailingZeros(uint64_t v) {
  const uint32_t low = uint32_t(v);
  return low != 0 ? unsigned(__builtin_ctz(low)) : 32 + unsigned(__builtin_ctz(uint32_t(v >> 32)));
}
GAZET_ALWAYS_INLINE inline unsigned countLeadingZeros(uint64_t v) {
  const uint32_t high = uint32_t(v >> 32);
  return high != 0 ? unsigned(__builtin_clz(high)) : 32 + unsigned(__builtin_clz(uint32_t(v)));
}
#else
GAZET_ALWAYS_INLINE inline unsigned countTrailingZeros(uint64_t v) { return unsigned(__builtin_ctzll(v)); }
GAZET_ALWAYS_INLINE inline unsigned countLeadingZeros(uint64_t v) { return unsigned(__builtin_clzll(v)); }
#endif
// `v` with its bytes in reverse order.
GAZET_ALWAYS_INLINE inline uint64_t byteSwap64(uint64_t v) { return __builtin_bswap64(v); }

}  // namespace gazet
