// The JSON of an ipdb header, parsed strictly (RFC 8259): one value and
// nothing after it but white space, every escape decoded, strings that are
// UTF-8, no object that names a key twice. The header is a few hundred
// bytes; the parse builds a small tree of it. Values nested more than
// kMaxJsonDepth deep are refused, so that no input can exhaust the stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gazet {

constexpr int kMaxJsonDepth = 16;

struct JsonValue {
  enum class Kind { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  std::string text;               // kString: the decoded UTF-8; kNumber: as written
  std::vector<JsonValue> items;   // kArray; kObject: the members' values
  std::vector<std::string> keys;  // kObject: the members' names, beside items, in the text's order

  // The member named `key`, or nullptr (also when this is no object).
  const JsonValue* member(std::string_view key) const;
};

// False when `text` is not one well-formed JSON value.
bool parseJson(std::string_view text, JsonValue* out);

// A number written as a plain non-negative integer (no sign, fraction or
// exponent) of at most `max`; false otherwise.
bool jsonUnsigned(const JsonValue& value, uint64_t max, uint64_t* out);

}  // namespace gazet
