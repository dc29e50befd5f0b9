/*
 * Turns report JSON text into a ScanResult in one pass over a Lexer, with no intermediate tree.
 * Each record is read either as an object, whose keys are matched against the record's field
 * table, or as an array, whose elements fill the fields in table order. A read_field overload
 * chosen by each member's type converts the scalar leniently, so numbers, booleans and numeric
 * texts cross between kinds. Structure stays strict: wrong container types, duplicate keys and
 * trailing text raise detail::SyntaxError, which read_report turns into a failed Outcome.
 */
#include "report/reader.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "report/fields.hpp"
#include "report/json.hpp"
#include "report/lexer.hpp"

namespace velmar::report {

namespace {

using detail::Lexer;
using detail::Scalar;
using Kind = Scalar::Kind;

// ---- Converters: a JSON value to a field's kind, or nothing -------------------------------

bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// Decodes the UTF-8 character starting at s[i] (the reader only builds valid UTF-8).
std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t& length) {
    // Continuation bytes are masked without being checked; if a sequence would run past the end of
    // s, one raw byte is returned with length 1. Example "é" (C3 A9): (0x03 << 6) | 0x29 = 0xE9.
    const auto c = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]) & 0x3Fu; };
    if (c < 0x80 || i + 1 >= s.size()) {
        length = 1;
        return c;
    }
    if (c < 0xE0) {
        length = 2;
        return ((c & 0x1Fu) << 6) | cont(1);
    }
    if (c < 0xF0 && i + 2 < s.size()) {
        length = 3;
        return ((c & 0x0Fu) << 12) | (cont(1) << 6) | cont(2);
    }
    if (i + 3 < s.size()) {
        length = 4;
        return ((c & 0x07u) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    }
    length = 1;
    return c;
}

// Removes characters with the Unicode White_Space property from both ends.
std::string_view trim_white_space(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t len;
        if (!is_white_space(decode_at(s, start, len))) break;
        start += len;
    }
    std::size_t stop = s.size();
    while (stop > start) {
        // Steps back over continuation bytes to the lead byte, so a trailing U+3000 (E3 80 80) is
        // decoded as one character and removed whole.
        std::size_t lead = stop - 1;
        while (lead > start && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
        std::size_t len;
        if (!is_white_space(decode_at(s, lead, len))) break;
        stop = lead;
    }
    return s.substr(start, stop - start);
}

