/*
 * Turns the app configuration JSON into an AppConfig: first the top-level text fields, then each
 * entry of windows. Both are read through a Reader that writes each valid value into its field and
 * keeps only the first error. Integers and flags that are absent leave the field's default. The
 * first object with an error stops parsing with a message that names where it failed.
 */
#include "shell/config.hpp"

#include <cmath>

#include "report/json.hpp"

namespace velmar::shell {
namespace {

using report::JsonValue;

// where prefixes every message; later failures are ignored once one is kept, so reading goes on
// without overwriting it.
struct Reader {
    const JsonValue& object;
    std::string where;
    std::string error;

    // A missing optional key leaves out unchanged; a value of the wrong type fails even when the
    // key is optional.
    void text(std::string_view key, std::string& out, bool required = true) {
        const JsonValue* v = object.find(key);
        if (!v) {
            if (required) fail(key, "is missing");
        } else if (!v->is_string()) {
            fail(key, "is not a string");
        } else {
            out = v->as_string();
        }
    }
    void integer(std::string_view key, int& out) {
        const JsonValue* v = object.find(key);
        if (!v) return;
        // Accepts whole numbers from 0 to 100000: 800 and 800.0 pass, while 800.5, -1 and 100001
        // fail; an absent key leaves out unchanged.
        if (!v->is_number() || v->as_number() != std::floor(v->as_number()) || v->as_number() < 0 ||
            v->as_number() > 100000) {
            fail(key, "is not a size in pixels");
        } else {
            out = static_cast<int>(v->as_number());
        }
    }
    void flag(std::string_view key, bool& out) {
        const JsonValue* v = object.find(key);
        if (!v) return;
        if (!v->is_bool()) {
            fail(key, "is not true or false");
        } else {
            out = v->as_bool();
        }
    }
    void fail(std::string_view key, std::string_view what) {
        // Yields for example "app configuration: window main width is not a size in pixels".
        if (error.empty()) error = where + std::string(key) + " " + std::string(what);
    }
};

}  // namespace

const WindowConfig* AppConfig::window(std::string_view label) const {
    for (const auto& w : windows) {
        // The first window with the label wins; repeated labels are not rejected when parsing, so
        // later ones are never found here.
        if (w.label == label) return &w;
    }
    return nullptr;
}

Outcome<AppConfig> parse_app_config(std::string_view json_text) {
    auto parsed = report::parse_json(json_text);
    if (!parsed) return Outcome<AppConfig>::fail("app configuration: " + parsed.error());
    const JsonValue& root = parsed.value();
    if (!root.is_object()) return Outcome<AppConfig>::fail("app configuration: not an object");

    AppConfig config;
    Reader top{root, "app configuration: ", {}};
    top.text("productName", config.product_name);
    top.text("version", config.version);
    top.text("identifier", config.identifier);
    top.text("shortName", config.short_name);
    top.text("description", config.description, false);
    top.text("author", config.author, false);
    // Every top-level field is read before the first error is returned, and windows is not looked
    // at when one failed.
    if (!top.error.empty()) return Outcome<AppConfig>::fail(top.error);

    const JsonValue* windows = root.find("windows");
    // windows must be present and a list; an empty list passes and gives a configuration with no
    // windows.
    if (!windows || !windows->is_array()) {
        return Outcome<AppConfig>::fail("app configuration: windows is not a list");
    }
    for (const JsonValue& w : windows->as_array()) {
        if (!w.is_object())
            return Outcome<AppConfig>::fail("app configuration: a window is not an object");
        WindowConfig window;
        Reader r{w, "app configuration: window ", {}};
        r.text("label", window.label);
        // The label joins the prefix, so later errors read "app configuration: window main url is
        // missing"; if the label failed, its error is already kept.
        r.where += window.label + " ";
        r.text("url", window.url);
        // The product name is the default title, replaced only when the window gives a title
        // string of its own.
        window.title = config.product_name;
        r.text("title", window.title, false);
        r.integer("width", window.width);
        r.integer("height", window.height);
        r.integer("minWidth", window.min_width);
        r.integer("minHeight", window.min_height);
        r.flag("center", window.center);
        r.flag("decorations", window.decorations);
        r.flag("resizable", window.resizable);
        r.flag("maximizable", window.maximizable);
        r.flag("minimizable", window.minimizable);
        r.flag("closable", window.closable);
        r.flag("visible", window.visible);
        r.flag("focus", window.focus);
        if (!r.error.empty()) return Outcome<AppConfig>::fail(r.error);
        // Windows keep the order they have in the file.
        config.windows.push_back(std::move(window));
    }
    return Outcome<AppConfig>::ok(std::move(config));
}

}  // namespace velmar::shell
