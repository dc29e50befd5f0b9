#include "commands/app_info.hpp"

#include "report/json.hpp"

#ifndef VELMAR_HOMEPAGE
#error "VELMAR_HOMEPAGE (the maker's homepage) is set by the build"
#endif

namespace velmar::commands {

AppInfo app_info() {
    return {"Velmar · 环境检测", "1.2.0", "Tarnwell", VELMAR_HOMEPAGE, "2026-10-19"};
}

std::string write_app_info(const AppInfo& info) {
    std::string out;
    const std::pair<const char*, const std::string*> fields[] = {
        {"name", &info.name},         {"version", &info.version},      {"author", &info.author},
        {"homepage", &info.homepage}, {"buildDate", &info.build_date},
    };
    out += '{';
    for (const auto& [key, value] : fields) {
        if (out.size() > 1) out += ',';
        report::append_json_string(out, key);
        out += ':';
        report::append_json_string(out, *value);
    }
    out += '}';
    return out;
}

}  // namespace velmar::commands
