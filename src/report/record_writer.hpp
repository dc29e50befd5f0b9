#pragma once
// Compact JSON of any record that has a field table (report/fields.hpp): every field in table
// order, absent values and non-finite numbers as null, no white space. The report writer and
// the command replies all write through it.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "report/fields.hpp"
#include "report/json.hpp"

namespace velmar::report {

namespace detail {

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class R>
void write_record(std::string& out, const R& record);

template <class T>
void write_value(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        append_json_string(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        append_number(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, res.ptr);
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            write_value(out, *value);
        } else {
            out += "null";
        }
    } else if constexpr (is_vector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            write_value(out, element);
        }
        out += ']';
    } else {
        static_assert(is_record<T>, "every member kind needs a written form");
        write_record(out, value);
    }
}

template <class R>
void write_record(std::string& out, const R& record) {
    out += '{';
    bool first = true;
    for_each_field<R>([&](const auto& f) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += f.key;  // keys are plain ASCII identifiers: nothing to escape
        out += "\":";
        write_value(out, record.*(f.member));
    });
    out += '}';
}

}  // namespace detail

template <class R>
void append_record(std::string& out, const R& record) {
    detail::write_record(out, record);
}

template <class R>
std::string write_record(const R& record) {
    std::string out;
    append_record(out, record);
    return out;
}

}  // namespace velmar::report
