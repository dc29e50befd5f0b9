#pragma once
// UTF-8 validation, decoding and encoding.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::util {

constexpr char32_t kReplacementChar = 0xFFFD;

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes one scalar value at `pos` and advances `pos` past it. On an ill-formed sequence it
// answers nothing and advances past the maximal ill-formed prefix (at least one byte), so that
// each such prefix counts as one replacement.
std::optional<char32_t> next_code_point(std::string_view bytes, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t cp);

// Decodes bytes as UTF-8, putting U+FFFD in place of each ill-formed sequence.
std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace velmar::util
