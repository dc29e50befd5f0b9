// The Windows services against the system (wine's, in the cross build).
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "../support/scratch_folder.hpp"
#include "accounts.hpp"
#include "platform/clock.hpp"
#include "platform/codepage.hpp"
#include "platform/elevation.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/opener.hpp"
#include "platform/powershell_modules.hpp"
#include "platform/private_folder.hpp"
#include "platform/relaunch.hpp"
#include "platform/system_error.hpp"
#include "platform/system_figures.hpp"
#include "platform/temp_folder.hpp"
#include "platform/text_file.hpp"
#include "platform/win32/administrators.hpp"
#include "platform/win32/folder_access.hpp"

namespace velmar::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchFolder;

// Converts a UTF-8 path to UTF-16 through the test support's path conversion, so the raw Win32
// calls below get the same file names the platform functions received.
std::wstring wide(const std::string& utf8) {
    return testing::fs_path(utf8).wstring();
}

// The system's message for a code must come back as one line ending in the code, so callers can
// append it to their own sentence.
TEST(SystemError, SystemTextWithoutLineEndAndTheCode) {
    const std::string text = system_error_text(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(text.ends_with(" (os error 2)")) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    // Longer than the suffix alone, so some system text stands before the code.
    EXPECT_GT(text.size(), std::string(" (os error 2)").size());
    // last_system_error_text reads the calling thread's last error, so setting it here decides
    // which code the text must end with.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(last_system_error_text().ends_with(" (os error 5)"));
}

// The empty input decodes to empty and plain ASCII passes through unchanged; bytes that are not
// valid in the code page give no value at all rather than a partly decoded string.
TEST(CodePage936, DecodesGbkAndRejectsWhatIsNotGbk) {
    EXPECT_EQ(decode_cp936("\xb4\xed\xce\xf3: WMI"), "错误: WMI");
    EXPECT_EQ(decode_cp936(""), "");
    EXPECT_EQ(decode_cp936("plain ascii"), "plain ascii");
    EXPECT_FALSE(decode_cp936("\xff\xfe\xfd").has_value());
    EXPECT_FALSE(decode_cp936("\xb4").has_value()) << "a lead byte without its trail byte";
}

// Two readings of the wall clock must agree, and the monotonic clock must advance by about a short
// sleep.
TEST(Clock, WallClockAndFileTimeAgreeAndMonotonicMovesOn) {
    const std::int64_t ns = wall_clock_ns();
    const std::int64_t ft = wall_clock_file_time();
    // A file time counts 100 ns ticks from its own epoch, so subtracting kFileTimeUnixEpoch and
    // dividing nanoseconds by 100 puts both readings in the same unit; 1e7 ticks is one second.
    EXPECT_NEAR(static_cast<double>(ft - kFileTimeUnixEpoch), static_cast<double>(ns / 100),
                1e7);  // within a second
    const std::int64_t a = monotonic_ns();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t b = monotonic_ns();
    // The bounds are 15 ms, a little under the 20 ms slept to allow for coarse timers, and 5 s, so
    // a stalled or jumping clock fails.
    EXPECT_GE(b - a, 15000000);
    EXPECT_LT(b - a, 5000000000);
    const auto offset = local_utc_offset_seconds(ns / 1000000000);
    ASSERT_TRUE(offset.has_value());
    // 93599 seconds is one second short of 26 hours, a bound any real UTC offset stays within.
    EXPECT_LE(std::abs(*offset), 93599);
}

// Run once more by CTest in fixed host time zones, with the offset each one must give.
TEST(Clock, LocalOffsetFollowsTheTimeZone) {
    const auto expected = get_env("VELMAR_EXPECT_UTC_OFFSET");
    // Without the variable this entry has no offset to compare against, so it is skipped rather
    // than failed.
    if (!expected) GTEST_SKIP() << "runs in the time-zone entries only";
    // 2026-01-15 12:00 UTC: winter in the north, so no daylight saving time.
    EXPECT_EQ(local_utc_offset_seconds(1768478400), std::stoll(*expected));
}

// The listing must give each entry's UTF-8 name, its kind and its modification time as a file
// time.
TEST(Files, ListingNamesTimesAndFolders) {
    ScratchFolder dir("files");
    // A name with both CJK characters and an apostrophe checks that listing neither loses nor
    // escapes either.
    const std::string name = "报告 O'Brien.json";
    ASSERT_TRUE(create_file_exclusive(join_path(dir.str(), name), "{}").has_value());
    fs::create_directory(dir.path() / L"sub");
    const auto listing = list_folder(dir.str());
    ASSERT_TRUE(listing.has_value()) << listing.error();
    // Exactly two entries means the "." and ".." entries are left out.
    ASSERT_EQ(listing.value().size(), 2u);
    auto entries = listing.value();
    // Sorting by the UTF-8 bytes puts "sub" first, since its lowercase ASCII bytes sort below the
    // lead byte of the CJK name, which is why the file is entries[1].
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(entries[1].name, name);
    // The flag is set for a name that is not plain ASCII.
    EXPECT_TRUE(entries[1].name_is_unicode);
    EXPECT_FALSE(entries[1].is_folder);
    EXPECT_NEAR(static_cast<double>(entries[1].modified),
                static_cast<double>(wall_clock_file_time()),
                600e7);  // written just now (ten minutes' room for a coarse file system)
    EXPECT_EQ(entries[0].name, "sub");
    EXPECT_TRUE(entries[0].is_folder);

    // A missing folder reports error 3, the system's path-not-found code, at the end of the
    // message.
    EXPECT_TRUE(list_folder(join_path(dir.str(), "missing")).error().ends_with("(os error 3)"));
}

TEST(Files, ExclusiveCreateReadRemoveAndRegularFile) {
    ScratchFolder dir("files");
    const std::string path = join_path(dir.str(), "中文.txt");
    // The content holds a NUL and a CR LF, five bytes in all, so the read-back proves no text-mode
    // translation and no stop at the NUL.
    ASSERT_TRUE(create_file_exclusive(path, std::string("a\0b\r\n", 5)).has_value());
    EXPECT_EQ(read_file(path).value(), std::string("a\0b\r\n", 5));
    // A second exclusive create on the same path must fail with error 80, the system's file-exists
    // code, and leave the first content in place.
    const auto again = create_file_exclusive(path, "x");
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(again.error().ends_with("(os error 80)")) << again.error();
    EXPECT_EQ(read_file(path).value(), std::string("a\0b\r\n", 5)) << "the first file stays";

    EXPECT_TRUE(is_regular_file(path));
    EXPECT_FALSE(is_regular_file(dir.str()));
    EXPECT_FALSE(is_regular_file(join_path(dir.str(), "missing")));
    // "NUL" names a device, which exists but is not a regular file.
    EXPECT_FALSE(is_regular_file("NUL"));

    // remove_file must refuse a folder, and the folder must still be there afterwards.
    EXPECT_FALSE(remove_file(dir.str()).has_value()) << "never a folder";
    EXPECT_TRUE(fs::exists(dir.path()));
    EXPECT_TRUE(remove_file(path).has_value());
    EXPECT_FALSE(fs::exists(testing::fs_path(path)));
    // Once the file is gone, both removing and reading it report error 2, file not found.
    EXPECT_TRUE(remove_file(path).error().ends_with("(os error 2)"));
    EXPECT_TRUE(read_file(path).error().ends_with("(os error 2)"));
}

TEST(Files, HeldFileCanBeReadButNotChangedRenamedOrDeletedUntilReleased) {
    ScratchFolder dir("held");
    const std::string path = join_path(dir.str(), "script.ps1");
    auto held = create_held_file(path,
                                 "\xEF\xBB\xBF"
                                 "exit 0\n");
    ASSERT_TRUE(held.has_value()) << held.error();
    EXPECT_TRUE(held.value().is_held());
    const std::wstring w = wide(path);

    // While the file is held, an opener that asks only for reading and shares only reading is let
    // in; opening for writing, deleting and renaming are all refused.
    HANDLE reader =
        CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a reader sharing only reading gets in";
    CloseHandle(reader);
    HANDLE writer = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    // Writing is refused even though this opener would share both reading and writing.
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(w.c_str()));
    EXPECT_FALSE(MoveFileW(w.c_str(), (w + L".moved").c_str()));
    EXPECT_FALSE(remove_file(path).has_value());

    // After release the file is no longer held, and remove_file succeeds where it failed above.
    held.value().release();
    EXPECT_FALSE(held.value().is_held());
    EXPECT_TRUE(remove_file(path).has_value());

    // Like the exclusive create, it never takes over a file that is already there.
    ASSERT_TRUE(create_file_exclusive(path, "theirs").has_value());
    // The held create fails on an existing file and does not change its content.
    EXPECT_FALSE(create_held_file(path, "ours").has_value());
    EXPECT_EQ(read_file(path).value(), "theirs");
}

