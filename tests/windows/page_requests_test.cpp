// What the page may have done for it, run as wine runs every process: with the full token, so
// that this test is an elevated instance and its page's requests are not the user's word.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/scratch_folder.hpp"
#include "accounts.hpp"
#include "platform/elevation.hpp"
#include "platform/files.hpp"
#include "platform/opener.hpp"
#include "platform/page_file.hpp"
#include "platform/system_error.hpp"
#include "platform/text_file.hpp"
#include "platform/win32/full_path.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/shell_open.hpp"
#include "platform/win32/user_rights.hpp"
#include "platform/win32/wide.hpp"
#include "started_children.hpp"

namespace velmar::platform {
namespace {

using testing::ScratchFolder;
namespace fs = std::filesystem;

constexpr char only_the_chosen[] = "以管理员身份运行时只写入保存对话框最后选定的文件";

std::wstring wide(const std::string& text) {
    return win32::to_wide(text).value();
}

bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string system_folder() {
    wchar_t folder[MAX_PATH];
    GetSystemDirectoryW(folder, MAX_PATH);
    return win32::to_utf8(folder);
}

TEST(ElevatedPage, WritesOnlyTheSaveDialogsLastPathOnce) {
    ASSERT_TRUE(elevated_over_user()) << "wine runs every process with the full token";
    ScratchFolder dir("page-write");
    const std::string planted = join_path(system_folder(), "velmar-planted.cmd");
    const std::string chosen = dir.file("报告.html");
    const std::string other = dir.file("other.html");
    const auto refused = [](const std::optional<std::string>& cause) {
        return cause && cause->starts_with(only_the_chosen);
    };

    EXPECT_TRUE(refused(write_page_file(planted, "@echo planted")));  // no dialog yet
    note_save_dialog_path(chosen);
    EXPECT_TRUE(refused(write_page_file(planted, "@echo planted")));
    EXPECT_TRUE(refused(write_page_file(other, "x")));
    EXPECT_EQ(write_page_file(chosen, "<html>一份报告</html>"), std::nullopt);
    EXPECT_EQ(read_file(chosen).value(), "<html>一份报告</html>");
    EXPECT_TRUE(refused(write_page_file(chosen, "again")));  // once
    EXPECT_EQ(read_file(chosen).value(), "<html>一份报告</html>");
    // The next dialog's path replaces the last one.
    note_save_dialog_path(other);
    note_save_dialog_path(chosen);
    EXPECT_TRUE(refused(write_page_file(other, "x")));
    EXPECT_EQ(write_page_file(chosen, "second"), std::nullopt);
    EXPECT_EQ(read_file(chosen).value(), "second");
    // A cancelled dialog leaves no path to write.
    note_save_dialog_path(chosen);
    note_save_dialog_path(std::nullopt);
    EXPECT_TRUE(refused(write_page_file(chosen, "third")));
    EXPECT_EQ(read_file(chosen).value(), "second");
    EXPECT_EQ(list_folder(dir.str()).value().size(), 1u) << "no temporary file left";

    EXPECT_FALSE(exists(planted));
    EXPECT_FALSE(exists(other));
}

// Wine, like Windows for a program that may not act as part of the system, hands out the linked
// token at identification level only, and wine has no shell window to take the user's rights
// from: the write then goes through no link and makes no folder.
TEST(ElevatedPage, WithoutTheUsersRightsNoFolderIsMade) {
    ScratchFolder dir("page-folders");
    const std::string nested = dir.file("new\\report.json");
    note_save_dialog_path(nested);
    const auto missing = write_page_file(nested, "x");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, "以管理员身份运行时不创建文件夹，而路径中的文件夹不存在");
    EXPECT_FALSE(exists(dir.file("new")));
}

// Its own CTest entry: where the system makes no links it reports as skipped.
TEST(ElevatedPage, WithoutTheUsersRightsNoLinkIsFollowed) {
    ScratchFolder dir("page-links");
    fs::create_directories(dir.path() / "real");
    const std::string link = dir.file("link");
    CreateSymbolicLinkW(wide(link).c_str(), wide(dir.file("real")).c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY);
    const DWORD attributes = GetFileAttributesW(wide(link).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        GTEST_SKIP() << "this system makes no links";  // wine 8 answers success and makes none
    }
    const std::string through = dir.file("link\\report.json");
    note_save_dialog_path(through);
    EXPECT_EQ(write_page_file(through, "x"), "以管理员身份运行时不经由链接或联接点写入");
    EXPECT_FALSE(exists(dir.file("real\\report.json")));
}

// `sddl` with "U" standing for the user of this process.
std::wstring for_this_user(std::wstring sddl) {
    const std::wstring user = wide(own_user_sid());
    for (std::size_t at; (at = sddl.find(L";U)")) != std::wstring::npos;)
        sddl.replace(at, 3, L";" + user + L")");
    return sddl;
}

// A security descriptor from its text form ("U" for the user of this process); an owner and a
// group are given where the text names none.
class Descriptor {
  public:
    explicit Descriptor(const wchar_t* sddl, const wchar_t* owner = L"O:SYG:SY") {
        if (sddl)
            ConvertStringSecurityDescriptorToSecurityDescriptorW(
                for_this_user(owner + std::wstring(sddl)).c_str(), SDDL_REVISION_1, &sd_, nullptr);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { LocalFree(sd_); }
    PSECURITY_DESCRIPTOR get() const { return sd_; }

  private:
    PSECURITY_DESCRIPTOR sd_ = nullptr;
};

// A folder or file made with the access list `sddl` ("U" for the user of this process).
class Secured {
  public:
    Secured(const std::wstring& path, const wchar_t* sddl, bool folder)
        : path_(path), folder_(folder) {
        // The system makes this process the owner.
        const Descriptor descriptor(sddl, L"");
        SECURITY_ATTRIBUTES security{sizeof security, descriptor.get(), FALSE};
        if (folder) {
            CreateDirectoryW(path.c_str(), &security);
        } else {
            CloseHandle(
                CreateFileW(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW, 0, nullptr));
        }
    }
    Secured(const Secured&) = delete;
    Secured& operator=(const Secured&) = delete;
    ~Secured() { folder_ ? RemoveDirectoryW(path_.c_str()) : DeleteFileW(path_.c_str()); }

