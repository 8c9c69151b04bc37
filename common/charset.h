// Whole-text conversions between UTF-8 and GBK, by the platform's tables
// (iconv on POSIX systems, the code page 936 functions on Windows; the
// console_charset_<system>.cpp shells). They print nothing.
#pragma once

#include <string>
#include <string_view>

namespace gazet {

// Converts UTF-8 to GBK; false when the input is not valid UTF-8 or holds a
// character GBK lacks.
bool utf8ToGbk(std::string_view utf8, std::string* gbk);
// Converts GBK to UTF-8; false when the input is not valid GBK.
bool gbkToUtf8(std::string_view gbk, std::string* utf8);

}  // namespace gazet
