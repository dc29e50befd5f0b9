/*
 * Implements the byte-level JSON reader: a cursor over a fixed text that throws SyntaxError at the
 * faulty byte, which describe turns into a line and column. Strings go through one scanner in two
 * modes: one decodes escapes into a scratch buffer and checks UTF-8 and surrogates, and the other
 * only checks syntax. Numbers are read into a Scalar by an exact 64-bit integer path or a
 * correctly rounded float path. skip_value walks nested containers without recursion on a bracket
 * stack, while next_member and its wrappers let a recursive caller build containers; both share
 * the depth_ allowance through enter and leave.
 */
#include "report/lexer.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "report/json.hpp"

namespace velmar::report::detail {

namespace {

// 0: an ordinary string byte; 1: quote, backslash or control character; 2: start of a
// multi-byte UTF-8 sequence (checked when the string is built).
constexpr auto make_string_classes() {
    // Class 2 bytes stop the scan only in build mode; when skipping they pass unchecked.
    struct Table {
        unsigned char c[256];
    } t{};
    for (int i = 0; i < 0x20; ++i) t.c[i] = 1;
    t.c['"'] = 1;
    t.c['\\'] = 1;
    for (int i = 0x80; i < 0x100; ++i) t.c[i] = 2;
    return t;
}
constexpr auto kStringClass = make_string_classes();

// -1 marks a byte that is no hex digit.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

const char* const kControlMessage =
    "control character (\\u0000-\\u001F) found while parsing a string";

// How the invalid-type message quotes a string: escapes for quotes, backslashes and controls
// (C0, DEL and the C1 controls U+0080..U+009F, which arrive as the two bytes C2 80..C2 9F).
std::string quote_for_message(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto next = static_cast<unsigned char>(s[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out += "\\u{";
                out += hex[next >> 4];
                out += hex[next & 15];
                out += '}';
                ++i;
                continue;
            }
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 0x10) out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace

bool decimal_to_double(std::string_view literal, double& out) {
    const char* first = literal.data();
    const char* last = first + literal.size();
    // For a literal from read_number, which has no '+' sign and already follows the number
    // grammar, a failure here means the value lies outside the double range.
    auto res = std::from_chars(first, last, out, std::chars_format::general);
    if (res.ec == std::errc()) return true;
    // Out of range: decide between overflow and underflow from the decimal exponent of the
    // first significant digit.
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    // magnitude ends as the decimal exponent of the first nonzero digit, taken before the written
    // exponent: for 123.4 it is 3 - 1 - 0 = 2, and for 0.0045 the first nonzero fraction digit is
    // the third, giving -3.
    long long int_digits = 0, fraction_digits = 0;
    long long first_int = -1, first_fraction = -1;
    bool in_fraction = false;
    for (; p < last && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            in_fraction = true;
        } else if (!in_fraction) {
            if (*p != '0' && first_int < 0) first_int = int_digits;
            ++int_digits;
        } else {
            ++fraction_digits;
            if (*p != '0' && first_fraction < 0) first_fraction = fraction_digits;
        }
    }
    long long magnitude;
    if (first_int >= 0) {
        magnitude = int_digits - 1 - first_int;
    } else if (first_fraction >= 0) {
        magnitude = -first_fraction;
    } else {
        // A mantissa of only zeros is zero whatever its exponent, and it keeps its sign.
        out = negative ? -0.0 : 0.0;
        return true;
    }
    long long exponent = 0;
    bool exponent_negative = false;
    if (p < last) {
        ++p;
        if (p < last && (*p == '-' || *p == '+')) exponent_negative = *p++ == '-';
        for (; p < last; ++p) {
            // Capping the accumulation keeps huge exponents from overflowing long long; an
            // exponent this large decides the case either way.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (*p - '0');
        }
    }
    magnitude += exponent_negative ? -exponent : exponent;
    // A first digit at 10^0 or above means the value is at least 1, so an out-of-range result can
    // only be an overflow; below that it underflowed and becomes a signed zero. Example: 1e400
    // gives 0 + 400 and returns false, while 1e-400 gives -400 and yields 0.0.
    if (magnitude >= 0) return false;
    out = negative ? -0.0 : 0.0;
    return true;
}

void Lexer::fail(const char* at, std::string message) const {
    throw SyntaxError{std::move(message), at};
}

std::string Lexer::describe(const SyntaxError& error) const {
    const char* at = error.at;
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q) {
        if (*q == '\n') {
            ++line;
            line_start = q + 1;
        }
    }
    // The column counts the faulty byte itself; at the end of the text there is none.
    const std::size_t column = static_cast<std::size_t>(at - line_start) + (at < end_ ? 1 : 0);
    return error.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The caller has already matched the first letter with peek_ws, so that letter is skipped
// unchecked. Example: `nul` at the end of the text fails with EOF, and `nulx` fails at the x.
void Lexer::read_ident(const char* word) {
    ++p_;
    for (const char* w = word + 1; *w; ++w) {
        if (p_ == end_) fail_eof("EOF while parsing a value");
        if (*p_ != *w) fail_here("expected ident");
        ++p_;
    }
}

// Each digit shifts the earlier ones by 4 bits, so 00e9 gives 0xE9.
unsigned Lexer::read_hex4() {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        if (p_ == end_) fail_eof("EOF while parsing a string");
        const int h = hex_value(*p_);
        if (h < 0) fail_here("unexpected end of hex escape");
        value = value * 16 + static_cast<unsigned>(h);
        ++p_;
    }
    return value;
}

// Standard UTF-8 encoding into scratch_, so U+00E9 becomes C3 A9. The build path of scan_string
// rejects lone surrogates, and a combined pair is at most 0x10FFFF, so the four-byte branch gets
// no more than 21 bits.
void Lexer::append_code_point(std::uint32_t cp) {
    if (cp < 0x80) {
        scratch_ += static_cast<char>(cp);
    } else if (cp < 0x800) {
        scratch_ += static_cast<char>(0xC0 | (cp >> 6));
        scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        scratch_ += static_cast<char>(0xE0 | (cp >> 12));
        scratch_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        scratch_ += static_cast<char>(0xF0 | (cp >> 18));
        scratch_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        scratch_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        scratch_ += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <bool Build>
void Lexer::scan_string() {
    ++p_;  // the opening quote
    // run marks the first byte not yet copied; until an escape is met, the result is a view into
    // the input and nothing is copied.
    const char* run = p_;
    bool copied = false;
    if constexpr (Build) scratch_.clear();
    for (;;) {
        unsigned char cls = 0;
        while (p_ < end_) {
            cls = kStringClass.c[static_cast<unsigned char>(*p_)];
            // Fast path over ordinary bytes. It stops at a quote, a backslash or a control byte,
            // and in build mode also at a byte of 0x80 or above.
            if (cls == 1 || (Build && cls == 2)) break;
            ++p_;
        }
        if (p_ == end_) fail_eof("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if constexpr (Build) {
                // After an escape the decoded text lives in scratch_, which the next built string
                // clears, so the returned view lasts only until then.
                if (copied) {
                    scratch_.append(run, p_);
                    last_string_ = scratch_;
                } else {
                    last_string_ = std::string_view(run, static_cast<std::size_t>(p_ - run));
                }
            }
            ++p_;
            return;
        }
        if (c == '\\') {
            if constexpr (Build) {
                scratch_.append(run, p_);
                copied = true;
            }
            ++p_;
            if (p_ == end_) fail_eof("EOF while parsing a string");
            char decoded;
            switch (*p_) {
                case '"':
                    decoded = '"';
                    break;
                case '\\':
                    decoded = '\\';
                    break;
                case '/':
                    decoded = '/';
                    break;
                case 'b':
                    decoded = '\b';
                    break;
                case 'f':
                    decoded = '\f';
                    break;
                case 'n':
                    decoded = '\n';
                    break;
                case 'r':
                    decoded = '\r';
                    break;
                case 't':
                    decoded = '\t';
                    break;
                case 'u': {
                    ++p_;
                    std::uint32_t cp = read_hex4();
                    if constexpr (Build) {
                        // Surrogate checks apply only in build mode; skipping reads the four hex
                        // digits and nothing more. A trailing surrogate with no leading one fails
                        // at its last hex digit.
                        if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail(p_ - 1, "invalid unicode code point");
                        }
                        if (cp >= 0xD800 && cp <= 0xDBFF) {
                            if (p_ == end_) fail_eof("EOF while parsing a string");
                            if (p_[0] != '\\') fail_here("lone leading surrogate in hex escape");
                            if (p_ + 1 == end_) fail_eof("EOF while parsing a string");
                            if (p_[1] != 'u') fail(p_ + 1, "lone leading surrogate in hex escape");
                            p_ += 2;
                            const std::uint32_t low = read_hex4();
                            if (low < 0xDC00 || low > 0xDFFF) {
                                fail(p_ - 1, "lone leading surrogate in hex escape");
                            }
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        }
                        append_code_point(cp);
                    }
                    run = p_;
                    continue;
                }
                default:
                    // fail_here never returns, so `decoded` is always set whenever the switch is
                    // left by break.
                    fail_here("invalid escape");
            }
            if constexpr (Build) scratch_ += decoded;
            ++p_;
            run = p_;
            continue;
        }
        // In skip mode a stop that is neither quote nor backslash is always a control byte; in
        // build mode bytes of 0x80 and above go on to the UTF-8 check below.
        if (c < 0x20) fail_here(kControlMessage);
        // A multi-byte UTF-8 sequence: only well-formed scalar values are taken.
        if constexpr (Build) {
            // Bounds on the first continuation byte exclude overlong forms (E0, F0), surrogates
            // (ED) and values above U+10FFFF (F4); later continuation bytes take 80..BF. Leads C0,
            // C1, F5..FF and stray continuation bytes fail at once.
            int extra;
            unsigned char lo = 0x80, hi = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                extra = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                extra = 2;
                if (c == 0xE0) lo = 0xA0;
                if (c == 0xED) hi = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                extra = 3;
                if (c == 0xF0) lo = 0x90;
                if (c == 0xF4) hi = 0x8F;
            } else {
                fail_here("invalid unicode code point");
            }
            ++p_;
            for (int i = 0; i < extra; ++i) {
                if (p_ == end_) fail_eof("EOF while parsing a string");
                const auto b = static_cast<unsigned char>(*p_);
                if (b < lo || b > hi) fail_here("invalid unicode code point");
                lo = 0x80;
                hi = 0xBF;
                ++p_;
            }
        }
    }
}

