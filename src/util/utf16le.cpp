/*
 * Produces UTF-16LE one byte per call. Each step decodes a whole character, hands out its first
 * byte and parks the rest in state.pending; later calls drain those before decoding again.
 */
#include "util/utf16le.hpp"

#include "util/utf8.hpp"

namespace velmar::util {

std::optional<std::uint8_t> utf16le_bytes_next(Utf16leBytes& state) {
    if (state.pending_next < state.pending_count) return state.pending[state.pending_next++];
    if (state.pos >= state.text.size()) return std::nullopt;
    const char32_t cp = next_code_point(state.text, state.pos).value_or(kReplacementChar);
    std::uint8_t first = 0;
    if (cp < 0x10000) {
        first = static_cast<std::uint8_t>(cp & 0xFF);
        state.pending[0] = static_cast<std::uint8_t>(cp >> 8);
        state.pending_count = 1;
    } else {
        const char32_t v = cp - 0x10000;
        const auto high = static_cast<std::uint16_t>(0xD800 + (v >> 10));
        // For U+1F600: v is 0xF600, high is 0xD83D and low is 0xDE00, giving the bytes 3D D8 00
        // DE.
        const auto low = static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF));
        first = static_cast<std::uint8_t>(high & 0xFF);
        state.pending[0] = static_cast<std::uint8_t>(high >> 8);
        state.pending[1] = static_cast<std::uint8_t>(low & 0xFF);
        state.pending[2] = static_cast<std::uint8_t>(low >> 8);
        state.pending_count = 3;
    }
    state.pending_next = 0;
    return first;
}

std::string utf16le_bytes(std::string_view text) {
    std::string out;
    // Every input byte yields at most two output bytes, so this reserve is enough.
    out.reserve(text.size() * 2);
    Utf16leBytes state{.text = text};
    while (auto b = utf16le_bytes_next(state)) out += static_cast<char>(*b);
    return out;
}

}  // namespace velmar::util