  private:
    std::wstring path_;
    bool folder_;
};

constexpr char cannot_add[] = "无权在这个文件夹中新建文件";
constexpr char cannot_replace[] = "无权替换这个文件";

// What the user's own access decides where the elevated write cannot take their token: adding
// to the folder, and for a file there already, deleting it (its own right or the folder's right
// to delete what it holds) and writing it. (Wine keeps no access list finer than a file's mode
// bits: the lists are given here as the system would read them.)
TEST(ElevatedPage, WithoutTheUsersTokenTheirAccessDecides) {
    // FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE, and with FILE_DELETE_CHILD.
    constexpr const wchar_t* add = L"D:P(A;;0x100023;;;U)";
    constexpr const wchar_t* add_and_delete = L"D:P(A;;0x100063;;;U)";
    struct Row {
        const char* name;
        const wchar_t* folder;
        const wchar_t* file;  // nothing: no file at the name yet
        const char* refused;  // nothing: allowed
    };
    const Row rows[] = {
        {"the user's folder", L"D:P(A;;FA;;;U)", nullptr, nullptr},
        {"the system's folder", L"D:P(A;;FA;;;SY)", nullptr, cannot_add},
        {"a folder the user may only read", L"D:P(A;;FR;;;U)", nullptr, cannot_add},
        {"the user's file", add, L"D:P(A;;FA;;;U)", nullptr},
        {"the system's file", add, L"D:P(A;;FA;;;SY)", cannot_replace},
        {"a file the user may delete, not write", add, L"D:P(A;;0x130089;;;U)", cannot_replace},
        {"a file the folder lets the user delete", add_and_delete, L"D:P(A;;FW;;;U)", nullptr},
        {"a file the user may only read", add_and_delete, L"D:P(A;;FR;;;U)", cannot_replace},
    };
    HANDLE raw = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &raw));
    const win32::Handle token(raw);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Descriptor folder(row.folder), file(row.file);
        ASSERT_NE(folder.get(), nullptr);
        const auto refusal = win32::refusal_by_access(token.get(), folder.get(), file.get());
        if (row.refused) {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_NE(refusal->find(row.refused), std::string::npos) << *refusal;
        } else {
            EXPECT_EQ(refusal, std::nullopt);
        }
    }
}

