/*
 * Decodes code page 936 bytes to UTF-8. It measures the wide length first, then converts into a
 * buffer of that size. It fails rather than substituting characters.
 */
#include "platform/codepage.hpp"

#include <windows.h>

#include <climits>

#include "platform/win32/wide.hpp"

namespace velmar::platform {

std::optional<std::string> decode_cp936(std::string_view bytes) {
    // Done here because the conversion call fails on zero-length input.
    if (bytes.empty()) return std::string();
    // The system call takes an int length.
    if (bytes.size() > INT_MAX) return std::nullopt;
    const int in_len = static_cast<int>(bytes.size());
    // Strict: any invalid sequence fails the conversion instead of becoming a default character.
    const int length =
        MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), in_len, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), in_len, wide.data(), length) !=
        length)
        return std::nullopt;
    bool faithful = true;
    // The flag is cleared when the wide text does not come through to UTF-8 unchanged.
    std::string text = win32::to_utf8(wide, &faithful);
    if (!faithful) return std::nullopt;
    return text;
}

}  // namespace velmar::platform
