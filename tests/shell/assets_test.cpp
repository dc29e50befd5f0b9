/*
 * Checks the table of embedded page files against the fixture folder it was packed from. Each
 * packed entry holds a path, a Brotli stream and the decoded size. A lookup decodes the stream and
 * serves it only when the decoded length matches that size. The tests also fix the path rules for
 * lookups, including the start page, query and fragment stripping and exact matching, and the
 * content type chosen by file extension.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "shell/assets.hpp"

namespace velmar::embedded {
extern const std::span<const shell::PackedAsset> fixture_files;
}

namespace velmar::shell {
namespace {

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, EveryFileOfTheFolderDecodesByteIdentical) {
    const AssetTable table(embedded::fixture_files);
    // VELMAR_FIXTURE_DIST is supplied by the build and must name the folder that fixture_files was
    // generated from; the comparison only holds if both come from the same build.
    const std::filesystem::path root = VELMAR_FIXTURE_DIST;
    std::set<std::string> on_disk;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // A key is "/" plus the path relative to the root with forward slashes, which is the form
        // the table stores.
        const std::string key = "/" + entry.path().lexically_relative(root).generic_string();
        on_disk.insert(key);
        auto asset = table.lookup(key);
        ASSERT_TRUE(asset) << key;
        EXPECT_EQ(asset->bytes, read_file(entry.path())) << key;
        EXPECT_EQ(asset->content_type, content_type_for(key)) << key;
    }
    std::set<std::string> keys;
    for (const auto& e : table.entries()) {
        keys.insert(std::string(e.path));
        // A stored stream more than 16 bytes larger than its decoded size would mean the entry was
        // not really kept compressed.
        EXPECT_LT(e.brotli.size(), e.size + 16) << "stored compressed: " << e.path;
    }
    EXPECT_EQ(keys, on_disk);
}

TEST(AssetTable, StartPageQueryAndUnknownPaths) {
    const AssetTable table(embedded::fixture_files);
    const std::string index = table.lookup("/index.html")->bytes;
    // An empty path and "/" both serve the start page, and a query or fragment is stripped before
    // the lookup.
    for (const char* path : {"/", "", "/index.html?v=1", "/index.html#/runtime"}) {
        auto asset = table.lookup(path);
        ASSERT_TRUE(asset) << path;
        EXPECT_EQ(asset->bytes, index);
        EXPECT_EQ(asset->content_type, "text/html");
    }
    // Lookups are exact and case-sensitive and need the leading slash. Directories have no entry,
    // and ".", ".." and doubled slashes are not normalised, so none of these paths reach a file.
    for (const char* path : {"/nope.js", "index.html", "/INDEX.HTML", "/assets/", "/assets",
                             "/./index.html", "/assets/../index.html", "//index.html"}) {
        EXPECT_FALSE(table.lookup(path)) << path;
    }
    EXPECT_EQ(table.lookup("/assets/nested/empty.txt")->bytes, "");
}

// The declared size is checked against the decoded length in both directions, and a truncated
// stream is also refused. The "/long" row needs the first fixture file to be non-empty.
TEST(AssetTable, StreamThatDoesNotDecodeToItsSizeIsNotServed) {
    const auto& good = embedded::fixture_files[0];
    const PackedAsset broken[] = {
        {"/short", good.brotli, good.size + 1},
        {"/long", good.brotli, good.size - 1},
        {"/cut", good.brotli.substr(0, good.brotli.size() / 2), good.size},
    };
    const AssetTable table(broken);
    for (const auto& e : broken) EXPECT_FALSE(table.lookup(e.path)) << e.path;
}

// Only the listed extensions get a specific type; ".woff" is not among them. The extension comes
// from the last path segment, so "/assets.js/README" is a binary download.
TEST(ContentType, ByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-Ab12Cd34.js", "text/javascript"},
        {"/assets/index-Ab12Cd34.css", "text/css"},
        {"/assets/avatar-Ab12Cd34.png", "image/png"},
        {"/assets/portrait-Ab12Cd34.webp", "image/webp"},
        {"/assets/display-Ab12Cd34.woff2", "font/woff2"},
        {"/assets/mark.svg", "image/svg+xml"},
        {"/assets/old.woff", "application/octet-stream"},
        {"/assets.js/README", "application/octet-stream"},
        {"/noext", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace velmar::shell
