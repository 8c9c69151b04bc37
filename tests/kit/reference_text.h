// The texts of the reference resolution (gazetfmt's resolveAddress), which
// tests and harnesses hold the library's answers and written files against.
#pragma once

#include <string_view>

#include "gazetfmt/gazet_view.h"

namespace gazet {

// The text `ref` names in `view`: `unknownText` for the unknown location's
// country (the library answers kUnknownCountryText; a check against a model
// may use a mark of its own), nothing for an empty text.
inline std::string_view referenceText(const GazetView& view, const DecodedText& ref,
                                      std::string_view unknownText) {
  switch (ref.form) {
    case TextForm::kInline:
    case TextForm::kRef:
      return textAt(view.recordArea, ref.areaOffset);
    case TextForm::kUnknown:
      return unknownText;
    default:
      return {};
  }
}

}  // namespace gazet