// The same through the page's write, with the linked token wine hands out at identification
// level: a folder only the system may change (as the system folder is on Windows) gets nothing,
// and a file of the system's in a folder of the user's keeps what it holds.
TEST(ElevatedPage, WithoutTheUsersTokenNothingIsWrittenWhereTheyMayNot) {
    ScratchFolder dir("system-owned");
    const Secured system_folder(wide(dir.file("system")), L"D:P(A;;FA;;;SY)", true);
    const Secured user_folder(wide(dir.file("user")), L"D:P(A;;0x100023;;;U)", true);
    const Secured system_file(wide(dir.file("user\\kept.json")), L"D:P(A;;FA;;;SY)", false);
    const struct {
        std::string path;
        const char* refused;
    } rows[] = {
        {dir.file("system\\velmar-planted.cmd"), cannot_add},
        {dir.file("user\\kept.json"), cannot_replace},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        note_save_dialog_path(row.path);
        const auto cause = write_page_file(row.path, "@echo planted");
        ASSERT_TRUE(cause.has_value());
        EXPECT_NE(cause->find(row.refused), std::string::npos) << *cause;
    }
    EXPECT_FALSE(exists(dir.file("system\\velmar-planted.cmd")));
    EXPECT_EQ(read_file(dir.file("user\\kept.json")).value(), "");
    EXPECT_EQ(list_folder(dir.file("user")).value().size(), 1u) << "no temporary file left";
}

// The folder of a full path, in each form a root takes.
TEST(FullPath, TheFolderOfEachRootsForm) {
    const struct {
        const wchar_t* path;
        std::size_t root;
        std::optional<std::wstring> folder;
    } rows[] = {
        {LR"(C:\x)", 3, LR"(C:\)"},
        {LR"(C:\d\x)", 3, LR"(C:\d)"},
        {LR"(\\s\sh\x)", 7, LR"(\\s\sh\)"},
        {LR"(\\s\sh\d\x)", 7, LR"(\\s\sh\d)"},
        {LR"(\\?\C:\x)", 7, LR"(\\?\C:\)"},
        {LR"(\\?\C:\d\x)", 7, LR"(\\?\C:\d)"},
        {LR"(\\?\UNC\s\sh\x)", 13, LR"(\\?\UNC\s\sh\)"},
        {LR"(\\?\UNC\s\sh\d\x)", 13, LR"(\\?\UNC\s\sh\d)"},
        // A root itself is in no folder; a text without a root names none.
        {LR"(C:\)", 3, std::nullopt},
        {LR"(\\s\sh\)", 7, std::nullopt},
        {LR"(\\s\sh)", std::wstring::npos, std::nullopt},
        {LR"(C:x)", std::wstring::npos, std::nullopt},
        {LR"(x)", std::wstring::npos, std::nullopt},
        {L"mailto:x@example.invalid", std::wstring::npos, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(win32::to_utf8(row.path));
        EXPECT_EQ(win32::root_length(row.path), row.root);
        EXPECT_EQ(win32::folder_of(row.path), row.folder);
    }
}

TEST(TextFile, APathThatCannotNameAFileWritesNothing) {
    ScratchFolder dir("bad-names");
    const std::string refused = system_error_text(ERROR_INVALID_NAME);
    const std::string cases[] = {
        dir.file("cut") + std::string("\0tail.txt", 9),  // would write "cut"
        dir.str() + "\\a:stream.txt",                    // a stream of the file "a"
        dir.file("a<b.txt"),
        dir.file("a>b.txt"),
        dir.file("a\"b.txt"),
        dir.file("a|b.txt"),
        dir.file("a?b.txt"),
        dir.file("a*b.txt"),
        dir.file("tab\there.txt"),
        dir.file("sub\x01") + "\\x.txt",
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(write_file_replacing(path, "x"), refused) << path;
    }
    EXPECT_TRUE(list_folder(dir.str()).value().empty());
    // The long and device forms' own marks and the drive's colon name a file.
    const std::string long_form = "\\\\?\\" + dir.file("long.txt");
    EXPECT_EQ(write_file_replacing(long_form, "long"), std::nullopt);
    EXPECT_EQ(read_file(dir.file("long.txt")).value(), "long");
    const std::string device_form = "\\\\.\\" + dir.file("device.txt");
    EXPECT_EQ(write_file_replacing(device_form, "device"), std::nullopt);
    EXPECT_EQ(read_file(dir.file("device.txt")).value(), "device");
}

TEST(TextFile, AFullLengthPathIsReplacedWithoutLongPathSupport) {
    // MAX_PATH less the NUL: a direct write reaches it, so the replacement must as well. (Wine
    // has no such limit: here this only shows that the long form is taken correctly.)
    ScratchFolder dir("full-length");
    std::string folder = dir.str();
    while (folder.size() + 1 + 100 + 12 < MAX_PATH - 1)
        folder = join_path(folder, std::string(100, 'd'));
    folder = join_path(folder, std::string(MAX_PATH - 1 - folder.size() - 1 - 8 - 1, 'e'));
    const std::string path = join_path(folder, "r.txt.gz");
    ASSERT_EQ(path.size(), static_cast<std::size_t>(MAX_PATH - 1));
    EXPECT_EQ(write_file_replacing(path, "first"), std::nullopt);
    EXPECT_EQ(write_file_replacing(path, "second"), std::nullopt);
    EXPECT_EQ(read_file(path).value(), "second");
    EXPECT_EQ(list_folder(folder).value().size(), 1u) << "no temporary file left";
}

// The machine's handler of an address scheme, replaced for one test.
class SchemeHandler {
  public:
    SchemeHandler(const wchar_t* scheme, const std::wstring& command)
        : key_(std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command") {
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
        wchar_t old[1024] = L"";
        DWORD bytes = sizeof old;
        if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                             &bytes) == ERROR_SUCCESS) {
            old_ = old;
        }
        set(key, command);
        RegCloseKey(key);
    }
    ~SchemeHandler() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, KEY_SET_VALUE, &key) == 0) {
            set(key, old_);
            RegCloseKey(key);
        }
    }

  private:
    static void set(HKEY key, const std::wstring& value) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    std::wstring key_;
    std::wstring old_;
};

