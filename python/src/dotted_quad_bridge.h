/* The strict dotted-quad reader (common/dotted_strict_parse.h) with C linkage. */
#ifndef GAZETPY_DOTTED_QUAD_BRIDGE_H
#define GAZETPY_DOTTED_QUAD_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1, with the address in *address, when the `length` bytes at `text` are
 * exactly four decimal parts 0 to 255 joined by dots (no sign, space or
 * leading zero); 0 otherwise. */
int gazetpy_parse_dotted_quad(const char* text, size_t length, uint32_t* address);

#ifdef __cplusplus
}
#endif

#endif
