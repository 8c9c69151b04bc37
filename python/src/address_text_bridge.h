/* The project's strict readers of address texts (common/dotted_strict_parse.h,
 * common/address6_text.h) with C linkage. */
#ifndef GAZETPY_ADDRESS_TEXT_BRIDGE_H
#define GAZETPY_ADDRESS_TEXT_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1, with the address in *address, when the `length` bytes at `text` are
 * exactly four decimal parts 0 to 255 joined by dots (no sign, space or
 * leading zero); 0 otherwise. */
int gazetpy_parse_dotted_quad(const char* text, size_t length, uint32_t* address);

/* 1, with the 16 bytes of the address in network order in `address`, when
 * the `length` bytes at `text` are one IPv6 address in a form of RFC 4291
 * 2.2 (compressed, full, with a trailing dotted quad); 0, `address`
 * untouched, for anything else (a zone id, brackets, a prefix length,
 * blanks). */
int gazetpy_parse_address6(const char* text, size_t length, uint8_t address[16]);

#ifdef __cplusplus
}
#endif

#endif
