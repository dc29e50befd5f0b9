/*
 * Converts between UTF-8 and UTF-16 by hand. to_wide decodes with util::next_code_point and gives
 * up at the first bad sequence, while to_utf8 joins surrogate pairs and turns each lone surrogate
 * into U+FFFD instead of failing.
 */
#include "platform/win32/wide.hpp"

#include "util/utf8.hpp"

namespace velmar::platform::win32 {

std::optional<std::wstring> to_wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = util::next_code_point(text, pos);
        if (!cp) return std::nullopt;
        // A code point above the basic plane splits into a pair; e.g. U+1F600 gives v 0xF600, high
        // 0xD800+0x3D = 0xD83D, low 0xDC00+0x200 = 0xDE00.
        if (*cp >= 0x10000) {
            const char32_t v = *cp - 0x10000;
            out += static_cast<wchar_t>(0xD800 + (v >> 10));
            out += static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<wchar_t>(*cp);
        }
    }
    return out;
}

std::string to_utf8(std::wstring_view text, bool* faithful) {
    std::string out;
    out.reserve(text.size());
    bool ok = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                util::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // Reached only by a high surrogate with no low one after it, or by a low surrogate on its
        // own.
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            ok = false;
            util::append_utf8(out, util::kReplacementChar);
        } else {
            util::append_utf8(out, unit);
        }
    }
    if (faithful != nullptr) *faithful = ok;
    return out;
}

}  // namespace velmar::platform::win32