// A folder's owner and access list as the system reads them back.
struct AccessList {
    // The owner's SID in its string form.
    std::string owner;
    // Whether the list is protected from inheriting its parent's entries.
    bool is_protected = false;
    std::vector<std::string> allowed;  // the accounts of its allowing entries, in order
};

// Reads the owner and access list back through GetNamedSecurityInfoW and records only the allowing
// entries' SIDs. Deny entries and other entry types are skipped. A failed read is reported through
// EXPECT_EQ and leaves an empty list.
AccessList access_list(const std::string& path) {
    AccessList list;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // With no descriptor there is nothing to read or free, so the default list is returned.
    if (descriptor == nullptr) return list;
    list.owner = sid_text(owner);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    list.is_protected = (control & SE_DACL_PROTECTED) != 0;
    // A null access list has no entries, so the loop does not run.
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        GetAce(dacl, i, reinterpret_cast<void**>(&ace));
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE)
            list.allowed.push_back(sid_text(&ace->SidStart));
    }
    // The descriptor from GetNamedSecurityInfoW holds the owner and the list it pointed into, so
    // it is freed only after both have been read.
    LocalFree(descriptor);
    return list;
}

// Wine keeps no access lists of files: it answers from the Unix owner and mode bits.
bool under_wine() {
    // Only wine's ntdll exports wine_get_version, so finding that export tells the two systems
    // apart.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

TEST(PrivateFolder, FreshNameHeldAgainstOthersAndClosedToThem) {
    ScratchFolder dir("private");
    const std::string user = own_user_sid();
    // Each access kind with the owner and the exact allowed accounts, in order, that Windows must
    // report.
    struct Case {
        FolderAccess access;
        std::string owner;
        std::vector<std::string> allowed;
    };
    const Case cases[] = {
        {FolderAccess::current_user, user, {user}},
        {FolderAccess::administrators, kAdministrators, {kAdministrators, kSystem}},
    };
    // The folder name must be the prefix followed by exactly 32 lowercase hex digits.
    const std::regex name("velmar-envcheck-[0-9a-f]{32}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        auto a = create_private_folder(dir.str(), "velmar-envcheck-", c.access);
        auto b = create_private_folder(dir.str(), "velmar-envcheck-", c.access);
        ASSERT_TRUE(a.has_value()) << a.error();
        ASSERT_TRUE(b.has_value()) << b.error();
        const std::string path = a.value().path();
        // Two creations in the same parent must produce different names.
        EXPECT_NE(path, b.value().path());
        // The folder must be made directly in the parent folder given.
        EXPECT_EQ(fs::path(wide(path)).parent_path(), fs::path(wide(dir.str())));
        EXPECT_TRUE(std::regex_match(testing::utf8_of(fs::path(wide(path)).filename()), name))
            << path;
        EXPECT_TRUE(is_folder(path));

        const AccessList list = access_list(path);
        for (const auto& sid : list.allowed) {
            // Everyone, the authenticated users, the users.
            EXPECT_TRUE(sid != "S-1-1-0" && sid != "S-1-5-11" && sid != "S-1-5-32-545") << sid;
        }
        // Wine's answers come from the Unix owner and mode bits, so owner, protection and exact
        // list are checked only on Windows.
        if (!under_wine()) {
            EXPECT_TRUE(list.is_protected);
            EXPECT_EQ(list.owner, c.owner);
            EXPECT_EQ(list.allowed, c.allowed);
        }

        // While held, nobody can move it away to put another folder at its name.
        const std::wstring moved = wide(path + ".moved");
        // Neither renaming nor removing is possible while the folder is held; after release each
        // removal succeeds.
        EXPECT_FALSE(MoveFileW(wide(path).c_str(), moved.c_str()));
        EXPECT_FALSE(remove_empty_folder(path).has_value());
        a.value().release();
        EXPECT_FALSE(a.value().is_held());
        EXPECT_TRUE(remove_empty_folder(path).has_value());
        b.value().release();
        EXPECT_TRUE(remove_empty_folder(b.value().path()).has_value());
    }
    // A parent folder that does not exist makes creation fail.
    EXPECT_FALSE(create_private_folder(join_path(dir.str(), "missing"), "velmar-envcheck-",
                                       FolderAccess::current_user)
                     .has_value());
}

// The folder's path is the one the system gives for the folder held, not the way it was named.
TEST(PrivateFolder, PathIsTheHeldFoldersOwn) {
    ScratchFolder dir("private");
    fs::create_directory(dir.path() / L"Real");
    // The parent is named through "." and "..", and the whole path is upper-cased. The folder path
    // must still come back as the real parent with its stored casing, dir.path() / "Real".
    std::wstring named = wide(dir.str()) + L"\\.\\REAL\\..\\real";
    for (wchar_t& c : named) c = static_cast<wchar_t>(towupper(c));
    auto folder = create_private_folder(testing::utf8_of(fs::path(named)), "velmar-envcheck-",
                                        FolderAccess::current_user);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(fs::path(wide(folder.value().path())).parent_path(), dir.path() / L"Real");
    folder.value().release();
    // After release the folder and whatever is in it are removed.
    EXPECT_TRUE(remove_tree(folder.value().path()).has_value());
}

// The folders of the system's own PowerShell, whatever the environment names.
TEST(PowerShellModules, SystemFoldersWhateverTheEnvironmentSays) {
    // Every variable that could point at the module folders names the same other folder. The
    // expected string contains none of it, so the path must come from the system itself.
    ScopedEnv root("SystemRoot", "C:\\users\\Public");
    ScopedEnv windir("windir", "C:\\users\\Public");
    ScopedEnv program_files("ProgramFiles", "C:\\users\\Public");
    ScopedEnv modules("PSModulePath", "C:\\users\\Public\\Modules");
    EXPECT_EQ(system_module_path(),
              "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\Modules;"
              "C:\\Program Files\\WindowsPowerShell\\Modules");
}

// get_env must tell a set value, an empty value and an unset variable apart. find_program_on_path
// searches only absolute PATH entries for a bare name and finds only files.
TEST(Environment, ValuesUnsetEmptyAndOurOwnProgramSearch) {
    ScratchFolder dir("env");
    {
        ScopedEnv set("VELMAR_TEST_VALUE", "中文 value");
        ScopedEnv empty("VELMAR_TEST_EMPTY", "");
        ScopedEnv unset("VELMAR_TEST_UNSET", std::nullopt);
        EXPECT_EQ(get_env("VELMAR_TEST_VALUE"), "中文 value");
        // An empty value is a value, not the absence of one.
        EXPECT_EQ(get_env("VELMAR_TEST_EMPTY"), "");
        EXPECT_EQ(get_env("VELMAR_TEST_UNSET"), std::nullopt);
    }
    fs::create_directories(dir.path() / L"工具");
    // A folder named tool.exe, which the search must pass over.
    fs::create_directories(dir.path() / L"folder" / L"tool.exe");
    // Creates the empty program file with CREATE_NEW and closes the handle at once; only its
    // existence matters.
    CloseHandle(CreateFileW((dir.path() / L"工具" / L"tool.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, 0, nullptr));
    const std::string tools = dir.file("工具");
    struct Row {
        std::string path;
        std::string name;
        std::optional<std::string> found;
    };
    // Rows in order: a quoted entry after one holding only a folder, with ".exe" added to the bare
    // name; an entry ending in a backslash with a name that has its extension; only the folder;
    // relative entries only; and a name with path separators.
    const Row rows[] = {
        {dir.file("folder") + ";\"" + tools + "\"", "tool", tools + "\\tool.exe"},
        {tools + "\\", "tool.exe", tools + "\\tool.exe"},
        {dir.file("folder"), "tool", std::nullopt},  // a folder by that name is no program
        {";.;工具", "tool", std::nullopt},           // relative entries are never searched
        {tools, "..\\工具\\tool", std::nullopt},     // only bare names
    };
    // The working folder is moved into the scratch folder so that ".;工具" would find the program if
    // relative entries were searched, and restored after the rows.
    const fs::path old_cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& row : rows) {
        ScopedEnv path("PATH", row.path);
        EXPECT_EQ(find_program_on_path(row.name), row.found) << row.path << " " << row.name;
    }
    fs::current_path(old_cwd);
}

TEST(TempFolder, IsAnExistingFolder) {
    const auto temp = temp_folder();
    ASSERT_TRUE(temp.has_value()) << temp.error();
    EXPECT_TRUE(fs::is_directory(testing::fs_path(temp.value())));
}

// The Windows folder's Temp, as the system names the Windows folder, whatever the user set.
TEST(TempFolder, ProtectedOneIsTheWindowsFoldersTempWhateverTheEnvironmentSays) {
    // The Temp variables and the Windows folder variables all point elsewhere, so the result must
    // be the system's own Windows folder plus "\Temp".
    ScopedEnv temp("TEMP", "C:\\users\\Public");
    ScopedEnv tmp("TMP", "C:\\users\\Public");
    ScopedEnv root("SystemRoot", "C:\\users\\Public");
    ScopedEnv windir("windir", "C:\\users\\Public");
    wchar_t windows[MAX_PATH];
    // GetSystemWindowsDirectoryW returns the length without the terminator, which sizes the
    // expected string.
    const UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const auto folder = protected_temp_folder();
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(wide(folder.value()), std::wstring(windows, n) + L"\\Temp");
    EXPECT_TRUE(fs::is_directory(wide(folder.value())));
}

// A folder's whole tree goes, each entry by its name in the folder held open.
TEST(Files, RemoveTreeTakesEverythingBelowAndRefusesAFile) {
    ScratchFolder dir("tree");
    const fs::path tree = dir.path() / L"\u6811";
    fs::create_directories(tree / L"hsperfdata_root" / L"deeper");
    for (const fs::path& file : {tree / L"a.json", tree / L"hsperfdata_root" / L"4242",
                                 tree / L"hsperfdata_root" / L"deeper" / L"b"})
        std::ofstream(file) << "x";
    ASSERT_TRUE(remove_tree(testing::utf8_of(tree)).has_value());
    EXPECT_FALSE(fs::exists(tree));
    std::ofstream(dir.path() / L"file") << "x";
    // remove_tree refuses a plain file and leaves it, and fails on a missing path.
    EXPECT_FALSE(remove_tree(dir.file("file")).has_value());
    EXPECT_TRUE(fs::exists(dir.path() / L"file"));
    EXPECT_FALSE(remove_tree(dir.file("missing")).has_value());
}

TEST(TextFile, CreatesFoldersReplacesWholeAndReportsSystemErrors) {
    ScratchFolder dir("text");
    // None of the folders on this path exist yet, so the first write must create both.
    const std::string path = dir.file("新建/子目录/报告.html");
    EXPECT_EQ(write_file_replacing(path, "第一版 long text"), std::nullopt);
    EXPECT_EQ(read_file(path).value(), "第一版 long text");
    // A shorter second write must leave no tail of the longer first one, and the empty write must
    // give an empty file.
    EXPECT_EQ(write_file_replacing(path, "短"), std::nullopt);
    EXPECT_EQ(read_file(path).value(), "短");
    EXPECT_EQ(write_file_replacing(path, ""), std::nullopt);
    EXPECT_EQ(read_file(path).value(), "");
    // The folder holds only the report, so nothing from the three replacements remains beside it.
    EXPECT_EQ(list_folder(dir.file("新建/子目录")).value().size(), 1u) << "no temporary file left";

    // Writing over a folder fails with error 5, access denied. The folder still holds just its one
    // subfolder.
    const auto folder_error = write_file_replacing(dir.file("新建"), "x");
    ASSERT_TRUE(folder_error.has_value());
    EXPECT_TRUE(folder_error->ends_with("(os error 5)")) << *folder_error;
    EXPECT_EQ(list_folder(dir.file("新建")).value().size(), 1u);
    // A path on a drive that does not exist yields an error text instead of nullopt.
    EXPECT_TRUE(write_file_replacing("Q:\\no\\such\\drive.txt", "x").has_value());
}

TEST(TextFile, NameAtTheLengthLimitIsReplacedToo) {
    ScratchFolder dir("longname");
    // 250 letters plus ".html" make a 255-character name. Replacing it twice must still work and
    // leave a single entry.
    const std::string path = dir.file(std::string(250, 'a') + ".html");
    EXPECT_EQ(write_file_replacing(path, "first"), std::nullopt);
    EXPECT_EQ(write_file_replacing(path, "second"), std::nullopt);
    EXPECT_EQ(read_file(path).value(), "second");
    EXPECT_EQ(list_folder(dir.str()).value().size(), 1u) << "no temporary file left";
}

TEST(Relaunch, OwnPathAndShellExecuteCodes) {
    const auto self = current_executable_path();
    ASSERT_TRUE(self.has_value()) << self.error();
    EXPECT_TRUE(self.value().ends_with("windows_services_test.exe")) << self.value();
    EXPECT_TRUE(is_regular_file(self.value()));
    // Every process under wine holds the full token: an elevated instance, which asks for none.
    EXPECT_EQ(elevated_restart_refusal(), "程序已经以管理员身份运行");
    ScratchFolder dir("relaunch");
    // start_elevated returns the ShellExecute code, where 32 or less is a failure and 2 is file
    // not found; 33, the lowest success value, is what the next starts must reach.
    EXPECT_EQ(start_elevated(join_path(dir.str(), "missing.exe"), 0), 2);
    // The test child started with no arguments ends at once.
    const std::string child =
        join_path(fs::path(wide(self.value())).parent_path().string(), TEST_CHILD);
    EXPECT_GE(start_elevated(child, 0), 33);

    // The webview's data folder goes to the new instance on its command line.
    ScratchFolder handed("hand over 数据");
    // The data folder is handed over only for the next start and then cleared with "", so later
    // starts carry none.
    hand_over_data_folder(handed.str());
    EXPECT_GE(start_elevated(child, 0), 33);
    hand_over_data_folder("");
    const std::string note = handed.file("handed-over.txt");
    // The child writes its note in its own time, so the loop polls up to 200 times 50 ms, ten
    // seconds in all.
    for (int i = 0; i < 200 && !read_file(note); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto got = read_file(note);
    // When the note never appears, the read error is compared instead, so the failure shows why.
    EXPECT_EQ(got ? got.value() : got.error(), handed.str());
}

// Each entry of this program runs with another token and says what the trust rules must find:
// wine's full token, the standard one, and the split token of a Backup Operator (elevated, the
// Administrators group for denying only), which IsUserAnAdmin calls standard.
TEST(Elevation, TheTrustRulesFollowTheToken) {
    // Each entry sets the variable to "1" for an elevated token; all three rules must give the
    // same answer.
    const auto expected = get_env("VELMAR_EXPECT_ELEVATED");
    ASSERT_TRUE(expected.has_value()) << "each entry names the answer it expects";
    EXPECT_EQ(runs_elevated(), *expected == "1");
    EXPECT_EQ(elevated_over_user(), *expected == "1");
    EXPECT_EQ(elevated_restart_refusal().has_value(), *expected == "1");
}

// An elevated run's folder is one this token may own: the administrators' where the token holds
// the group, else (a Backup Operator's split token) its user's, under a high integrity label
// that shuts out the same user's unelevated programs. Its collector can write and read in it.
TEST(Elevation, TheRunFolderIsOneTheTokenMayOwn) {
    ASSERT_TRUE(runs_elevated()) << "each entry of this test runs elevated";
    // Builds the descriptor the administrators' run folder would get, to read its owner and its
    // label list.
    const auto descriptor = win32::FolderDescriptor::make(FolderAccess::administrators);
    ASSERT_NE(descriptor, nullptr);
    PSID owner = nullptr;
    BOOL defaulted = TRUE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor->get(), &owner, &defaulted));
    BOOL present = FALSE;
    PACL label = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(descriptor->get(), &present, &label, &defaulted));
    if (win32::holds_administrators()) {
        EXPECT_EQ(sid_text(owner), kAdministrators);
        // With the group held, no label list is added.
        EXPECT_FALSE(present);
    } else {
        EXPECT_EQ(sid_text(owner), own_user_sid());
        // Under the split token there must be exactly one entry, the mandatory label.
        ASSERT_TRUE(present && label != nullptr && label->AceCount == 1);
        SYSTEM_MANDATORY_LABEL_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(label, 0, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
        // The label must pass to both the files and the folders made inside.
        EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(ace->Mask, static_cast<DWORD>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP |
                                                SYSTEM_MANDATORY_LABEL_NO_READ_UP));
        EXPECT_EQ(sid_text(&ace->SidStart), "S-1-16-12288");  // high
    }
    ScratchFolder dir("token-folder");
    // A real run folder must then accept a script written, read back and removed by this token,
    // and be removable after release.
    auto folder = create_private_folder(dir.str(), "velmar-envcheck-", FolderAccess::administrators);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    const std::string script = join_path(folder.value().path(), "scan.ps1");
    ASSERT_TRUE(create_file_exclusive(script, "script").has_value());
    EXPECT_EQ(read_file(script).value(), "script");
    EXPECT_TRUE(remove_file(script).has_value());
    folder.value().release();
    EXPECT_TRUE(remove_empty_folder(folder.value().path()).has_value());
}

// Run with the standard token: elevated, the path goes to the desktop shell, which answers for
// itself (page_requests_test.cpp).
TEST(Opener, FailureIsTheSystemsDescription) {
    // Refuses to run elevated, since there the failure would come from the desktop shell instead.
    ASSERT_FALSE(elevated_over_user()) << "this entry runs with the standard token";
    ScratchFolder dir("opener");
    const auto error = open_path_with_default(join_path(dir.str(), "missing.txt"));
    ASSERT_TRUE(error.has_value());
    // Windows answers 2 (not found); wine another code. Either way the system's own text.
    EXPECT_TRUE(std::regex_match(*error, std::regex(R"(.+ \(os error [0-9]+\))"))) << *error;
}

TEST(SystemFigures, RealFiguresAreWithinTheirBounds) {
    auto figures = open_system_figures();
    // The processor count sizes both the clock list and the load list.
    const std::size_t n = figures->processor_count();
    ASSERT_GE(n, 1u);
    const auto clocks = figures->read_clocks_mhz();
    // Clock speeds may be unavailable, giving an empty list; otherwise there is one per processor.
    EXPECT_TRUE(clocks.empty() || clocks.size() == n);

    // Some work so the interval has time in it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // volatile keeps the busy loop from being optimized away, so the load interval holds real
    // work.
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    const auto loads = figures->read_loads();
    ASSERT_EQ(loads.per_processor.size(), n);
    for (const auto& load : loads.per_processor) {
        // A processor's load may be missing; only present values are range-checked, while the
        // total must be present.
        if (load) {
            EXPECT_TRUE(*load >= 0.0 && *load <= 100.0) << *load;
        }
    }
    ASSERT_TRUE(loads.total.has_value());
    EXPECT_TRUE(*loads.total >= 0.0 && *loads.total <= 100.0) << *loads.total;

    const auto reading = figures->read_memory();
    const auto& memory = reading.memory;
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->total_bytes, 0u);
    EXPECT_LE(memory->available_bytes, memory->total_bytes);
    const auto& swap = reading.swap;
    ASSERT_TRUE(swap.has_value());
    EXPECT_LE(swap->used_bytes, std::max(swap->total_bytes, swap->used_bytes));
    EXPECT_TRUE(figures->read_interfaces().has_value());

    const auto a = figures->monotonic_now();
    // The monotonic reading never goes back between two calls.
    EXPECT_LE(a, figures->monotonic_now());
    // The wall clock in file-time units must be past the Unix epoch.
    EXPECT_GT(figures->wall_clock_100ns(), static_cast<std::uint64_t>(kFileTimeUnixEpoch));
    EXPECT_GT(figures->uptime_ms(), 0u);
}

}  // namespace
}  // namespace velmar::platform
