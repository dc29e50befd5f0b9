#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "../support/scratch_folder.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "scan/bounded_capture.hpp"
#include "scan/runner.hpp"
#include "scan/steps.hpp"

namespace velmar::scan {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::ScratchFolder;
using Clock = std::chrono::steady_clock;

const std::string kFixtures = FIXTURES;

std::string quote_regex(std::string_view text) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// Entries left in a folder.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(testing::fs_path(folder))) {
        names.push_back(testing::utf8_of(e.path().filename()));
    }
    return names;
}

// Alive and not a zombie.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

bool gone_soon(pid_t pid) {
    for (int i = 0; i < 300 && running(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !running(pid);
}

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path v1 = root_.path() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        fs::create_directories(v1);
        fs::create_symlink(STAND_IN, v1 / "powershell.exe");
        fs::create_directories(root_.path() / "bin");
        fs::create_symlink(STAND_IN, root_.path() / "bin" / "powershell");
        fs::create_directories(root_.path() / "temp");
        env("SystemRoot", root_.file("Windows"));
        env("PATH", "/usr/bin:/bin");
        env("STAND_IN_MODE", "ok");
        env("STAND_IN_SCRIPT", SCRIPT_SOURCE);
        env("STAND_IN_FIXTURE", kFixtures + "/report.json");
        env("STAND_IN_PIDS", root_.file("pids"));
        env("STAND_IN_SEEN", root_.file("seen"));
        fs::create_directory(root_.path() / "outside");
        std::ofstream(root_.path() / "outside" / "keep") << "keep";
        env("STAND_IN_GUARDED", root_.file("outside"));
        // What the user's environment names is never where PowerShell looks for its modules.
        env("PSModulePath", root_.file("user-modules"));
        config_.time_limit = std::chrono::seconds(15);  // roomy: the machine may be busy
        config_.temp_folder = temp();
    }

    void env(const char* name, std::optional<std::string> value) {
        envs_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
    }
    std::string temp() const { return root_.file("temp"); }
    std::pair<pid_t, pid_t> pids() const {
        std::ifstream in(root_.file("pids"));
        pid_t a = 0, b = 0;
        in >> a >> b;
        return {a, b};
    }
    // The result path a run in `folder` uses, as a pattern: in a run folder of its own.
    static std::string result_pattern(const std::string& folder) {
        const std::string prefix = quote_regex(std::string(kFilePrefix));
        return quote_regex(folder + "/") + prefix + "[0-9a-f]{32}/" + prefix +
               std::to_string(::getpid()) + "-[0-9]+\\.json";
    }

    ScratchFolder root_{"runner"};
    std::vector<std::unique_ptr<ScopedEnv>> envs_;
    RunnerConfig config_;
};

