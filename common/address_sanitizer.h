// Whether this build runs under AddressSanitizer: code that would take
// memory past its checks (own mappings) or limits it cannot meet under it
// asks here. GCC says so with a macro, clang through __has_feature.
#pragma once

namespace gazet {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitized = false;
#endif

}  // namespace gazet