// lower must already be lowercase: only A to Z in a are folded, so "INF" matches "inf" while every
// other byte compares exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Float grammar of texts: [+-] (digits [. digits] | . digits) [e [+-] digits], or inf,
// infinity, nan in any case. Beyond the float range gives infinity, below it zero.
std::optional<double> parse_float_text(std::string_view s) {
    // The sign is taken off first so it applies to every form, e.g. "-Infinity" gives negative
    // infinity and "-1.5e3" gives -1500.
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (equals_ignoring_ascii_case(s, "inf") || equals_ignoring_ascii_case(s, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_ascii_case(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0;
    // digits counts integer and fraction digits together, so ".5" and "5." pass while "." and "e5"
    // give nothing.
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    // Any leftover character, as in "12px" or "1 000", rejects the whole text.
    if (i != s.size()) return std::nullopt;
    double value;
    // s no longer holds the sign here, so the negation below also applies to the overflow
    // infinity.
    if (!detail::decimal_to_double(s, value)) value = std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

// has reports whether v gave text. Other scalar kinds become their literal form: Unsigned 42 gives
// "42" and Float 2.5 gives "2.5". Any kind outside the switch leaves out untouched and sets has to
// false.
void lenient_text(const Scalar& v, std::string& out, bool& has) {
    has = true;
    switch (v.kind) {
        case Kind::String:
            out.assign(v.text);
            return;
        case Kind::Bool:
            out = v.boolean ? "true" : "false";
            return;
        case Kind::Unsigned:
            out = std::to_string(v.unsigned_value);
            return;
        case Kind::Signed:
            out = std::to_string(v.signed_value);
            return;
        case Kind::Float:
            // The string is cleared first because append_number appends to it.
            out.clear();
            append_number(out, v.float_value);
            return;
        default:
            has = false;
    }
}

// Strings are trimmed and then parsed: " 3.5 " gives 3.5, "1e400" gives infinity and "abc" gives
// nothing.
std::optional<double> lenient_number(const Scalar& v) {
    switch (v.kind) {
        case Kind::Unsigned:
            return static_cast<double>(v.unsigned_value);
        case Kind::Signed:
            return static_cast<double>(v.signed_value);
        case Kind::Float:
            return v.float_value;
        case Kind::Bool:
            return v.boolean ? 1.0 : 0.0;
        case Kind::String:
            return parse_float_text(trim_white_space(v.text));
        default:
            return std::nullopt;
    }
}

std::optional<bool> lenient_truth(const Scalar& v) {
    switch (v.kind) {
        case Kind::Bool:
            return v.boolean;
        case Kind::Unsigned:
            return v.unsigned_value != 0;
        case Kind::Signed:
            return v.signed_value != 0;
        case Kind::Float:
            // Any nonzero float reads as true, NaN included, since NaN != 0 holds.
            return v.float_value != 0;
        case Kind::String: {
            const std::string_view t = trim_white_space(v.text);
            // Texts are compared after trimming, and the two non-ASCII words are matched byte for
            // byte; any other text, such as "maybe", gives nothing.
            if (t == "1" || t == "是" || equals_ignoring_ascii_case(t, "true") ||
                equals_ignoring_ascii_case(t, "yes")) {
                return true;
            }
            if (t == "0" || t == "否" || equals_ignoring_ascii_case(t, "false") ||
                equals_ignoring_ascii_case(t, "no")) {
                return false;
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Rule for floats as counts: non-finite, zero and negative give 0; otherwise round half away
// from zero, saturating at the largest 64-bit value.
std::uint64_t count_from_float(double d) {
    if (!std::isfinite(d) || !(d > 0)) return 0;
    // Examples: 2.5 rounds to 3 and 0.4 to 0, and anything from 2^64 up saturates, because
    // converting such a double to uint64 would be undefined.
    const double r = std::round(d);
    if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(r);
}

std::optional<std::uint64_t> lenient_count(const Scalar& v) {
    switch (v.kind) {
        case Kind::Bool:
            return v.boolean ? 1 : 0;
        case Kind::Unsigned:
            return v.unsigned_value;
        case Kind::Signed:
            // A Signed scalar gives 0 whatever its value.
            return 0;
        case Kind::Float:
            return count_from_float(v.float_value);
        case Kind::String: {
            std::string_view t = trim_white_space(v.text);
            if (t == "+" || t == "-") return std::nullopt;
            std::string_view digits = t;
            // from_chars for unsigned types takes no plus sign, so it is removed here; "-5" still
            // fails and reaches the float path, which gives 0.
            if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
            if (!digits.empty()) {
                std::uint64_t n;
                // The exact integer parse comes first so that large values keep every digit, e.g.
                // "9007199254740993" stays exact instead of rounding through a double.
                auto res = std::from_chars(digits.data(), digits.data() + digits.size(), n);
                if (res.ec == std::errc() && res.ptr == digits.data() + digits.size()) return n;
            }
            // Fractional or overflowing text falls back to the float rule: "7.6" gives 8 and
            // "18446744073709551616" saturates to the largest value.
            if (auto d = parse_float_text(t)) return count_from_float(*d);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// ---- Field readers by kind -----------------------------------------------------------------

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

template <class R>
void read_record(Lexer& lx, R& record);

void read_field(Lexer& lx, std::string& out) {
    Scalar v;
    lx.read_any_value(v);
    bool has;
    lenient_text(v, out, has);
    // Any scalar that lenient_text cannot render leaves the text empty.
    if (!has) out.clear();
}

void read_field(Lexer& lx, std::optional<std::string>& out) {
    Scalar v;
    lx.read_any_value(v);
    // The optional is engaged first so lenient_text can write into it; a value with no text form
    // then resets it to absent.
    if (!out) out.emplace();
    bool has;
    lenient_text(v, *out, has);
    if (!has) out.reset();
}

void read_field(Lexer& lx, double& out) {
    Scalar v;
    lx.read_any_value(v);
    // "nan" and "inf" texts read as the default: the writer could only write them as null,
    // which is no number, and the report would change on its next read.
    const std::optional<double> n = lenient_number(v);
    out = n && std::isfinite(*n) ? *n : 0.0;
}

void read_field(Lexer& lx, std::optional<double>& out) {
    Scalar v;
    lx.read_any_value(v);
    // Unlike the plain number field above, NaN and infinities parsed from texts are kept here.
    out = lenient_number(v);
}

void read_field(Lexer& lx, std::uint64_t& out) {
    Scalar v;
    lx.read_any_value(v);
    // Values that cannot be read as a count give 0.
    out = lenient_count(v).value_or(0);
}

void read_field(Lexer& lx, bool& out) {
    Scalar v;
    lx.read_any_value(v);
    // Values that lenient_truth cannot map read as false.
    out = lenient_truth(v).value_or(false);
}

void read_field(Lexer& lx, std::optional<bool>& out) {
    Scalar v;
    lx.read_any_value(v);
    out = lenient_truth(v);
}

// A list field: null gives an empty list; otherwise each element goes to `element`.
template <class ReadElement>
void read_list_or_null(Lexer& lx, ReadElement&& element) {
    const int c = lx.peek_ws();
    // Only the first character is checked here, and read_ident("null") then consumes the literal;
    // anything other than null or '[' fails as a type error.
    if (c == 'n') {
        lx.read_ident("null");
        return;
    }
    if (c != '[') lx.fail_invalid_type("a sequence");
    lx.enter();
    lx.advance();
    bool first = true;
    while (lx.next_element(first)) element();
    lx.leave();
}

void text_list_or_empty(Lexer& lx, std::vector<std::string>& out) {
    // The list is cleared first because a null list returns without touching out, and the result
    // must then be empty.
    out.clear();
    read_list_or_null(lx, [&] {
        // Elements must be JSON strings; unlike scalar fields, numbers are not converted here.
        if (lx.peek_ws() != '"') lx.fail_invalid_type("a string");
        out.emplace_back(lx.read_string());
    });
}

template <class R>
std::string expecting_struct() {
    return "struct " + std::string(RecordInfo<R>::name);
}

// A record where one is required: an object or an array, nothing else (null included).
template <class R>
void read_required_record(Lexer& lx, R& out) {
    const int c = lx.peek_ws();
    // null is refused here; callers that allow null test for it before calling.
    if (c != '{' && c != '[') lx.fail_invalid_type(expecting_struct<R>());
    read_record(lx, out);
}

// A record-valued field: null gives the default record.
template <class R>
void section_or_default(Lexer& lx, R& out) {
    if (lx.peek_ws() == 'n') {
        lx.read_ident("null");
        out = R{};
        return;
    }
    read_required_record(lx, out);
}

// `node`, `python` and `git`: null gives absent.
void read_optional_tool(Lexer& lx, std::optional<ToolInfo>& out) {
    if (lx.peek_ws() == 'n') {
        lx.read_ident("null");
        out.reset();
        return;
    }
    // The optional is engaged with a default ToolInfo first, so keys missing from the input keep
    // their defaults.
    out.emplace();
    read_required_record(lx, *out);
}

// A list of records: null gives an empty list; each element must be an object or an array.
template <class R>
void read_record_list(Lexer& lx, std::vector<R>& out) {
    out.clear();
    // Each element is appended default-built and then filled in place.
    read_list_or_null(lx, [&] { read_required_record(lx, out.emplace_back()); });
}

void read_field(Lexer& lx, std::vector<std::string>& out) {
    text_list_or_empty(lx, out);
}
void read_field(Lexer& lx, std::optional<ToolInfo>& out) {
    read_optional_tool(lx, out);
}

template <class R>
requires is_record<R>
void read_field(Lexer& lx, R& out) {
    section_or_default(lx, out);
}

template <class R>
requires is_record<R>
void read_field(Lexer& lx, std::vector<R>& out) {
    read_record_list(lx, out);
}

// ---- Records -------------------------------------------------------------------------------

template <class R, std::size_t I>
void read_member(Lexer& lx, R& record) {
    constexpr auto f = std::get<I>(RecordInfo<R>::fields);
    // f.member is a pointer to member, so overload resolution on its type picks the converter at
    // compile time.
    read_field(lx, record.*(f.member));
}

template <class R>
struct RecordReader {
    static constexpr std::size_t N = field_count<R>;
    // Bit i of the seen mask in read_object_members marks field i, so a record with more than 32
    // fields does not build.
    static_assert(N <= 32, "seen-field mask holds 32 fields");
    using Fn = void (*)(Lexer&, R&);

    static constexpr std::array<std::string_view, N> keys =
        []<std::size_t... I>(std::index_sequence<I...>) {
        // keys[i] and readers[i] both come from field i of RecordInfo<R>::fields, so one index
        // serves both lookup and dispatch.
        return std::array<std::string_view, N>{std::get<I>(RecordInfo<R>::fields).key...};
    }
    (std::make_index_sequence<N>{});

    static constexpr std::array<Fn, N> readers = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Fn, N>{&read_member<R, I>...};
    }
    (std::make_index_sequence<N>{});

    // Keys usually come in declaration order: try the one after the last match first.
    static int find(std::string_view key, std::size_t hint) {
        // Example: after field 3 matched, hint is 4. If the next key is field 4, one comparison
        // suffices; otherwise a linear scan runs, and -1 means the key is unknown.
        if (hint < N && keys[hint] == key) return static_cast<int>(hint);
        for (std::size_t i = 0; i < N; ++i) {
            if (keys[i] == key) return static_cast<int>(i);
        }
        return -1;
    }
};

template <class R>
void read_object_members(Lexer& lx, R& record) {
    using Table = RecordReader<R>;
    std::uint32_t seen = 0;
    std::size_t hint = 0;
    bool first = true;
    while (lx.next_key(first)) {
        const std::string_view key = lx.read_string();
        const int index = Table::find(key, hint);
        if (index < 0) {
            lx.expect_colon();
            // An unknown key is skipped together with its value, whatever the value's shape.
            lx.skip_value(false);
            continue;
        }
        const std::uint32_t bit = std::uint32_t{1} << index;
        // A key seen twice fails the whole read instead of letting the later value win.
        if (seen & bit) lx.fail(lx.pos() - 1, "duplicate field `" + std::string(key) + "`");
        seen |= bit;
        // The next lookup starts at the following field in table order.
        hint = static_cast<std::size_t>(index) + 1;
        lx.expect_colon();
        Table::readers[static_cast<std::size_t>(index)](lx, record);
    }
    // Keys that did not appear keep the defaults the record was created with.
}

template <class R>
void read_positional_fields(Lexer& lx, R& record) {
    using Table = RecordReader<R>;
    bool first = true;
    // Array elements fill fields in table order, the same order the record writer uses for object
    // keys.
    for (std::size_t i = 0; i < Table::N; ++i) {
        if (!lx.next_element(first)) return;  // an early end leaves the rest at their defaults
        Table::readers[i](lx, record);
    }
    // This is reached only after all N fields were read; any further elements are left to
    // end_fixed_array.
    lx.end_fixed_array();
}

// At '{' or '[': reads the record in object or array form; `record` starts at its defaults.
template <class R>
void read_record(Lexer& lx, R& record) {
    // The bracket is peeked before advance consumes it, and it decides between object and array
    // form.
    const int c = lx.peek_ws();
    lx.enter();
    lx.advance();
    if (c == '{') {
        read_object_members(lx, record);
    } else {
        read_positional_fields(lx, record);
    }
    lx.leave();
}

// The top level: an object or an array; null has no default here.
ScanResult read_scan_result(Lexer& lx) {
    // The report is default-built, so sections absent from the input keep their defaults.
    ScanResult report;
    read_required_record(lx, report);
    return report;
}

}  // namespace

Outcome<ScanResult> read_report(std::string_view text) {
    Lexer lx(text);
    try {
        ScanResult report = read_scan_result(lx);
        // Anything the lexer finds after the report other than its end marker fails the read as
        // trailing characters.
        if (lx.peek_ws() != Lexer::kEnd) lx.fail_here("trailing characters");
        return Outcome<ScanResult>::ok(std::move(report));
    } catch (const detail::SyntaxError& e) {
        // The partly filled report is dropped; only the described error is returned.
        return Outcome<ScanResult>::fail(lx.describe(e));
    }
}

}  // namespace velmar::report
