// Prints {"RecordType":["key",...],...} walked from the report's field tables, so checks outside
// C++ can compare their record literals with the model.
#include <cstdio>
#include <string>
#include <type_traits>

#include "report/fields.hpp"
#include "report/json.hpp"

namespace {

using namespace velmar::report;

// Maps a field type to the type that may be a record: vectors and optionals unwrap one level,
// anything else maps to itself.
template <class T>
struct element {
    using type = T;
};
template <class T>
struct element<std::vector<T>> {
    using type = T;
};
template <class T>
struct element<std::optional<T>> {
    using type = T;
};

// Appends "Name":["key",...] for R, then recurses into each field whose element type is a record,
// so the output covers every record reachable from ScanResult.
template <class R>
void add_record(std::string& out, std::string& seen) {
    // Pipes around each name stop one record name from matching inside a longer one.
    const std::string marker = "|" + std::string(RecordInfo<R>::name) + "|";
    if (seen.find(marker) != std::string::npos) return;
    seen += marker;
    // out starts as "{", so more than one character means an entry is already written and needs a
    // separating comma.
    if (out.size() > 1) out += ',';
    append_json_string(out, RecordInfo<R>::name);
    out += ":[";
    bool first = true;
    for_each_field<R>([&](const auto& f) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, f.key);
    });
    out += ']';
    for_each_field<R>([&](const auto& f) {
        using M = std::remove_cvref_t<decltype(std::declval<R&>().*(f.member))>;
        using E = typename element<M>::type;
        // Recursion runs after R's entry is closed, so nested records follow as siblings in the
        // same top-level object, each once thanks to seen.
        if constexpr (is_record<E>) add_record<E>(out, seen);
    });
}

}  // namespace

int main() {
    std::string out = "{";
    std::string seen;
    add_record<ScanResult>(out, seen);
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
