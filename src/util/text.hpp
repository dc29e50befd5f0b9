#pragma once
// Small text routines on UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmar::util {

// The text without all of its leading U+FEFF characters (any number of them).
std::string_view strip_bom(std::string_view text);

// The first `n` characters (scalar values) of `text`; "…" is appended when it had more.
std::string truncate_chars(std::string_view text, std::size_t n);

// True for characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t cp);

// The text without Unicode white space at both ends.
std::string_view trim_white_space(std::string_view text);

// Two lower-case hexadecimal digits for each byte, in order.
std::string hex_digits(std::string_view bytes);

}  // namespace velmar::util
