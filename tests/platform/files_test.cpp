/*
 * Exercises the platform file layer in a scratch folder: exclusive creation, reading, removal,
 * folder listing and path joining, plus the clock scales used for listing times. Failures are
 * checked to carry the system's text followed by " (os error N)".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/scratch_folder.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

namespace velmar::platform {
namespace {

using testing::ScratchFolder;

TEST(Files, ExclusiveCreateWritesOnceAndNeverReplaces) {
    ScratchFolder dir;
    // The name mixes a space, a CJK character, an ASCII apostrophe and a typographic one, so
    // quoting or encoding slips in the path would show.
    const std::string path = dir.file("a \u4E2D'\u2019.txt");
    // These 13 bytes hold a byte-order mark and an embedded NUL; the explicit length keeps
    // everything after the NUL.
    const std::string bytes("\xEF\xBB\xBFline\n\0end", 13);
    ASSERT_TRUE(create_file_exclusive(path, bytes).has_value());
    EXPECT_EQ(read_file(path).value(), bytes);

    // A second exclusive create on an existing path must fail rather than replace the file.
    auto again = create_file_exclusive(path, "other");
    ASSERT_FALSE(again.has_value());
    EXPECT_NE(again.error().find(" (os error "), std::string::npos) << again.error();
    EXPECT_EQ(read_file(path).value(), bytes);  // the first content survives
    EXPECT_TRUE(is_regular_file(path));

    ASSERT_TRUE(remove_file(path).has_value());
    EXPECT_FALSE(is_regular_file(path));
    auto gone = read_file(path);
    ASSERT_FALSE(gone.has_value());
    EXPECT_NE(gone.error().find(" (os error "), std::string::npos);
    // Removing a file that is already gone is an error, not a quiet success.
    EXPECT_FALSE(remove_file(path).has_value());
}

TEST(Files, RemoveFileNeverRemovesAFolder) {
    ScratchFolder dir;
    const std::string sub = dir.file("empty");
    std::filesystem::create_directory(testing::fs_path(sub));
    // remove_file refuses a folder, even an empty one, and leaves it in place.
    EXPECT_FALSE(remove_file(sub).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(testing::fs_path(sub)));
    EXPECT_FALSE(is_regular_file(sub));
    EXPECT_FALSE(is_regular_file(dir.file("missing")));
}

TEST(Files, ListingGivesNamesKindsAndWriteTimes) {
    ScratchFolder dir;
    ASSERT_TRUE(create_file_exclusive(dir.file("\u6587\u4EF6.json"), "{}").has_value());
    std::filesystem::create_directory(dir.path() / "sub");
    // Read after the file is written, so the file's time falls at or before this value.
    const std::int64_t now = wall_clock_file_time();

    auto listing = list_folder(dir.str());
    ASSERT_TRUE(listing.has_value());
    auto entries = listing.value();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "sub");
    EXPECT_TRUE(entries[0].is_folder);
    EXPECT_EQ(entries[1].name, "\u6587\u4EF6.json");
    EXPECT_TRUE(entries[1].name_is_unicode);
    EXPECT_FALSE(entries[1].is_folder);
    // Written just now: within a minute of the wall clock, in file-time units.
    EXPECT_LT(std::llabs(entries[1].modified - now), 600000000LL);

    EXPECT_FALSE(list_folder(dir.file("missing")).has_value());
}

TEST(Files, JoinPathAddsOneSeparator) {
    // "a", one separator and "b" give three bytes, whatever the separator character is.
    EXPECT_EQ(join_path("a", "b").size(), 3u);
    // Joining an empty part and then another must not leave a doubled separator.
    EXPECT_EQ(join_path(join_path("a", ""), "b"), join_path("a", "b"));
}

TEST(Clock, WallClockScalesAgree) {
    const std::int64_t ns = wall_clock_ns();
    const std::int64_t ft = wall_clock_file_time();
    // File time counts 100 ns units, with kFileTimeUnixEpoch as its value at the Unix epoch.
    // Subtracting that constant and dividing ns by 100 puts both on one scale, where 100000000
    // units is 10 s.
    EXPECT_LT(std::llabs((ft - kFileTimeUnixEpoch) - ns / 100), 100000000LL);  // 10 s
    const std::int64_t a = monotonic_ns();
    // The monotonic clock never goes backwards between two reads.
    EXPECT_GE(monotonic_ns(), a);
}

}  // namespace
}  // namespace velmar::platform
