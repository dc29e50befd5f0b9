#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "../support/scratch_folder.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"

namespace velmar::platform {
namespace {

using testing::ScratchFolder;

using testing::ScopedEnv;

void make_file(const std::string& path, mode_t mode) {
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
}

TEST(SystemError, MessageThenCode) {
    EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
    EXPECT_EQ(system_error_text(13), "Permission denied (os error 13)");
}

TEST(ProgramSearch, OnlyAbsolutePathEntriesAndExecutableFiles) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    std::filesystem::create_directories(dir.path() / "c" / "tool");  // a folder of that name
    make_file(dir.file("a/tool"), 0644);                             // not executable
    make_file(dir.file("b/tool"), 0755);
    make_file(dir.file("tool"), 0755);  // in the current folder: never to be found

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        ScopedEnv path("PATH", ".::" + dir.file("c") + ":" + dir.file("a") + ":" + dir.file("b"));
        EXPECT_EQ(find_program_on_path("tool"), dir.file("b/tool"));
    }
    {
        ScopedEnv path("PATH", ".::a:b");
        EXPECT_EQ(find_program_on_path("tool"), std::nullopt);
    }
    std::filesystem::current_path(cwd);
}

TEST(Environment, ReadsSetAndUnsetVariables) {
    ScopedEnv v("VELMAR_TEST_VALUE", "\u4E2D x");
    EXPECT_EQ(get_env("VELMAR_TEST_VALUE"), "\u4E2D x");
    EXPECT_EQ(get_env("VELMAR_TEST_SURELY_UNSET"), std::nullopt);
}

TEST(LocalOffset, FollowsTheTimeZone) {
    const std::pair<const char*, std::int64_t> zones[] = {
        {"<+08>-8", 28800}, {"UTC0", 0}, {"<-0330>3:30", -12600}};
    for (const auto& [zone, offset] : zones) {
        ScopedEnv tz("TZ", zone);
        ::tzset();
        EXPECT_EQ(local_utc_offset_seconds(1797242360), offset) << zone;
    }
    ::tzset();
}

TEST(Listing, NamesThatAreNotUtf8AreMarked) {
    ScratchFolder dir;
    std::ofstream(dir.file("bad-\xFF")) << "x";
    auto listing = list_folder(dir.str());
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing.value().size(), 1u);
    EXPECT_FALSE(listing.value()[0].name_is_unicode);
}

}  // namespace
}  // namespace velmar::platform
