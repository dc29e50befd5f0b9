#pragma once
// The UTF-16LE byte form of a text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::util {

// Iteration state over the UTF-16LE bytes of a UTF-8 text.
struct Utf16leBytes {
    std::string_view text;
    std::size_t pos = 0;        // next unread byte of `text`
    std::uint8_t pending[3]{};  // bytes of the current character not yet handed out
    int pending_count = 0;
    int pending_next = 0;
};

// One step: the next byte, or nothing at the end. Each character becomes one code unit (above
// U+FFFF a surrogate pair, high first), each code unit two bytes, low byte first. Ill-formed
// input bytes count as U+FFFD.
std::optional<std::uint8_t> utf16le_bytes_next(Utf16leBytes& state);

// All UTF-16LE bytes of `text`.
std::string utf16le_bytes(std::string_view text);

}  // namespace velmar::util
