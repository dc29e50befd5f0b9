// The context this build compiled in: the real configuration, grants and page build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "lib/context.hpp"
#include "platform/stack_thread.hpp"

namespace velmar::lib {
namespace {

// Reads the file as raw bytes so the comparison with the served asset is exact; a file that cannot
// be opened gives an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the context on first use and shares it with every test here; a failed build throws with
// its error text, which fails the test that asked, and, as a function-local static left
// uninitialised, it is tried again on the next call.
const shell::AppContext& context() {
    static const shell::AppContext built = [] {
        auto c = build_app_context();
        if (!c) throw std::runtime_error(c.error());
        return std::move(c).value();
    }();
    return built;
}

TEST(AppContext, ProductAndWindowMain) {
    const auto& config = context().config;
    EXPECT_EQ(config.product_name, "Velmar · 环境检测");
    EXPECT_EQ(config.version, "1.2.0");
    EXPECT_EQ(config.author, "Tarnwell");
    EXPECT_EQ(config.short_name, "dovka");
    EXPECT_EQ(config.description, "Velmar · 环境检测 —— Tarnwell出品的绿色版电脑环境检测工具");
    ASSERT_EQ(config.windows.size(), 1u);
    const shell::WindowConfig& w = config.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, config.product_name);
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1180, 800));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(980, 700));
    EXPECT_TRUE(w.center);
    EXPECT_FALSE(w.decorations);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.visible &&
                w.focus);
    EXPECT_TRUE(context().icon_png.starts_with("\x89PNG"));
}

TEST(AppContext, EveryFileOfThePageBuildIsServedAsBuilt) {
    // The page build folder comes in as a macro fixed when the tests are compiled.
    const std::filesystem::path root = VELMAR_PAGE_DIST;
    std::set<std::string> on_disk, keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // The key is the path relative to the build root, with forward slashes and a leading
        // slash: "assets/app.js" under the root becomes "/assets/app.js".
        const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
        on_disk.insert(key);
        auto asset = context().assets.lookup(key);
        ASSERT_TRUE(asset) << key;
        EXPECT_EQ(asset->bytes, read_file(entry.path())) << key;
        // Every built file must get a specific content type; the generic fallback would mean an
        // extension the context does not map.
        EXPECT_NE(asset->content_type, "application/octet-stream") << key;
    }
    // Checks the other direction too: the context must serve no path the build folder lacks, so
    // the two sets must be equal.
    for (const auto& e : context().assets.entries()) keys.insert(std::string(e.path));
    EXPECT_EQ(keys, on_disk);
    EXPECT_TRUE(on_disk.contains("/index.html"));
}

TEST(AppContext, BuildsOnAThreadWithALargeStack) {
    bool built = false;
    auto ran = platform::run_on_thread_with_stack(8 * 1024 * 1024, [&] {
        // Deeper than a 1 MiB stack allows.
        volatile char deep[4 * 1024 * 1024];
        deep[0] = 1;
        deep[sizeof(deep) - 1] = 1;
        built = build_app_context().has_value() && deep[0] == 1;
    });
    // The error text explains why the thread could not be run.
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_TRUE(built);
}

}  // namespace
}  // namespace velmar::lib
