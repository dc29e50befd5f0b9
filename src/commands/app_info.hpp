#pragma once
// The about record, fixed when the program is built.
#include <string>

namespace velmar::commands {

struct AppInfo {
    std::string name;
    std::string version;
    std::string author;
    std::string homepage;
    std::string build_date;
};

AppInfo app_info();
// {"name":…,"version":…,"author":…,"homepage":…,"buildDate":…}, compact.
std::string write_app_info(const AppInfo& info);

}  // namespace velmar::commands
