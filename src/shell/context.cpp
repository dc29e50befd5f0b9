/*
 * Builds the start-up context in a fixed order: parses the app configuration, requires window
 * main, checks that its start page is among the page files, then parses the grants for main; the
 * first failure becomes the whole outcome.
 */
#include "shell/context.hpp"

namespace velmar::shell {

Outcome<AppContext> make_context(std::string_view app_json, std::string_view permissions_json,
                                 AssetTable assets, std::string_view icon_png) {
    auto config = parse_app_config(app_json);
    if (!config) return Outcome<AppContext>::fail(config.error());
    const WindowConfig* main = config.value().window("main");
    if (!main) return Outcome<AppContext>::fail("app configuration: no window main");
    bool start_page = false;
    // A url of "index.html" must match an entry whose path is "/index.html"; the loop keeps
    // scanning after a match.
    for (const auto& entry : assets.entries()) start_page |= entry.path == "/" + main->url;
    if (!start_page) {
        return Outcome<AppContext>::fail("page files: the start page /" + main->url +
                                         " is missing");
    }
    auto permissions = PermissionSet::parse(permissions_json, "main");
    if (!permissions) return Outcome<AppContext>::fail(permissions.error());
    return Outcome<AppContext>::ok(
        AppContext{std::move(config).value(), std::move(permissions).value(), assets, icon_png});
}

}  // namespace velmar::shell
