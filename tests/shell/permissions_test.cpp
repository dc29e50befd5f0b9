/*
 * Tests the permission grants read from the embedded permissions file, which grant specific
 * plug-in operations to the window named main. For opener.open_url, the url argument must match
 * one of the allowed patterns. Other windows parse but get no grants, malformed permission files
 * are refused, and the wildcard matcher behind the URL patterns is tested on its own.
 */
#include <gtest/gtest.h>

#include "shell/permissions.hpp"

namespace velmar::embedded {
extern const std::string_view permissions_json;
}

namespace velmar::shell {
namespace {

using report::JsonValue;

// Builds the single-field argument object that open_url checks.
JsonValue url_args(const char* url) {
    return JsonValue::Object{{"url", JsonValue(url)}};
}

TEST(Permissions, GrantsOfWindowMain) {
    auto set = PermissionSet::parse(embedded::permissions_json, "main");
    ASSERT_TRUE(set) << set.error();
    struct Case {
        const char* plugin;
        const char* op;
        JsonValue args;
        bool allowed;
    };
    const JsonValue none = JsonValue::Object{};
    // On main, the window plug-in allows minimize, both maximize toggles, close and dragging; the
    // dialog plug-in allows save and message; the clipboard plug-in allows nothing. The opener
    // allows reveal_item_in_dir and open_url but not open_path. For open_url, https, http, mailto
    // and tel are allowed, and a file URL, a script URL or a leading space is refused.
    const Case cases[] = {
        {"window", "minimize", none, true},
        {"window", "toggle_maximize", none, true},
        {"window", "internal_toggle_maximize", none, true},
        {"window", "close", none, true},
        {"window", "start_dragging", none, true},
        {"window", "maximize", none, false},
        {"window", "set_size", none, false},
        {"window", "hide", none, false},
        {"dialog", "save", none, true},
        {"dialog", "message", none, true},
        {"clipboard-manager", "write_text", none, false},
        {"clipboard-manager", "read_text", none, false},
        {"opener", "open_path", none, false},
        {"opener", "reveal_item_in_dir", none, true},
        {"opener", "open_url", url_args("https://tarnwell.example/velmar"), true},
        {"opener", "open_url", url_args("http://localhost:8080/"), true},
        {"opener", "open_url", url_args("mailto:hi@tarnwell.example"), true},
        {"opener", "open_url", url_args("tel:+861234"), true},
        {"opener", "open_url", url_args("file:///etc/passwd"), false},
        {"opener", "open_url", url_args("javascript:alert(1)"), false},
        {"opener", "open_url", url_args(" https://x.example/"), false},
        // The patterns see only text that is one URL.
        {"opener", "open_url", url_args("https://a/\nfile:///etc/passwd"), false},
        {"opener", "open_url", url_args("https://a/\tx"), false},
        {"opener", "open_url", url_args("https://a/ b"), false},
        {"opener", "open_url", url_args("https://a/\u2028x"), false},
        {"opener", "open_url", url_args("https:///etc/passwd"), false},
        {"opener", "open_url", url_args("velmar://localhost/index.html"), false},
        {"opener", "open_url", none, false},
        {"opener", "open_url", JsonValue::Object{{"url", JsonValue(3)}}, false},
        {"no-such-plugin", "open_url", url_args("https://x.example/"), false},
    };
    for (const Case& c : cases) {
        auto r = set.value().check(c.plugin, c.op, c.args);
        EXPECT_EQ(r.has_value(), c.allowed)
            << c.plugin << "." << c.op << " " << report::write_json(c.args);
    }
    // The denial message has the form "<plugin>.<op> not allowed on window <label>".
    EXPECT_EQ(set.value().check("clipboard-manager", "write_text", none).error(),
              "clipboard-manager.write_text not allowed on window main");
}

TEST(Permissions, OtherWindowsGetNothingAndMalformedFilesAreRefused) {
    // A window with no grants still parses; every check on it is simply denied.
    auto other = PermissionSet::parse(embedded::permissions_json, "settings");
    ASSERT_TRUE(other);
    EXPECT_FALSE(other.value().check("window", "minimize", JsonValue::Object{}));

    // The file is refused if it is not an object, has no permissions list, or has an entry that is
    // a number or a bare string. An entry without an allow list, or one whose allow item has path
    // instead of url, is refused too.
    for (
        const char* text : {
            "[]",
            R"({"windows":["main"]})",
            R"({"windows":["main"],"permissions":[3]})",
            R"({"windows":["main"],"permissions":["window:minimize"]})",
            R"({"windows":["main"],"permissions":[{"identifier":"opener:allow-open-url"}]})",
            R"({"windows":["main"],"permissions":[{"identifier":"opener:allow-open-url","allow":[{"path":"x"}]}]})",
        }) {
        EXPECT_FALSE(PermissionSet::parse(text, "main")) << text;
    }
}

TEST(Permissions, PatternMatching) {
    // The pattern must cover the whole text, case-sensitively. "*" matches any run, including an
    // empty one. "a*c" matching "abcbc" shows that the star can extend past an earlier "c" to
    // reach the final one.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"https://*", "https://", true},
        {"https://*", "https://a.example/x?y=1", true},
        {"https://*", "http://a.example/", false},
        {"https://*", "xhttps://a", false},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"a*c", "abcbc", true},
        {"mailto:*", "MAILTO:x", false},
        {"exact", "exact", true},
        {"exact", "exactly", false},
    };
    for (const auto& [pattern, text, match] : cases) {
        EXPECT_EQ(matches_pattern(pattern, text), match) << pattern << " ~ " << text;
    }
}

}  // namespace
}  // namespace velmar::shell