TEST_F(RunnerTest, EachModeGivesItsReportOrMessageAndLeavesNoFile) {
    struct Row {
        std::string mode;
        std::string fixture;      // report file for the modes that write one
        std::string folder;       // sub-folder of the temporary folder to run in, if any
        std::string error_regex;  // empty: a report is expected
        std::string version;      // its collectorVersion
    };
    const std::string failed = quote_regex("采集脚本执行失败（退出码 1）：");
    const std::string garbage_snippet = [] {
        std::ifstream in(kFixtures + "/report.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // The first 200 characters of the fixture are ASCII: the snippet is 200 bytes of it.
        EXPECT_GT(text.size(), 200u);
        return text.substr(0, 200) + "\u2026";
    }();
    // "xyz" and "错误" over and over: the first 500 characters.
    const std::string gbk_cut = [] {
        std::string text = "xyz";
        for (int i = 0; i < 248; ++i) text += "\u9519\u8BEF";
        return text + "\u9519\u2026";
    }();
    const std::string quirky = "O'Brien \u2019\u4E34\u65F6\u2018 \u201A\u201B";
    const Row rows[] = {
        {"ok", "report.json", "", "", " 1.2.0 "},
        {"ok", "blank_version.json", "", "", "unknown"},
        {"ok", "report.json", quirky, "", " 1.2.0 "},
        // Folders and links that programs the collector started left in the run folder.
        {"subfolder", "report.json", "", "", " 1.2.0 "},
        {"gbk", "", "", failed + quote_regex("错误: WMI"), ""},
        {"stdout-only", "", "", failed + "only on stdout", ""},
        {"silent-fail", "", "", failed + quote_regex("（脚本没有输出错误详情）"), ""},
        {"bad-bytes", "", "", failed + quote_regex("（错误输出编码无法识别，已省略原始内容）"), ""},
        {"flood", "", "", failed + repeat('e', 500) + "\u2026", ""},
        {"gbk-flood", "", "", failed + quote_regex(gbk_cut), ""},
        {"no-result", "", "",
         quote_regex("采集脚本没有生成结果文件（No such file or directory (os error 2)）：") +
             "<result>",
         ""},
        {"not-utf8", "", "",
         quote_regex("采集脚本没有生成结果文件（stream did not contain valid UTF-8）：") +
             "<result>",
         ""},
        {"folder", "", "", quote_regex("采集脚本没有生成结果文件（") + ".*）：<result>", ""},
        // A link at the result name is not followed, not even to a good report.
        {"link", "report.json", "",
         quote_regex(
             "采集脚本没有生成结果文件（Too many levels of symbolic links (os error 40)）：") +
             "<result>",
         ""},
        {"bom-only", "", "", quote_regex("采集脚本输出为空：没有采到任何数据"), ""},
        {"garbage", "report.json", "",
         quote_regex("返回的 JSON 无法解析：" + garbage_snippet +
                     "（JSON 读取器：trailing characters") +
             ".*）",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode + " " + row.fixture + " " + row.folder);
        std::string folder = temp();
        if (!row.folder.empty()) {
            folder = platform::join_path(temp(), row.folder);
            fs::create_directory(testing::fs_path(folder));
        }
        ScopedEnv mode("STAND_IN_MODE", row.mode);
        ScopedEnv fixture("STAND_IN_FIXTURE", kFixtures + "/" + row.fixture);
        RunnerConfig config = config_;
        config.temp_folder = folder;
        auto outcome = run_collector(config);

        if (row.error_regex.empty()) {
            ASSERT_TRUE(outcome.has_value()) << outcome.error();
            EXPECT_EQ(outcome.value().meta.collectorVersion, row.version);
        } else {
            ASSERT_FALSE(outcome.has_value());
            std::string pattern = row.error_regex;
            if (auto at = pattern.find("<result>"); at != std::string::npos) {
                pattern.replace(at, 8, result_pattern(folder));
            }
            EXPECT_TRUE(std::regex_match(outcome.error(), std::regex(pattern))) << outcome.error();
        }
        EXPECT_TRUE(leftovers(folder).empty()) << leftovers(folder).front();
        if (!row.folder.empty()) fs::remove(testing::fs_path(folder));
    }
    std::ifstream kept(root_.path() / "outside" / "keep");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "keep");
}

TEST_F(RunnerTest, ReportKeepsTheScriptsFactsUnderTheRunnersMeta) {
    auto outcome = run_collector(config_);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    const auto& r = outcome.value();
    EXPECT_EQ(r.system.hostname, "电脑-01");
    EXPECT_EQ(r.system.uptimeSec, 42u);
    EXPECT_EQ(r.meta.warnings, std::vector<std::string>{"slow section"});
    EXPECT_EQ(r.meta.elevationGains, std::vector<std::string>{"SMART"});
    EXPECT_NE(r.meta.scanMs, 1234);
    EXPECT_GT(r.meta.scanMs, 0);
    EXPECT_TRUE(std::regex_match(r.meta.generatedAt,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
        << r.meta.generatedAt;
    EXPECT_EQ(r.meta.isAdmin, ::geteuid() == 0);
}

TEST_F(RunnerTest, HangIsEndedAtTheLimitWithEverythingItStarted) {
    ScopedEnv mode("STAND_IN_MODE", "hang");
    config_.time_limit = std::chrono::milliseconds(3000);
    const auto start = Clock::now();
    auto outcome = run_collector(config_);
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), timeout_message(config_.time_limit));
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000) + std::chrono::seconds(10));
    const auto [child, grandchild] = pids();
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(gone_soon(child));
    EXPECT_TRUE(gone_soon(grandchild));
    EXPECT_TRUE(leftovers(temp()).empty());
}

