/*
 * Trims, shortens and hex-encodes UTF-8 text, stepping by characters with next_code_point so a
 * multi-byte character is never split. An ill-formed sequence counts as one non-space character.
 */
#include "util/text.hpp"

#include "util/utf8.hpp"

namespace velmar::util {

std::string_view strip_bom(std::string_view text) {
    // Removed in a loop, so a text that opens with two byte-order marks loses both.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    return text;
}

std::string truncate_chars(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    // pos ends just past the n-th character: "añb" with n=2 stops at byte 3, since ñ takes two
    // bytes.
    for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
        next_code_point(text, pos);
    }
    // A text of n or fewer characters comes back unchanged, without the ellipsis; n=0 on a
    // non-empty text gives only the ellipsis.
    if (pos >= text.size()) return std::string(text);
    std::string out(text.substr(0, pos));
    out += "\xE2\x80\xA6";
    return out;
}

bool is_unicode_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t pos = start;
        const auto cp = next_code_point(text, pos);
        if (!cp || !is_unicode_white_space(*cp)) break;
        start = pos;
    }
    text.remove_prefix(start);
    // Walk forward once, remembering where the last non-space character ended.
    std::size_t end = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto cp = next_code_point(text, pos);
        // end moves only past non-space characters, so trailing white space is cut while inner
        // white space is kept.
        if (!cp || !is_unicode_white_space(*cp)) end = pos;
    }
    return text.substr(0, end);
}

std::string hex_digits(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += kDigits[value >> 4];
        out += kDigits[value & 0x0F];
    }
    return out;
}

}  // namespace velmar::util
