#pragma once
// JSON pieces shared by the report writer, the command replies and the bridge: the number text
// form, string escaping, and a small generic value for command arguments and bridge messages.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::report {

// Shortest round-trip digits; integral values keep ".0"; plain decimals for decimal exponents
// -5..15, otherwise d.ddde+X. Non-finite values are written as null.
void append_number(std::string& out, double value);
std::string format_number(double value);

// Appends `text` as a JSON string literal (quotes included) with the writer's escape table:
// \" \\ \b \t \n \f \r, other U+0000..U+001F as \u00xx, everything else as it is.
void append_json_string(std::string& out, std::string_view text);

class JsonValue {
  public:
    using Array = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;  // keeps key order

    JsonValue() = default;
    JsonValue(std::nullptr_t) {}
    JsonValue(bool b) : v_(b) {}
    // Any arithmetic value but bool is held as a 64-bit float.
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    JsonValue(T n) : v_(static_cast<double>(n)) {}
    JsonValue(const char* s) : v_(std::string(s)) {}
    JsonValue(std::string s) : v_(std::move(s)) {}
    JsonValue(std::string_view s) : v_(std::string(s)) {}
    JsonValue(Array a) : v_(std::move(a)) {}
    JsonValue(Object o) : v_(std::move(o)) {}

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(v_); }
    bool is_bool() const { return std::holds_alternative<bool>(v_); }
    bool is_number() const { return std::holds_alternative<double>(v_); }
    bool is_string() const { return std::holds_alternative<std::string>(v_); }
    bool is_array() const { return std::holds_alternative<Array>(v_); }
    bool is_object() const { return std::holds_alternative<Object>(v_); }

    // Accessors of the held kind; calling the wrong one throws std::bad_variant_access.
    bool as_bool() const { return std::get<bool>(v_); }
    double as_number() const { return std::get<double>(v_); }
    const std::string& as_string() const { return std::get<std::string>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    const Object& as_object() const { return std::get<Object>(v_); }
    Array& as_array() { return std::get<Array>(v_); }
    Object& as_object() { return std::get<Object>(v_); }

    // Member of an object by key; nullptr when this is no object or the key is missing.
    const JsonValue* find(std::string_view key) const;
    // The member's text when it is present and a string; nullptr otherwise.
    const std::string* find_string(std::string_view key) const;

    bool operator==(const JsonValue&) const = default;

  private:
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> v_{nullptr};
};

// A string argument of a call (a command or a plug-in operation) from its JSON object of
// arguments. Absent or null passes when it is not `required`; any other kind fails with the one
// invalid-argument message, which names the call and the key.
struct TextArgument {
    const std::string* value = nullptr;  // nullptr: absent (or null) and allowed to be
    std::optional<std::string> error;
};
TextArgument text_argument(const JsonValue& args, std::string_view call, std::string_view key,
                           bool required = true);
std::string invalid_argument_message(std::string_view call, std::string_view key);

// Strict RFC 8259 JSON on the report reader's lexer: the same error texts and positions
// (" at line L column C"), nesting limited to 127 open arrays and objects, and a key given twice
// in one object is refused ("duplicate field `k`") so no two readers of it can disagree.
Outcome<JsonValue> parse_json(std::string_view text);

// Compact JSON text of a value (numbers in the number text form, non-finite as null).
void append_json(std::string& out, const JsonValue& value);
std::string write_json(const JsonValue& value);

}  // namespace velmar::report
