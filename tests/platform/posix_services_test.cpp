/*
 * Covers the POSIX services of the platform layer: system error text, searching PATH for a
 * program, environment reads, the local UTC offset and marking non-UTF-8 names in listings. It
 * also covers choosing a temporary folder for a run as root, private folders, and tree removal
 * that follows no links. The root-only tests hand folders and links to another user with lchown.
 * They then check which folders the code accepts, and that anything it creates belongs to root
 * alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "../support/scratch_folder.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/posix/temp_folder.hpp"
#include "platform/private_folder.hpp"
#include "platform/system_error.hpp"
#include "platform/temp_folder.hpp"

namespace velmar::platform {
namespace {

using testing::ScratchFolder;

using testing::ScopedEnv;
namespace fs = std::filesystem;

// Any user but root: the suite runs as root, and what such a user owns it may change.
constexpr uid_t kOtherUser = 4242;

// lchown changes a link itself, not its target, so a link's owner can differ from the folder it
// points to. A failure ends only this helper but still marks the test failed.
void own_as(const fs::path& path, uid_t user) {
    ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes a small shell script and then sets exactly the given mode, whatever the umask left.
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

    // The search runs from inside the scratch folder, so relative PATH entries such as "." or "a"
    // would find files there if they were honoured; the earlier working folder is restored
    // afterwards.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        // "." and the empty entry are relative and skipped. c holds only a folder named tool, and
        // a/tool is not executable, so the first match is b/tool.
        ScopedEnv path("PATH", ".::" + dir.file("c") + ":" + dir.file("a") + ":" + dir.file("b"));
        EXPECT_EQ(find_program_on_path("tool"), dir.file("b/tool"));
    }
    {
        // Only relative entries are given: although ./tool and b/tool exist beneath the working
        // folder, nothing is found.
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
    // POSIX TZ strings give the offset west of UTC, so "<+08>-8" is +8 h = 28800 s and
    // "<-0330>3:30" is -3.5 h = -12600 s.
    const std::pair<const char*, std::int64_t> zones[] = {
        {"<+08>-8", 28800}, {"UTC0", 0}, {"<-0330>3:30", -12600}};
    for (const auto& [zone, offset] : zones) {
        ScopedEnv tz("TZ", zone);
        ::tzset();
        // A fixed instant keeps the result independent of today's date.
        EXPECT_EQ(local_utc_offset_seconds(1797242360), offset) << zone;
    }
    ::tzset();
}

TEST(Listing, NamesThatAreNotUtf8AreMarked) {
    ScratchFolder dir;
    // The byte 0xFF never occurs in UTF-8, so this name cannot decode.
    std::ofstream(dir.file("bad-\xFF")) << "x";
    auto listing = list_folder(dir.str());
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing.value().size(), 1u);
    EXPECT_FALSE(listing.value()[0].name_is_unicode);
}

// A run as root keeps its files where nobody else can change anything on the way there.
TEST(ProtectedTempFolder, OnlyAFolderNobodyButRootCanChangeFromTheRootDown) {
    ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
    ScratchFolder dir("protected");
    const fs::path d = dir.path();
    // The fallback is velmar-root under the canonical /tmp; every refused row must give exactly
    // this path.
    const std::string own = fs::canonical("/tmp").string() + "/velmar-root";
    struct Row {
        std::string name;
        mode_t mode;
        uid_t owner;
        std::string link;  // made at this name to the folder; its owner is the link's
        uid_t link_owner;
        bool used;
    };
    // TMPDIR is used only when the folders on the way down to it, and any link named in it, belong
    // to root and are either writable by nobody else or sticky. A group- or world-writable folder
    // without the sticky bit, or any folder or link of another user, sends the run to the
    // fallback.
    const Row rows[] = {
        {"plain", 0755, 0, "", 0, true},
        {"sticky-open", 01777, 0, "", 0, true},  // like /tmp
        {"through-a-link", 0700, 0, "root-link", 0, true},
        {"group-writable", 0775, 0, "", 0, false},
        {"open", 0777, 0, "", 0, false},
        {"users", 0755, kOtherUser, "", 0, false},
        {"users-sticky", 01777, kOtherUser, "", 0, false},
        {"user-linked", 0755, kOtherUser, "user-link", kOtherUser, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = d / row.name / "temp";
        fs::create_directories(folder);
        // The mode and owner go on the folder above "temp", which keeps root's default ownership,
        // so each row tests a parent on the way down.
        ASSERT_EQ(::chmod((d / row.name).c_str(), row.mode), 0);
        own_as(d / row.name, row.owner);
        fs::path named = folder;
        if (!row.link.empty()) {
            named = d / row.link;
            fs::create_directory_symlink(folder, named);
            own_as(named, row.link_owner);
        }
        ScopedEnv tmpdir("TMPDIR", named.string());
        auto chosen = protected_temp_folder();
        ASSERT_TRUE(chosen.has_value()) << chosen.error();
        // The chosen path is canonical, so the row reached through a link expects the link's
        // target.
        EXPECT_EQ(chosen.value(), row.used ? fs::canonical(folder).string() : own);
    }
    // A TMPDIR that does not exist also falls back.
    ScopedEnv missing("TMPDIR", (d / "missing").string());
    EXPECT_EQ(protected_temp_folder().value(), own);
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    // The fallback is a real folder, not a link, owned by root, with no group or other permission
    // bits.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Another user's link or folder at the name of root's own folder does not stop a run as root:
// it takes a folder of root's alone with a name nobody could foresee, the same one each time;
// where none can be had, the refusal names the folder refused.
TEST(ProtectedTempFolder, ANameTakenByAnotherUserGivesAFreshFolderOfRootsAlone) {
    ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
    ScratchFolder dir("taken");
    const fs::path d = dir.path();
    // Calls the posix variant directly with a system folder path, bypassing the environment.
    ScopedEnv tmpdir("TMPDIR", (d / "missing").string());  // refused: the system's folder serves
    struct Taken {
        std::string name;
        bool is_link;
        uid_t owner;
        mode_t mode;
    };
    const Taken rows[] = {
        {"users-link", true, kOtherUser, 0777},
        {"users-folder", false, kOtherUser, 0700},
        {"roots-open-folder", false, 0, 0755},
    };
    // Each row puts something at velmar-root that must not be used: another user's link, another
    // user's folder, or a root folder with group and other bits set.
    for (const Taken& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path system = d / row.name;
        fs::create_directory(system);
        // Each system folder is sticky and world-writable like /tmp and belongs to root, which is
        // acceptable as a parent.
        ASSERT_EQ(::chmod(system.c_str(), 01777), 0);
        const fs::path taken = system / "velmar-root";
        if (row.is_link) {
            fs::create_directory(d / (row.name + "-target"));
            fs::create_directory_symlink(d / (row.name + "-target"), taken);
        } else {
            fs::create_directory(taken);
            ASSERT_EQ(::chmod(taken.c_str(), row.mode), 0);
        }
        own_as(taken, row.owner);
        // A name that looks like one of ours, made by the user beforehand, is not taken either.
        fs::create_directory(system / "velmar-root-planted");
        ASSERT_EQ(::chmod((system / "velmar-root-planted").c_str(), 0700), 0);
        own_as(system / "velmar-root-planted", kOtherUser);

        const auto chosen = posix::protected_temp_folder(system.string());
        ASSERT_TRUE(chosen.has_value()) << chosen.error();
        const fs::path folder = chosen.value();
        // The fresh folder sits directly in the canonical system folder.
        EXPECT_EQ(folder.parent_path(), fs::canonical(system));
        EXPECT_TRUE(folder.filename().string().starts_with("velmar-root-"));
        EXPECT_NE(folder.filename(), "velmar-root-planted");
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 077, 0u);
        // A second call returns the same folder, so repeated runs reuse it instead of making
        // another.
        EXPECT_EQ(posix::protected_temp_folder(system.string()).value(), chosen.value())
            << "one more folder each run";
    }

    struct Unusable {
        std::string name;
        uid_t owner;
        mode_t mode;
    };
    // System folders that cannot serve: one owned by another user, and one that is world-writable
    // without the sticky bit.
    const Unusable unusable[] = {
        {"users-system-temp", kOtherUser, 01777},
        {"open-system-temp", 0, 0777},
    };
    for (const Unusable& row : unusable) {
        SCOPED_TRACE(row.name);
        const fs::path system = d / row.name;
        fs::create_directory(system);
        ASSERT_EQ(::chmod(system.c_str(), row.mode), 0);
        own_as(system, row.owner);
        const auto chosen = posix::protected_temp_folder(system.string());
        ASSERT_FALSE(chosen.has_value()) << chosen.value();
        // The refusal includes the canonical path of the refused folder.
        EXPECT_NE(chosen.error().find(fs::canonical(system).string()), std::string::npos)
            << chosen.error();
        // Nothing is created inside a refused folder.
        EXPECT_FALSE(fs::exists(system / "velmar-root"));
    }
}

// The folder's path is the one of the folder held: a link on the way to its parent is not in
// it, so re-pointing that link leads nothing that comes later elsewhere.
TEST(PrivateFolder, PathIsTheHeldFoldersOwnWithoutTheLinksOnTheWay) {
    ScratchFolder dir("private");
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    // The parent is named through a link; the returned path must be the resolved one.
    auto folder =
        create_private_folder(dir.file("link"), "velmar-envcheck-", FolderAccess::current_user);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    const fs::path path = folder.value().path();
    EXPECT_EQ(path.parent_path(), fs::canonical(dir.path() / "real"));
    EXPECT_TRUE(path.filename().string().starts_with("velmar-envcheck-"));
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    // The new folder is for its owner alone: mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RemoveTree, EverythingBelowGoesAndNoLinkIsFollowed) {
    ScratchFolder dir("tree");
    const fs::path outside = dir.path() / "outside";
    fs::create_directory(outside);
    std::ofstream(outside / "keep") << "keep";
    const fs::path tree = dir.path() / "tree";
    // The tree mixes files and nested folders with links that point outside it, one to a folder
    // and one to a file.
    fs::create_directories(tree / "hsperfdata_root" / "deeper");
    std::ofstream(tree / "a.json") << "x";
    std::ofstream(tree / "hsperfdata_root" / "4242") << "x";
    std::ofstream(tree / "hsperfdata_root" / "deeper" / "b") << "x";
    fs::create_directory_symlink(outside, tree / "hsperfdata_root" / "to-folder");
    fs::create_symlink(outside / "keep", tree / "to-file");
    // Links inside the tree are removed as links; their targets outside survive.
    ASSERT_TRUE(remove_tree(tree.string()).has_value());
    // symlink_status makes a leftover dangling link at the path still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(contents(outside / "keep"), "keep");

    // A link at the path itself is not followed; what it points to stays whole.
    fs::create_directory_symlink(outside, dir.path() / "link");
    // With a link at the given path, the call fails and leaves both the link and its target in
    // place.
    EXPECT_FALSE(remove_tree(dir.file("link")).has_value());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(contents(outside / "keep"), "keep");
    // A missing path is reported as an error.
    EXPECT_FALSE(remove_tree(dir.file("missing")).has_value());
}

}  // namespace
}  // namespace velmar::platform
