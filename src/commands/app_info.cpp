/*
 * Supplies the about record and its JSON text: app_info fills an AppInfo from fixed values and the
 * homepage the build defines, and write_app_info passes it to the generic record writer, which
 * takes its key names from the RecordInfo specialization below.
 */
#include "commands/app_info.hpp"

#include "report/record_writer.hpp"

#ifndef VELMAR_HOMEPAGE
#error "VELMAR_HOMEPAGE (the maker's homepage) is set by the build"
#endif

namespace velmar::report {

template <>
struct RecordInfo<commands::AppInfo> {
    static constexpr std::string_view name = "AppInfo";
    using R = commands::AppInfo;
    // Maps each member to its JSON key; build_date is written as buildDate.
    static constexpr auto fields =
        std::make_tuple(field("name", &R::name), field("version", &R::version),
                        field("author", &R::author), field("homepage", &R::homepage),
                        field("buildDate", &R::build_date));
};

}  // namespace velmar::report

namespace velmar::commands {

AppInfo app_info() {
    return {"Velmar · 环境检测", "1.2.0", "Tarnwell", VELMAR_HOMEPAGE, "2026-10-19"};
}

std::string write_app_info(const AppInfo& info) {
    return report::write_record(info);
}

}  // namespace velmar::commands
