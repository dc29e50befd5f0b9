#include "report/json.hpp"

namespace velmar::report {

namespace {

// 0: written as it is; otherwise the letter after the backslash ('u' for \u00xx).
constexpr auto make_escape_table() {
    struct Table {
        char e[256];
    } t{};
    for (int c = 0; c < 0x20; ++c) t.e[c] = 'u';
    t.e['\b'] = 'b';
    t.e['\t'] = 't';
    t.e['\n'] = 'n';
    t.e['\f'] = 'f';
    t.e['\r'] = 'r';
    t.e['"'] = '"';
    t.e['\\'] = '\\';
    return t;
}
constexpr auto kEscape = make_escape_table();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    const char* p = text.data();
    const char* end = p + text.size();
    const char* run = p;
    for (; p < end; ++p) {
        const char e = kEscape.e[static_cast<unsigned char>(*p)];
        if (e == 0) continue;
        out.append(run, p);
        run = p + 1;
        out += '\\';
        out += e;
        if (e == 'u') {
            static constexpr char hex[] = "0123456789abcdef";
            const auto c = static_cast<unsigned char>(*p);
            out += "00";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(run, end);
    out += '"';
}

}  // namespace velmar::report