TEST_F(RunnerTest, ProcessLeftHoldingThePipesDoesNotHoldTheAnswer) {
    ScopedEnv mode("STAND_IN_MODE", "grandchild");
    const auto start = Clock::now();
    auto outcome = run_collector(config_);
    // The left-behind process sleeps 300 s; the answer comes after the readers' grace.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome.value().meta.collectorVersion, " 1.2.0 ");
    EXPECT_TRUE(gone_soon(pids().second));
    EXPECT_TRUE(leftovers(temp()).empty());
}

// A helper that left PowerShell's group and holds the pipes: the answer comes as soon as
// PowerShell has ended, with what it wrote before, and also a hang is answered at the limit.
TEST_F(RunnerTest, HelperOutsideTheGroupHoldsNeitherTheAnswerNorItsText) {
    struct Row {
        std::string mode;
        std::chrono::milliseconds limit;
        std::string error;  // empty: the report
        bool hangs;
    };
    const Row rows[] = {
        {"escaped", std::chrono::seconds(15), "", false},
        {"escaped-fail", std::chrono::seconds(15), "采集脚本执行失败（退出码 1）：WMI broke",
         false},
        {"escaped-hang", std::chrono::seconds(2), timeout_message(std::chrono::seconds(2)), true},
    };
    // What the stand-in itself takes on this machine now; the answer may come later than that
    // only by a margin for a busy machine, far below the seconds a wait for the pipes would add.
    const auto before = Clock::now();
    ASSERT_TRUE(run_collector(config_).has_value());
    const auto own_run = Clock::now() - before;
    const auto margin = std::chrono::milliseconds(1500);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        ScopedEnv mode("STAND_IN_MODE", row.mode);
        RunnerConfig config = RunnerConfig{};  // the product's pipe grace
        config.time_limit = row.limit;
        config.temp_folder = temp();
        const auto start = Clock::now();
        auto outcome = run_collector(config);
        const auto elapsed = Clock::now() - start;
        const auto [child, helper] = pids();
        ASSERT_GT(helper, 0);
        ::kill(helper, SIGKILL);
        EXPECT_LT(elapsed, (row.hangs ? Clock::duration(row.limit) : own_run) + margin);
        if (row.error.empty()) {
            EXPECT_TRUE(outcome.has_value()) << outcome.error();
        } else {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error(), row.error);
        }
        EXPECT_TRUE(gone_soon(child));
        EXPECT_TRUE(leftovers(temp()).empty());
        fs::remove(root_.path() / "pids");
    }
}

TEST(Drain, KeepsAMebibyteAndReadsTheRestToTheEnd) {
    auto child = platform::spawn_process(
        {"/bin/sh", {"-c", "head -c 5000000 /dev/zero; echo done >&2; exit 3"}});
    ASSERT_TRUE(child.has_value()) << child.error();
    BoundedCapture kept[2];
    auto drained = child.value().drain(
        Clock::now() + std::chrono::seconds(20), std::chrono::milliseconds(50),
        [&](int stream, std::string_view bytes) { kept[stream].append(bytes); });
    ASSERT_TRUE(drained.has_value()) << drained.error();
    // The writer only gets to its last line when everything before it was read.
    EXPECT_EQ(drained.value().exit_code, 3u);
    EXPECT_EQ(kept[1].output().bytes, "done\n");
    EXPECT_EQ(kept[0].output().bytes.size(), kOutputLimit);
    EXPECT_TRUE(kept[0].output().cut);
}

