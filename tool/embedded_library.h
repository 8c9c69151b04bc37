// The bytes of librarudideza.so as the build linked them into the tool.
#pragma once

#include "common/coding.h"

extern "C" const uint8_t gazet_embedded_library_begin[];
extern "C" const uint8_t gazet_embedded_library_end[];

namespace gazet {

inline ByteSpan embeddedLibraryImage() {
  return ByteSpan(gazet_embedded_library_begin,
                  size_t(gazet_embedded_library_end - gazet_embedded_library_begin));
}

}  // namespace gazet
