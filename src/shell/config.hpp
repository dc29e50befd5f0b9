#pragma once
// Product settings and the window records, read from the compiled-in app.json.
#include <string>
#include <string_view>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::shell {

struct WindowConfig {
    std::string label;
    std::string url;  // start page among the page files
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool center = false;
    bool decorations = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool focus = true;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string short_name;
    std::string description;
    std::string author;
    std::vector<WindowConfig> windows;

    const WindowConfig* window(std::string_view label) const;
};

// Missing required settings and ill-typed values are refused with a message naming them.
Outcome<AppConfig> parse_app_config(std::string_view json_text);

}  // namespace velmar::shell
