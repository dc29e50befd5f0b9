#pragma once
// The JSON syntax layer shared by the report reader and parse_json: tokens, strings with their
// escapes, numbers, white space, nesting allowance and error positions. Internal to the library.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::report::detail {

// Thrown inside a read, caught at its entry point and turned into "message at line L column C".
struct SyntaxError {
    std::string message;
    const char* at;  // the byte at which the fault was found; the end of the text for EOF
};

// One scalar value as read for a field's converter. Arrays and objects are checked and skipped,
// only their kind is kept.
struct Scalar {
    enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint64_t unsigned_value = 0;
    std::int64_t signed_value = 0;
    double float_value = 0;
    std::string_view text;  // valid until the lexer reads the next string
};

class Lexer {
  public:
    explicit Lexer(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    static constexpr int kEnd = -1;

    // Skips space, tab, line feed and carriage return; answers the next byte or kEnd.
    int peek_ws() {
        while (p_ < end_) {
            const char c = *p_;
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
                return static_cast<unsigned char>(c);
            }
            ++p_;
        }
        return kEnd;
    }

    const char* pos() const { return p_; }
    const char* end() const { return end_; }
    void advance() { ++p_; }

    [[noreturn]] void fail(const char* at, std::string message) const;
    [[noreturn]] void fail_here(std::string message) const { fail(p_, std::move(message)); }
    [[noreturn]] void fail_eof(std::string message) const { fail(end_, std::move(message)); }
    // "message at line L column C" for an error of this text.
    std::string describe(const SyntaxError& error) const;

    // Nesting allowance: takes one unit for the bracket at the current position.
    void enter() {
        if (--depth_ == 0) fail_here("recursion limit exceeded");
    }
    void leave() { ++depth_; }

    // At 'n', 't' or 'f': consumes the word or fails ("expected ident", EOF while parsing a value).
    void read_ident(const char* word);
    // At '"': reads and decodes the string. The view stays valid until the next string is read.
    std::string_view read_string();
    // At '"': checks the string's syntax and skips it.
    void skip_string();
    // At '-' or a digit: reads a JSON number into `out` (Unsigned, Signed or Float).
    void read_number(Scalar& out);
    // Reads one complete value into a Scalar; arrays and objects take the nesting allowance.
    void read_any_value(Scalar& out);
    // Skips one complete value, iteratively. `counted`: the value of a field, held to the rules
    // of a built value (nesting allowance, number range, code points); otherwise the value of an
    // unknown key, checked for syntax only.
    void skip_value(bool counted);

    // After '[' (or a previous element): true when an element follows (white space skipped),
    // false when ']' closed the array (consumed).
    bool next_element(bool& first);
    // After '{' (or a previous member): true when a key follows (positioned at its '"'),
    // false when '}' closed the object (consumed).
    bool next_key(bool& first);
    // The common step of both: `close` ends the container, a ',' separates members.
    bool next_member(bool& first, char close, const char* eof_message,
                     const char* separator_message);
    void expect_colon();
    // After the last value that a fixed-length array may hold.
    void end_fixed_array();

    // For the invalid-type message: consumes the value at the current position (brackets are
    // left in place) and answers how it reads ("null", "boolean `true`", "sequence", ...).
    std::string describe_unexpected();
    [[noreturn]] void fail_invalid_type(std::string_view expected);

  private:
    void skip_number();
    void read_key(bool counted);
    template <bool Build>
    void scan_string();
    void append_code_point(std::uint32_t cp);
    unsigned read_hex4();

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 128;
    std::string scratch_;
    std::string_view last_string_;
    std::vector<char> stack_;
};

// Number of a JSON number's text as a float: correctly rounded; overflow reported to the caller.
bool decimal_to_double(std::string_view literal, double& out);  // false: beyond the float range

}  // namespace velmar::report::detail
