/*
 * Parses JSON text into a tree of JsonValue by recursive descent, in one pass over the bytes.
 * parseJson clears the result and runs a Parser over the text; value() picks a method by the next
 * character, and object() and array() call value() again for what they hold. The methods share one
 * cursor, at_, that only moves forward, so the first false ends the parse and leaves a partly
 * filled tree behind. member() and jsonUnsigned() then read the finished tree.
 */
#include "source/ipdb_json.h"

#include <set>

#include "common/utf8.h"

namespace gazet {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool document(JsonValue* out) {
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    // Anything left after the value and its white space makes the text malformed.
    return at_ == text_.size();
  }

 private:
  // `depth` counts the containers around this value. document() starts at 0, so with a limit of 16
  // the sixteenth nested array is entered at depth 15, and whatever it holds, even a number, is
  // refused at 16.
  bool value(JsonValue* out, int depth) {
    if (depth >= kMaxJsonDepth || at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"':
        out->kind = JsonValue::Kind::kString;
        return string(&out->text);
      case 't':
        out->kind = JsonValue::Kind::kTrue;
        return word("true");
      case 'f':
        out->kind = JsonValue::Kind::kFalse;
        return word("false");
      case 'n':
        out->kind = JsonValue::Kind::kNull;
        return word("null");
      // Every other character goes to number(), which refuses it unless it is a minus sign or a
      // digit.
      default:
        out->kind = JsonValue::Kind::kNumber;
        return number(&out->text);
    }
  }

  bool object(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kObject;
    ++at_;  // '{'
    skipSpace();
    if (take('}')) return true;
    std::set<std::string, std::less<>> keys;  // a key named twice is refused
    do {
      skipSpace();
      std::string key;
      if (!string(&key) || !keys.insert(key).second) return false;
      skipSpace();
      if (!take(':')) return false;
      skipSpace();
      // Key and item are appended together, because member() pairs them by index.
      out->keys.push_back(std::move(key));
      out->items.emplace_back();
      if (!value(&out->items.back(), depth + 1)) return false;
      skipSpace();
    } while (take(','));
    // A comma goes back to string(), which needs a quote, so {"a":1,} fails there and not here.
    return take('}');
  }

  bool array(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kArray;
    ++at_;  // '['
    skipSpace();
    if (take(']')) return true;
    do {
      skipSpace();
      out->items.emplace_back();
      if (!value(&out->items.back(), depth + 1)) return false;
      skipSpace();
    } while (take(','));
    return take(']');
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool number(std::string* out) {
    const size_t begin = at_;
    take('-');
    // For 01 only the 0 is taken; the 1 stays at the cursor, where the caller looks for a comma, a
    // bracket or the end, and fails.
    if (take('0')) {
      // no digit may follow a leading zero
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // The digits are kept as written, so a 64-bit integer loses nothing to a floating-point type.
    out->assign(text_.substr(begin, at_ - begin));
    return true;
  }

  bool digits() {
    const size_t begin = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > begin;
  }

  // Appends to `out`, which the callers pass empty. Reaching the end of the text before the
  // closing quote is a failure.
  bool string(std::string* out) {
    if (!take('"')) return false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        // Raw bytes were copied as they came: they must form UTF-8.
        return isValidUtf8(*out);
      }
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
      // refused as control characters.
      if (uint8_t(c) < 0x20) return false;
      if (c == '\\') {
        if (!escape(out)) return false;
      } else {
        out->push_back(c);
        ++at_;
      }
    }
    return false;
  }

  bool escape(std::string* out) {
    ++at_;  // '\\'
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"':
        out->push_back('"');
        return true;
      case '\\':
        out->push_back('\\');
        return true;
      case '/':
        out->push_back('/');
        return true;
      case 'b':
        out->push_back('\b');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'u':
        return unicodeEscape(out);
      default:
        return false;
    }
  }

  // \uXXXX, or a surrogate pair of two of them.
  bool unicodeEscape(std::string* out) {
    uint32_t c = 0;
    if (!hex4(&c)) return false;
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      uint32_t low = 0;
      if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
      // Each half carries 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(c, out);
    return true;
  }

  bool hex4(uint32_t* out) {
    // The cursor never passes the end, so this subtraction cannot wrap.
    if (text_.size() - at_ < 4) return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      uint32_t d = 0;
      if (c >= '0' && c <= '9')
        d = uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = uint32_t(c - 'A' + 10);
      else
        return false;
      v = (v << 4) | d;
    }
    *out = v;
    return true;
  }

  // Lead byte first, then six bits per following byte: 0x4E2D becomes E4 B8 AD.
  static void appendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(char(c));
    } else if (c < 0x800) {
      out->push_back(char(0xC0 | (c >> 6)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(char(0xE0 | (c >> 12)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    } else {
      out->push_back(char(0xF0 | (c >> 18)));
      out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(char(0x80 | (c & 0x3F)));
    }
  }

  bool word(std::string_view w) {
    // substr cuts off at the end of the text, so a shortened word such as "tru" compares unequal.
    if (text_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }

  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

// A linear search; the pointer aims into `items` and holds only while this value is left
// unchanged.
const JsonValue* JsonValue::member(std::string_view key) const {
  if (kind != Kind::kObject) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return &items[i];
  }
  return nullptr;
}

bool parseJson(std::string_view text, JsonValue* out) {
  *out = JsonValue();
  return Parser(text).document(out);
}

// `out` is written only on success, so a caller's value survives a refusal.
bool jsonUnsigned(const JsonValue& value, uint64_t max, uint64_t* out) {
  if (value.kind != JsonValue::Kind::kNumber || value.text.empty()) return false;
  uint64_t v = 0;
  for (char c : value.text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = uint64_t(c - '0');
    // Tests v * 10 + digit <= max without computing it, so nothing overflows. With max 255 and v
    // 25, a digit 5 passes as 25 <= 250 / 10, and a digit 6 fails as 25 > 249 / 10 = 24. Checking
    // digit > max first keeps the subtraction from wrapping.
    if (digit > max || v > (max - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *out = v;
  return true;
}

}  // namespace gazet
