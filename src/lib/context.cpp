/*
 * Builds the application context from data compiled into the program: the embedded app and
 * permissions JSON, the page's packed files and the window icon, all passed to
 * shell::make_context.
 */
#include "lib/context.hpp"

#include <span>
#include <string_view>

namespace velmar::embedded {
extern const std::string_view app_json;
extern const std::string_view permissions_json;
extern const std::string_view window_icon_png;
extern const std::span<const shell::PackedAsset> page_files;
}  // namespace velmar::embedded

namespace velmar::lib {

Outcome<shell::AppContext> build_app_context() {
    return shell::make_context(embedded::app_json, embedded::permissions_json,
                               shell::AssetTable(embedded::page_files), embedded::window_icon_png);
}

}  // namespace velmar::lib
