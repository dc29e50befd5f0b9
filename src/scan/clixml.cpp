/*
 * Turns PowerShell's serialized error stream back into the text a person would read.
 * clixml_error_text keeps what precedes the first mark, then walks the rest in turns: text up to
 * the next <Objs goes to append_plain, and the document up to its </Objs> goes to
 * append_error_strings. Each error string is passed first through resolve_references and then
 * through decode_escapes, both of which copy anything they do not recognize unchanged. The helpers
 * share no state.
 */
#include "scan/clixml.hpp"

#include <cstdint>
#include <optional>

#include "util/text.hpp"
#include "util/utf8.hpp"

namespace velmar::scan {

namespace {

constexpr std::string_view kMark = "#< CLIXML";
constexpr std::string_view kDocumentOpen = "<Objs";
constexpr std::string_view kDocumentClose = "</Objs>";
constexpr std::string_view kErrorOpen = "<S S=\"Error\">";
constexpr std::string_view kStringClose = "</S>";
constexpr char32_t kReplacement = 0xFFFD;

// Eight hex digits at most, so the value always fits in 32 bits; "41" gives 0x41.
std::optional<std::uint32_t> parse_hex(std::string_view digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Seven digits cap the value at 9,999,999, well inside 32 bits; is_scalar then rejects anything
// above 0x10FFFF.
std::optional<std::uint32_t> parse_decimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// Surrogate halves and values past U+10FFFF are no character, so a reference to one is left as
// written.
bool is_scalar(std::uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// The character an XML reference stands for: &lt; &gt; &amp; &quot; &apos; &#N; &#xH;.
std::optional<std::uint32_t> xml_reference(std::string_view name) {
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name.starts_with("#x")) return parse_hex(name.substr(2));
    if (name.starts_with("#")) return parse_decimal(name.substr(1));
    return std::nullopt;
}

// Text of one XML string element with its references resolved; a reference it does not know
// stays as written.
std::string resolve_references(std::string_view raw) {
    std::string out;
    std::size_t i = 0;
    while (i < raw.size()) {
        if (raw[i] == '&') {
            // An ampersand with no later semicolon, or with an unknown or invalid name before it,
            // is copied as is and scanning goes on from the next byte.
            const auto end = raw.find(';', i);
            if (end != std::string_view::npos) {
                const auto cp = xml_reference(raw.substr(i + 1, end - i - 1));
                if (cp && is_scalar(*cp)) {
                    util::append_utf8(out, *cp);
                    i = end + 1;
                    continue;
                }
            }
        }
        out += raw[i++];
    }
    return out;
}

// One _xHHHH_ escape (four hex digits, a UTF-16 code unit) at the start of `text`.
std::optional<std::uint32_t> escape_at(std::string_view text) {
    // Exactly seven bytes: "_x", four hex digits, "_"; "_x000A_" yields 0x0A.
    if (text.size() < 7 || !text.starts_with("_x") || text[6] != '_') return std::nullopt;
    return parse_hex(text.substr(2, 4));
}

// The serializer writes characters XML cannot carry (line ends, other control characters, an
// underscore before "x") as _xHHHH_, a pair of them for a character beyond U+FFFF.
std::string decode_escapes(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto unit = escape_at(text.substr(i));
        if (!unit) {
            out += text[i++];
            continue;
        }
        i += 7;
        char32_t cp = *unit;
        // A high surrogate joins only the low one right after it: _xD83D__xDE00_ gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (*unit >= 0xD800 && *unit <= 0xDBFF) {
            const auto low = escape_at(text.substr(i));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                cp = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
                i += 7;
            } else {
                // A lone high surrogate becomes U+FFFD and the next escape is read on its own.
                cp = kReplacement;
            }
        } else if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
            cp = kReplacement;
        }
        util::append_utf8(out, cp);
    }
    return out;
}

void append_error_strings(std::string& out, std::string_view document) {
    std::size_t at = 0;
    // Only strings tagged Error are kept; progress records and other markup in the document are
    // skipped.
    while ((at = document.find(kErrorOpen, at)) != std::string_view::npos) {
        const std::size_t start = at + kErrorOpen.size();
        const std::size_t end = document.find(kStringClose, start);
        const std::string_view raw = document.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += decode_escapes(resolve_references(raw));
        if (end == std::string_view::npos) return;
        at = end + kStringClose.size();
    }
}

// Text written between the documents (a line the script wrote itself), on a line of its own.
void append_plain(std::string& out, std::string_view text) {
    std::string kept;
    std::size_t at = 0;
    while (at < text.size()) {
        // Every further mark inside the plain text is cut out, so repeated marks leave no trace.
        const auto mark = text.find(kMark, at);
        kept +=
            text.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at);
        if (mark == std::string_view::npos) break;
        at = mark + kMark.size();
    }
    const std::string_view line = util::trim_white_space(kept);
    if (line.empty()) return;
    // Starts a new line only when something precedes it that does not already end one.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += line;
    out += '\n';
}

}  // namespace

std::string clixml_error_text(std::string_view text) {
    const auto mark = text.find(kMark);
    // Without the mark the text is not serialized output and comes back unchanged.
    if (mark == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, mark));
    std::string_view rest = text.substr(mark + kMark.size());
    while (!rest.empty()) {
        // With no further document, the whole rest is plain text.
        const auto open = rest.find(kDocumentOpen);
        append_plain(out, rest.substr(0, open));
        if (open == std::string_view::npos) break;
        rest = rest.substr(open);
        const auto close = rest.find(kDocumentClose);
        // An unclosed document is searched for error strings to its end.
        append_error_strings(out, rest.substr(0, close));
        if (close == std::string_view::npos) break;
        rest = rest.substr(close + kDocumentClose.size());
    }
    return out;
}

}  // namespace velmar::scan