TEST_F(RunnerTest, ProgramChoiceAndStartFailures) {
    const std::string not_found = "无法启动 PowerShell（powershell）：program not found";
    const fs::path plain = root_.path() / "Plain" / "System32" / "WindowsPowerShell" / "v1.0";
    fs::create_directories(plain);
    std::ofstream(plain / "powershell.exe") << "not a program\n";
    fs::permissions(plain / "powershell.exe", fs::perms::owner_read | fs::perms::owner_write);
    const std::string plain_exe = testing::utf8_of(plain / "powershell.exe");
    fs::create_directories(root_.path() / "Folder" / "System32" / "WindowsPowerShell" / "v1.0" /
                           "powershell.exe");
    const std::string with_bin = root_.file("bin") + ":/usr/bin:/bin";
    // A PowerShell planted where an empty SystemRoot would point: relative to the current folder.
    const fs::path here = root_.path() / "Here";
    fs::create_directories(here / "System32" / "WindowsPowerShell" / "v1.0");
    fs::create_symlink(STAND_IN,
                       here / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");
    struct CurrentFolder {
        fs::path old = fs::current_path();
        explicit CurrentFolder(const fs::path& to) { fs::current_path(to); }
        ~CurrentFolder() { fs::current_path(old); }
    } in_here(here);

    struct Row {
        std::optional<std::string> system_root;
        std::string path;
        std::string error;  // empty: the stand-in runs
    };
    const Row rows[] = {
        {std::nullopt, with_bin, ""},           // bare name, found on PATH
        {root_.file("Nowhere"), with_bin, ""},  // SystemRoot without PowerShell
        {root_.file("Folder"), with_bin, ""},   // powershell.exe is a folder
        {std::nullopt, "/usr/bin:/bin", not_found},
        {std::nullopt, ".:" + root_.file("bin/.."), not_found},  // relative entries never count
        {root_.file("Folder"), "/usr/bin:/bin", not_found},
        {"", with_bin, ""},  // empty SystemRoot counts as unset: the bare name, on PATH
        {"", "/usr/bin:/bin", not_found},
        {root_.file("Plain"), with_bin,
         "无法启动 PowerShell（" + plain_exe + "）：Permission denied (os error 13)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.system_root.value_or("(unset)") + " PATH=" + row.path);
        ScopedEnv root("SystemRoot", row.system_root);
        ScopedEnv path("PATH", row.path);
        auto outcome = run_collector(config_);
        if (row.error.empty()) {
            EXPECT_TRUE(outcome.has_value()) << outcome.error();
        } else {
            ASSERT_FALSE(outcome.has_value());
            EXPECT_EQ(outcome.error(), row.error);
        }
        EXPECT_TRUE(leftovers(temp()).empty());
    }
}

TEST_F(RunnerTest, UnwritableTemporaryFolder) {
    config_.temp_folder = root_.file("missing");
    auto outcome = run_collector(config_);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "无法写入临时采集脚本：No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(root_.path() / "missing"));
}

// A link planted at the result name a run used to have in the temporary folder leads nowhere:
// the run writes and reads only in its own folder, and the file it points to keeps its bytes.
TEST_F(RunnerTest, LinkPlantedAtTheRunsNameIsNeverFollowed) {
    config_.wall_ns = 1797242360123456789;
    const std::string stem = temp() + "/" + std::string(kFilePrefix) + std::to_string(::getpid()) +
                             "-1797242360123456789";
    const fs::path guarded = root_.path() / "guarded";
    std::ofstream(guarded) << "root only";
    fs::permissions(guarded, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(guarded, stem + ".json");
    auto outcome = run_collector(config_);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome.value().meta.collectorVersion, " 1.2.0 ");
    std::ifstream in(guarded);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "root only");
    EXPECT_TRUE(fs::is_symlink(stem + ".json"));
}

TEST_F(RunnerTest, WaitFailureEndsTheRunCleanly) {
    // With SIGCHLD ignored the system reaps the child itself, so asking for its end fails.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, &old);
    auto outcome = run_collector(config_);
    ::sigaction(SIGCHLD, &old, nullptr);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "等待 PowerShell 采集进程时出错：No child processes (os error 10)");
    EXPECT_TRUE(leftovers(temp()).empty());
}

TEST_F(RunnerTest, OverlappingRunsEachGetTheirOwnReport) {
    ScopedEnv mode("STAND_IN_MODE", "tagged");  // each report names its own result file
    Outcome<report::ScanResult> a = Outcome<report::ScanResult>::fail("not run");
    Outcome<report::ScanResult> b = a;
    std::thread first([&] { a = run_collector(config_); });
    std::thread second([&] { b = run_collector(config_); });
    first.join();
    second.join();
    ASSERT_TRUE(a.has_value()) << a.error();
    ASSERT_TRUE(b.has_value()) << b.error();
    const std::regex name(std::string(kFilePrefix) + std::to_string(::getpid()) + "-[0-9]+\\.json");
    EXPECT_TRUE(std::regex_match(a.value().meta.collectorVersion, name));
    EXPECT_TRUE(std::regex_match(b.value().meta.collectorVersion, name));
    EXPECT_NE(a.value().meta.collectorVersion, b.value().meta.collectorVersion);
    EXPECT_TRUE(leftovers(temp()).empty());
}

