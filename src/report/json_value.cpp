/*
 * Implements the generic JSON value's lookups, the string-argument check for calls, compact
 * writing and parse_json. Parsing is a recursive descent over the shared lexer: containers are
 * built here with the lexer's separator and nesting steps, and scalars come from its
 * read_any_value. Any SyntaxError thrown on the way is caught once in parse_json and turned into a
 * failed Outcome that carries the line and column.
 */
#include "report/json.hpp"

#include "report/lexer.hpp"

namespace velmar::report {

// Linear scan in stored order, so if an object holds a key twice the first member wins; parse_json
// never produces such objects.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    for (const auto& [k, v] : as_object()) {
        if (k == key) return &v;
    }
    return nullptr;
}

const std::string* JsonValue::find_string(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->is_string() ? &v->as_string() : nullptr;
}

std::string invalid_argument_message(std::string_view call, std::string_view key) {
    return "命令参数无效：" + std::string(call) + " 的参数 " + std::string(key) + " 缺失或不是字符串";
}

// The returned pointer refers into `args`, so it is valid only while `args` lives unchanged.
// Example: a key holding 5 still fails with required false, since only absent or null may pass.
TextArgument text_argument(const JsonValue& args, std::string_view call, std::string_view key,
                           bool required) {
    const JsonValue* v = args.find(key);
    if (v && v->is_string()) return {&v->as_string(), std::nullopt};
    if ((!v || v->is_null()) && !required) return {};
    return {nullptr, invalid_argument_message(call, key)};
}

// Recursive, with no white space; object members keep their stored order. The last branch covers
// Object, the only kind left.
void append_json(std::string& out, const JsonValue& value) {
    if (value.is_null()) {
        out += "null";
    } else if (value.is_bool()) {
        out += value.as_bool() ? "true" : "false";
    } else if (value.is_number()) {
        append_number(out, value.as_number());
    } else if (value.is_string()) {
        append_json_string(out, value.as_string());
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& v : value.as_array()) {
            if (!first) out += ',';
            first = false;
            append_json(out, v);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : value.as_object()) {
            if (!first) out += ',';
            first = false;
            append_json_string(out, k);
            out += ':';
            append_json(out, v);
        }
        out += '}';
    }
}

std::string write_json(const JsonValue& value) {
    std::string out;
    append_json(out, value);
    return out;
}

namespace {

using detail::Lexer;
using detail::Scalar;

// Each bracket takes one unit of the lexer's nesting allowance before it is consumed, so a
// recursion-limit error points at that bracket; leave() gives the unit back once the container has
// closed.
JsonValue parse_value(Lexer& lx) {
    const int c = lx.peek_ws();
    if (c == '[') {
        lx.enter();
        lx.advance();
        JsonValue::Array items;
        bool first = true;
        while (lx.next_element(first)) items.push_back(parse_value(lx));
        lx.leave();
        return JsonValue(std::move(items));
    }
    if (c == '{') {
        lx.enter();
        lx.advance();
        JsonValue::Object members;
        bool first = true;
        while (lx.next_key(first)) {
            std::string key(lx.read_string());
            // Each key is compared with every key read so far; the error points at the key's
            // closing quote, which the read has just passed.
            for (const auto& m : members) {
                if (m.first == key) lx.fail(lx.pos() - 1, "duplicate field `" + key + "`");
            }
            lx.expect_colon();
            JsonValue value = parse_value(lx);
            members.emplace_back(std::move(key), std::move(value));
        }
        lx.leave();
        return JsonValue(std::move(members));
    }
    Scalar v;
    lx.read_any_value(v);
    // Integers of either sign are held as the nearest double from here on. Array and Object never
    // arrive, because brackets are handled above; the remaining kind is String, copied because the
    // lexer's view lasts only until its next string.
    switch (v.kind) {
        case Scalar::Kind::Null:
            return JsonValue();
        case Scalar::Kind::Bool:
            return JsonValue(v.boolean);
        case Scalar::Kind::Unsigned:
            return JsonValue(static_cast<double>(v.unsigned_value));
        case Scalar::Kind::Signed:
            return JsonValue(static_cast<double>(v.signed_value));
        case Scalar::Kind::Float:
            return JsonValue(v.float_value);
        default:
            return JsonValue(std::string(v.text));
    }
}

}  // namespace

Outcome<JsonValue> parse_json(std::string_view text) {
    Lexer lx(text);
    try {
        JsonValue value = parse_value(lx);
        // After the value only white space may remain; anything else fails at its first byte.
        if (lx.peek_ws() != Lexer::kEnd) lx.fail_here("trailing characters");
        return Outcome<JsonValue>::ok(std::move(value));
    } catch (const detail::SyntaxError& e) {
        return Outcome<JsonValue>::fail(lx.describe(e));
    }
}

}  // namespace velmar::report
