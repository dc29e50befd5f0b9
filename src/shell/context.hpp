#pragma once
// Everything the shell needs before it can open the window, built once at start and never
// changed: the configuration, the grants of window main, the page files and the window icon.
#include <string_view>

#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/permissions.hpp"
#include "util/outcome.hpp"

namespace velmar::shell {

struct AppContext {
    AppConfig config;
    PermissionSet permissions;  // of the window labelled "main"
    AssetTable assets;
    std::string_view icon_png;  // the window icon; empty for none
};

// Reads the two configuration texts; refuses a configuration without window "main" or without
// its start page among the page files.
Outcome<AppContext> make_context(std::string_view app_json, std::string_view permissions_json,
                                 AssetTable assets, std::string_view icon_png);

}  // namespace velmar::shell
