/*
 * Tests parsing of the app configuration and building the app context from the configuration, the
 * permission text and the page files. The cases fix the window defaults and the "app
 * configuration: " error messages. They also check that a context needs a window labelled main and
 * a start page among the packed files.
 */
#include <gtest/gtest.h>

#include "shell/config.hpp"
#include "shell/context.hpp"

namespace velmar::shell {
namespace {

// The smallest configuration that parses: the five top-level fields and one main window.
constexpr std::string_view minimal = R"({"productName":"P","version":"1.0.0","identifier":"a.b",
  "shortName":"s","windows":[{"label":"main","url":"index.html","width":10,"height":20}]})";

TEST(AppConfig, DefaultsAndRefusals) {
    auto config = parse_app_config(minimal);
    ASSERT_TRUE(config) << config.error();
    const WindowConfig* w = config.value().window("main");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "P");  // the product name when the window names none
    // Decorations and resizing are on by default, while centering is off.
    EXPECT_TRUE(w->decorations && w->resizable && !w->center);
    EXPECT_EQ(config.value().window("other"), nullptr);

    // Only the start of each error is checked, so any detail the parser adds after it does not
    // matter; a syntax error is matched by its prefix alone.
    const std::pair<const char*, const char*> refused[] = {
        {"{", "app configuration: "},
        {R"({"version":"1","identifier":"a","shortName":"s","windows":[]})",
         "app configuration: productName is missing"},
        {R"({"productName":1,"version":"1","identifier":"a","shortName":"s","windows":[]})",
         "app configuration: productName is not a string"},
        {R"({"productName":"P","version":"1","identifier":"a","shortName":"s"})",
         "app configuration: windows is not a list"},
        {R"({"productName":"P","version":"1","identifier":"a","shortName":"s",
             "windows":[{"label":"main","url":"i","width":-5}]})",
         "app configuration: window main width is not a size in pixels"},
        {R"({"productName":"P","version":"1","identifier":"a","shortName":"s",
             "windows":[{"label":"main","url":"i","center":"yes"}]})",
         "app configuration: window main center is not true or false"},
    };
    for (const auto& [text, error] : refused) {
        auto r = parse_app_config(text);
        ASSERT_FALSE(r) << text;
        EXPECT_TRUE(r.error().starts_with(error)) << r.error();
    }
}

// The context looks for the start page at /index.html in the asset table, so a table with only
// other files is refused.
TEST(AppContext, NeedsWindowMainAndItsStartPage) {
    const PackedAsset none[] = {{"/other.html", "", 0}};
    auto missing_page = make_context(minimal, R"({"windows":["main"],"permissions":[]})",
                                     AssetTable(none), "");
    ASSERT_FALSE(missing_page);
    EXPECT_EQ(missing_page.error(), "page files: the start page /index.html is missing");

    // With no main window the error is about the window, even though the permission text here is
    // only "{}".
    auto no_main = make_context(R"({"productName":"P","version":"1","identifier":"a",
        "shortName":"s","windows":[{"label":"side","url":"other.html"}]})",
                                "{}", AssetTable(none), "");
    ASSERT_FALSE(no_main);
    EXPECT_EQ(no_main.error(), "app configuration: no window main");
}

}  // namespace
}  // namespace velmar::shell