// Elevated, "show in folder" opens only a folder that exists and that the text names itself:
// the text of a program or of a protocol would be started by the shell.
TEST(ElevatedPage, RevealOpensOnlyAnExistingFolder) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::string child = win32::to_utf8((fs::path(own).parent_path() / TEST_CHILD).wstring());
    for (const std::string& item : {child + "\\x.txt", std::string("mailto:someone/x")}) {
        EXPECT_TRUE(win32::reveal_in_folder(item).has_value()) << item;
    }
    // A text that names no folder of its own would name the current one (System32, as an
    // elevated instance is started): it is refused, not opened.
    for (const char* item : {"mailto:x@example.invalid", "report.json", "C:report.json", "C:\\"}) {
        EXPECT_EQ(win32::reveal_in_folder(item),
                  "以管理员身份运行时只打开完整路径所在的文件夹，而这段文字没有指明文件夹")
            << item;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const std::wstring& started : children_of(GetCurrentProcessId())) {
        EXPECT_NE(started, fs::path(TEST_CHILD).wstring()) << "the program was started";
    }
}

TEST(ElevatedPage, StartsNoHandlerItself) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring child = (fs::path(own).parent_path() / TEST_CHILD).wstring();
    // A handler that stays a while, so that a start from here would be seen among our children.
    const SchemeHandler mail(L"mailto", L"\"" + child + L"\" sleep 3000");
    // (A folder is opened by the desktop shell in a window that stays: the program test shows
    // that one, under a display of its own.)
    const auto url = open_url_with_default("mailto:someone@example.com");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // (Wine's COM may start the desktop shell itself from here; it is no handler.)
    for (const std::wstring& started : children_of(GetCurrentProcessId())) {
        EXPECT_NE(started, fs::path(TEST_CHILD).wstring()) << "the handler was started from here";
    }
    // Without a desktop shell in this session the request fails with the reason; handed to one,
    // it is the shell's to answer.
    if (url) {
        EXPECT_NE(url->find("已登录用户的桌面外壳"), std::string::npos) << *url;
    }
}

}  // namespace
}  // namespace velmar::platform