std::string_view Lexer::read_string() {
    scan_string<true>();
    return last_string_;
}

void Lexer::skip_string() {
    scan_string<false>();
}

// A key inside a built value is decoded like any of its strings; elsewhere only skipped.
void Lexer::read_key(bool counted) {
    if (counted) {
        scan_string<true>();
    } else {
        scan_string<false>();
    }
}

void Lexer::read_number(Scalar& out) {
    // start keeps the minus sign, so the float path sees the whole literal.
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    if (p_ == end_) fail_eof("invalid number");
    std::uint64_t value = 0;
    bool overflow = false;
    bool integral = true;
    if (*p_ == '0') {
        ++p_;
        // A leading zero may not be followed by more digits, so 01 fails at the 1.
        if (p_ < end_ && is_digit(*p_)) fail_here("invalid number");
    } else if (is_digit(*p_)) {
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        while (p_ < end_ && is_digit(*p_)) {
            const auto d = static_cast<std::uint64_t>(*p_ - '0');
            // Tests value * 10 + d against 2^64 - 1 without overflowing: with value
            // 1844674407370955161, digit 5 still fits (18446744073709551615) and digit 6 sets
            // overflow. Once overflow is set, the literal goes to the float path.
            if (value > (kMax - d) / 10) {
                overflow = true;
            } else {
                value = value * 10 + d;
            }
            ++p_;
        }
    } else {
        fail_here("invalid number");
    }
    if (p_ < end_ && *p_ == '.') {
        integral = false;
        ++p_;
        if (p_ == end_) fail_eof("EOF while parsing a value");
        if (!is_digit(*p_)) fail_here("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        integral = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_) fail_eof("EOF while parsing a value");
        if (!is_digit(*p_)) fail_here("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    // A plain integer keeps its exact value: non-negative ones as Unsigned, negative ones down to
    // -2^63 as Signed. 2^63 maps straight to INT64_MIN because its negation does not fit int64. A
    // minus zero and everything else take the float path, so -0 becomes Float -0.0.
    if (integral && !overflow) {
        if (!negative) {
            out.kind = Scalar::Kind::Unsigned;
            out.unsigned_value = value;
            return;
        }
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (value != 0 && value <= kMinMagnitude) {
            out.kind = Scalar::Kind::Signed;
            out.signed_value = value == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                      : -static_cast<std::int64_t>(value);
            return;
        }
    }
    double d;
    if (!decimal_to_double(std::string_view(start, static_cast<std::size_t>(p_ - start)), d)) {
        // The error points at the literal's last byte.
        fail(p_ - 1, "number out of range");
    }
    out.kind = Scalar::Kind::Float;
    out.float_value = d;
}

// Same grammar and error texts as read_number, but no value is computed; skip_value uses it when
// not counted.
void Lexer::skip_number() {
    if (*p_ == '-') ++p_;
    if (p_ == end_) fail_eof("invalid number");
    if (*p_ == '0') {
        ++p_;
        if (p_ < end_ && is_digit(*p_)) fail_here("invalid number");
    } else if (is_digit(*p_)) {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        fail_here("invalid number");
    }
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_) fail_eof("EOF while parsing a value");
        if (!is_digit(*p_)) fail_here("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ == end_) fail_eof("EOF while parsing a value");
        if (!is_digit(*p_)) fail_here("invalid number");
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
}

void Lexer::read_any_value(Scalar& out) {
    const int c = peek_ws();
    switch (c) {
        case kEnd:
            // fail_eof never returns, so this case does not fall through.
            fail_eof("EOF while parsing a value");
        case 'n':
            read_ident("null");
            out.kind = Scalar::Kind::Null;
            return;
        case 't':
            read_ident("true");
            out.kind = Scalar::Kind::Bool;
            out.boolean = true;
            return;
        case 'f':
            read_ident("false");
            out.kind = Scalar::Kind::Bool;
            out.boolean = false;
            return;
        case '"':
            out.text = read_string();
            out.kind = Scalar::Kind::String;
            return;
        case '[':
            // A container is checked whole, with nesting allowance, number range and string
            // checks, and only its kind is kept.
            skip_value(true);
            out.kind = Scalar::Kind::Array;
            return;
        case '{':
            skip_value(true);
            out.kind = Scalar::Kind::Object;
            return;
        default:
            if (c == '-' || is_digit(static_cast<char>(c))) {
                read_number(out);
                return;
            }
            fail_here("expected value");
    }
}

void Lexer::skip_value(bool counted) {
    // stack_ holds the brackets this call opened above `base`, so the walk ends once the value
    // that began here is complete. Example: for [[]] the outer bracket is pushed, the inner one
    // opens and closes at once, and the closing loop then pops the outer one and returns.
    const std::size_t base = stack_.size();
    for (;;) {
        // A value starts here.
        const int c = peek_ws();
        switch (c) {
            case kEnd:
                fail_eof("EOF while parsing a value");
            case 'n':
                read_ident("null");
                break;
            case 't':
                read_ident("true");
                break;
            case 'f':
                read_ident("false");
                break;
            case '"':
                // A value that is built (counted) gets the full checks of a built string.
                if (counted) {
                    read_string();
                } else {
                    skip_string();
                }
                break;
            case '[':
            case '{': {
                // enter() runs before the bracket is consumed, so a bracket nested too deep is
                // reported at itself; an empty container gives its unit back at once and is never
                // pushed.
                if (counted) enter();
                ++p_;
                const int close = c == '[' ? ']' : '}';
                const int n = peek_ws();
                if (n == close) {
                    ++p_;
                    if (counted) leave();
                    break;
                }
                stack_.push_back(static_cast<char>(c));
                if (c == '[') {
                    if (n == kEnd) fail_eof("EOF while parsing a list");
                    // The next pass reads the array's first element; for an object the first key
                    // and its colon are read here first.
                    continue;
                }
                if (n == kEnd) fail_eof("EOF while parsing an object");
                if (n != '"') fail_here("key must be a string");
                read_key(counted);
                expect_colon();
                continue;
            }
            default:
                if (c == '-' || is_digit(static_cast<char>(c))) {
                    if (counted) {
                        Scalar number;
                        read_number(number);
                    } else {
                        skip_number();
                    }
                    break;
                }
                fail_here("expected value");
        }
        // After a complete value: close what ends here, or step to the next value.
        for (;;) {
            // Closing can cascade: each matching bracket is popped and the loop looks again, so
            // ]]] ends three levels in one pass.
            if (stack_.size() == base) return;
            const char open = stack_.back();
            const int close = open == '[' ? ']' : '}';
            const int n = peek_ws();
            if (n == close) {
                ++p_;
                stack_.pop_back();
                if (counted) leave();
                continue;
            }
            // After a comma another element must follow; in an object its key and colon are
            // consumed here, which leaves the outer loop at the member's value.
            if (n == ',') {
                ++p_;
                const int m = peek_ws();
                if (m == close) fail_here("trailing comma");
                if (m == kEnd) fail_eof("EOF while parsing a value");
                if (open == '{') {
                    if (m != '"') fail_here("key must be a string");
                    read_key(counted);
                    expect_colon();
                }
                break;
            }
            if (n == kEnd) {
                fail_eof(open == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            }
            fail_here(open == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

bool Lexer::next_member(bool& first, char close, const char* eof_message,
                        const char* separator_message) {
    // `first` is the caller's own flag, cleared here after the first member, so a comma is
    // required from the second member on. Example: [1,] fails with trailing comma at the ], and [1
    // 2] fails with the separator message at the 2.
    int c = peek_ws();
    if (c == close) {
        ++p_;
        return false;
    }
    if (!first) {
        if (c == kEnd) fail_eof(eof_message);
        if (c != ',') fail_here(separator_message);
        ++p_;
        c = peek_ws();
        if (c == close) fail_here("trailing comma");
        if (c == kEnd) fail_eof("EOF while parsing a value");
    } else if (c == kEnd) {
        fail_eof(eof_message);
    }
    first = false;
    return true;
}

bool Lexer::next_element(bool& first) {
    return next_member(first, ']', "EOF while parsing a list", "expected `,` or `]`");
}

bool Lexer::next_key(bool& first) {
    if (!next_member(first, '}', "EOF while parsing an object", "expected `,` or `}`")) return false;
    // Leaves the cursor on the key's opening quote, ready for read_string.
    if (peek_ws() != '"') fail_here("key must be a string");
    return true;
}

void Lexer::expect_colon() {
    const int c = peek_ws();
    if (c == ':') {
        ++p_;
        return;
    }
    if (c == kEnd) fail_eof("EOF while parsing an object");
    fail_here("expected `:`");
}

void Lexer::end_fixed_array() {
    const int c = peek_ws();
    if (c == ']') {
        ++p_;
        return;
    }
    // A comma here means more elements than the array may hold: if ] follows it is a trailing
    // comma, otherwise the error is trailing characters at the extra element.
    if (c == ',') {
        ++p_;
        if (peek_ws() == ']') fail_here("trailing comma");
        fail_here("trailing characters");
    }
    if (c == kEnd) fail_eof("EOF while parsing a list");
    fail_here("expected `,` or `]`");
}

std::string Lexer::describe_unexpected() {
    // Scalars are consumed, so the cursor ends just past them; a bracket is named but left in
    // place. A string is read in build mode, so its full checks apply even here.
    const int c = peek_ws();
    switch (c) {
        case kEnd:
            fail_eof("EOF while parsing a value");
        case 'n':
            read_ident("null");
            return "null";
        case 't':
            read_ident("true");
            return "boolean `true`";
        case 'f':
            read_ident("false");
            return "boolean `false`";
        case '"':
            return "string " + quote_for_message(read_string());
        case '[':
            return "sequence";
        case '{':
            return "map";
        default:
            break;
    }
    if (c != '-' && !is_digit(static_cast<char>(c))) fail_here("expected value");
    Scalar n;
    read_number(n);
    switch (n.kind) {
        case Scalar::Kind::Unsigned:
            return "integer `" + std::to_string(n.unsigned_value) + "`";
        case Scalar::Kind::Signed:
            return "integer `" + std::to_string(n.signed_value) + "`";
        default:
            // The Float kind covers fractions, exponents, minus zero and integers beyond 64 bits,
            // written in the number text form.
            return "floating point `" + format_number(n.float_value) + "`";
    }
}

void Lexer::fail_invalid_type(std::string_view expected) {
    // peek_ws first moves past white space so that start is the value's first byte. Example:
    // finding 12 gives "invalid type: integer `12`, expected ..." at the 2.
    peek_ws();
    const char* start = p_;
    std::string found = describe_unexpected();
    // A bracket is not consumed: the fault is at the bracket; otherwise at the value's last byte.
    const char* at = p_ == start ? p_ : p_ - 1;
    fail(at, "invalid type: " + found + ", expected " + std::string(expected));
}

}  // namespace velmar::report::detail
