/*
 * Checks a text as one URL in three passes. Every character must decode and be neither a control
 * nor white space; the part before the first colon must be a scheme, which is lower-cased; and for
 * http or https the rest must start with a non-empty authority.
 */
#include "util/url.hpp"

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace velmar::util {
namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_scheme_char(char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}
// C0, DEL and C1 controls, and the marks that change how text runs or where it breaks.
bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x200B || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
           cp == 0xFEFF;
}

}  // namespace

Outcome<ParsedUrl> parse_url(std::string_view text) {
    using Result = Outcome<ParsedUrl>;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto cp = next_code_point(text, pos);
        if (!cp) return Result::fail("链接不是有效的 UTF-8 文本");
        if (is_control(*cp) || is_unicode_white_space(*cp))
            return Result::fail("链接中含有控制字符或空白");
    }
    // text[0] is read only after colon is known to be neither npos nor 0, so the text is non-empty
    // there.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]) ||
        colon + 1 == text.size()) {
        return Result::fail("不是完整的链接");
    }
    ParsedUrl url;
    for (char c : text.substr(0, colon)) {
        if (!is_scheme_char(c)) return Result::fail("不是完整的链接");
        url.scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // rest is a view into the caller's text, which must outlive the result.
    url.rest = text.substr(colon + 1);
    if (url.scheme == "http" || url.scheme == "https") {
        const std::string_view authority = url.rest.substr(0, url.rest.find_first_of("/?#", 2));
        if (!url.rest.starts_with("//") || authority.size() <= 2 ||
            authority.find('\\') != std::string_view::npos) {
            return Result::fail("链接没有主机名");
        }
    }
    return Result::ok(std::move(url));
}

}  // namespace velmar::util