// Sets the last-write time of the entry itself, also of a link.
void age_entry(const fs::path& path, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    const timespec t{static_cast<time_t>(ns.count() / 1000000000), ns.count() % 1000000000};
    const timespec times[2] = {t, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(RunnerTest, SweepRemovesOnlyOurEntriesAnHourOldAndNoLinks) {
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    // Outside the temporary folder, where links in it point.
    const fs::path guarded = root_.path() / "guarded";
    fs::create_directory(guarded);
    std::ofstream(guarded / "velmar-envcheck-1-1.json") << "keep";
    const fs::path t = temp();
    enum Kind { kFile, kFolder, kLink };
    struct Entry {
        std::string name;
        Kind kind;
        std::chrono::seconds age;
        bool kept;
        std::vector<std::string> files = {};  // in a folder
        std::string link_inside = {};         // a link in a folder, to the guarded one
        bool nested = false;                  // a folder in it, with a file and a link
    };
    const Entry entries[] = {
        {"velmar-envcheck-1-2.ps1", kFile, hours(2), false},
        {"velmar-envcheck-1-3.json", kFile, minutes(61), false},
        {"velmar-envcheck-1-4.json", kFile, minutes(30), true},
        {"velmar-envcheck-1-5.ps1", kFile, -hours(1), true},  // dated in the future
        {"other-1-2.ps1", kFile, hours(2), true},
        {"other-dir", kFolder, hours(2), true, {"velmar-envcheck-1-6.json"}},
        // A run's folder: what is in it goes with it.
        {"velmar-envcheck-0a1b", kFolder, hours(2), false,
         {"velmar-envcheck-1-7.ps1", "velmar-envcheck-1-7.json"}},
        {"velmar-envcheck-dir", kFolder, hours(2), false},
        {"velmar-envcheck-young", kFolder, minutes(30), true, {"velmar-envcheck-1-8.json"}},
        // A link in a folder goes itself, not what it points to; so do folders in it.
        {"velmar-envcheck-with-link", kFolder, hours(2), false, {"velmar-envcheck-1-9.json"},
         "velmar-envcheck-1-10.json"},
        {"velmar-envcheck-nested", kFolder, hours(2), false, {"velmar-envcheck-1-12.json"}, "",
         true},
        {"velmar-envcheck-1-11.json", kLink, hours(2), true},
    };
    for (const auto& e : entries) {
        const fs::path p = t / e.name;
        if (e.kind == kFolder) {
            fs::create_directory(p);
            for (const auto& f : e.files) std::ofstream(p / f) << "x";
            if (!e.link_inside.empty()) fs::create_symlink(guarded, p / e.link_inside);
            if (e.nested) {
                fs::create_directories(p / "hsperfdata_root" / "deeper");
                std::ofstream(p / "hsperfdata_root" / "4242") << "x";
                fs::create_directory_symlink(guarded, p / "hsperfdata_root" / "deeper" / "out");
            }
        } else if (e.kind == kLink) {
            fs::create_directory_symlink(guarded, p);
        } else {
            std::ofstream(p) << "x";
        }
        age_entry(p, e.age);
    }
    sweep_stale_temp_files(temp());
    for (const auto& e : entries) {
        const fs::path p = t / e.name;
        EXPECT_EQ(fs::exists(fs::symlink_status(p)), e.kept) << e.name;
        if (!e.kept || e.kind != kFolder) continue;
        const bool files_kept = e.age < hours(1) || e.name.starts_with("other");
        for (const auto& f : e.files) {
            EXPECT_EQ(fs::exists(p / f), files_kept) << e.name << f;
        }
        if (!e.link_inside.empty()) {
            EXPECT_TRUE(fs::is_symlink(p / e.link_inside)) << e.name;
        }
    }
    std::ifstream in(guarded / "velmar-envcheck-1-1.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep");

    // A run sweeps before it starts, and leaves the young files of others alone.
    std::ofstream(t / "velmar-envcheck-9-9.json") << "x";
    age_entry(t / "velmar-envcheck-9-9.json", hours(3));
    ASSERT_TRUE(run_collector(config_).has_value());
    EXPECT_FALSE(fs::exists(t / "velmar-envcheck-9-9.json"));
    EXPECT_TRUE(fs::exists(t / "velmar-envcheck-1-4.json"));
}

// A run as root never keeps its files where another user can change anything on the way there,
// sweeps only where it keeps them, and goes by the folder it holds, not by the way it came.
TEST_F(RunnerTest, ARunAsRootKeepsItsFilesWhereNobodyElseCanChangeTheWay) {
    ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
    constexpr uid_t kUser = 4242;
    // The user's: a link the user may re-point at any time, to a folder of the user's with a
    // stale file of the runner's name in it.
    const fs::path user_temp = root_.path() / "user-temp";
    fs::create_directory(user_temp);
    std::ofstream(user_temp / "velmar-envcheck-1-1.json") << "x";
    age_entry(user_temp / "velmar-envcheck-1-1.json", std::chrono::hours(2));
    const fs::path user_link = root_.path() / "user-link";
    fs::create_directory_symlink(user_temp, user_link);
    for (const fs::path& p : {user_temp, user_link})
        ASSERT_EQ(::lchown(p.c_str(), kUser, kUser), 0);
    // Root's, reached through a link of root's.
    const fs::path root_temp = root_.path() / "root-temp";
    fs::create_directory(root_temp);
    fs::create_directory_symlink(root_temp, root_.path() / "root-link");

    const std::pair<fs::path, fs::path> rows[] = {
        {user_link, fs::canonical("/tmp") / "velmar-root"},
        {root_.path() / "root-link", fs::canonical(root_temp)},
    };
    for (const auto& [tmpdir, parent] : rows) {
        SCOPED_TRACE(tmpdir.string());
        ScopedEnv temp("TMPDIR", tmpdir.string());
        ScopedEnv mode("STAND_IN_MODE", "seen");
        RunnerConfig config;
        config.time_limit = std::chrono::seconds(15);
        auto outcome = run_collector(config);
        ASSERT_TRUE(outcome.has_value()) << outcome.error();
        std::ifstream in(root_.path() / "seen");
        std::string folder;
        std::getline(in, folder);
        EXPECT_EQ(fs::path(folder).parent_path(), parent);
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    }
    EXPECT_EQ(leftovers(user_temp.string()), std::vector<std::string>{"velmar-envcheck-1-1.json"});
}

// A run as a standard user (the suite's second entry runs as nobody) keeps its files in that
// user's temporary folder, in a folder of that user's alone, sweeps there, and reports itself
// as not elevated.
TEST_F(RunnerTest, AStandardRunKeepsItsFilesInTheUsersTemporaryFolder) {
    ASSERT_NE(::geteuid(), 0u) << "this entry runs as a standard user";
    const fs::path user_temp = root_.path() / "user-temp";
    fs::create_directory(user_temp);
    std::ofstream(user_temp / "velmar-envcheck-1-1.json") << "x";
    age_entry(user_temp / "velmar-envcheck-1-1.json", std::chrono::hours(2));
    ScopedEnv tmpdir("TMPDIR", user_temp.string());
    ScopedEnv mode("STAND_IN_MODE", "seen");
    RunnerConfig config;  // the product's folder
    config.time_limit = std::chrono::seconds(15);
    auto outcome = run_collector(config);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_FALSE(outcome.value().meta.isAdmin);
    std::ifstream in(root_.path() / "seen");
    std::string folder;
    std::getline(in, folder);
    // The stand-in has seen it open to this user alone.
    EXPECT_EQ(fs::path(folder).parent_path(), fs::canonical(user_temp));
    EXPECT_TRUE(leftovers(user_temp.string()).empty());
}

TEST_F(RunnerTest, ProductSettingsRunInTheUsersTemporaryFolder) {
    ScopedEnv tmpdir("TMPDIR", temp());
    auto outcome = run_collector();  // the real 20 s limit, the embedded script
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome.value().meta.collectorVersion, " 1.2.0 ");
    EXPECT_TRUE(leftovers(temp()).empty());
}

}  // namespace
}  // namespace velmar::scan
