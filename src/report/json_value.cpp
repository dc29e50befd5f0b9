#include "report/json.hpp"

namespace velmar::report {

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

Outcome<JsonValue> parse_json(std::string_view) {
    return Outcome<JsonValue>::fail("not yet implemented at line 1 column 0");
}

}  // namespace velmar::report
