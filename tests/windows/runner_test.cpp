// The collector run end to end under Windows, against the stand-in PowerShell (a program of ours
// that checks the runner's contract and then behaves as its mode asks).
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "../support/scratch_folder.hpp"
#include "platform/elevated_environment.hpp"
#include "platform/elevation.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/powershell_modules.hpp"
#include "platform/process.hpp"
#include "platform/system_error.hpp"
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

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(testing::fs_path(folder)))
        names.push_back(testing::utf8_of(e.path().filename()));
    return names;
}

bool running(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h == nullptr) return false;
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

bool gone_soon(DWORD pid) {
    for (int i = 0; i < 300 && running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !running(pid);
}

// A folder as the system names it.
std::string system_folder(UINT (*get)(wchar_t*, UINT)) {
    wchar_t buffer[MAX_PATH];
    const UINT n = get(buffer, MAX_PATH);
    return testing::utf8_of(fs::path(std::wstring(buffer, n)));
}

fs::path own_folder() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(std::wstring(self, n)).parent_path();
}

class WindowsRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path program = own_folder() / STAND_IN;
        const fs::path v1 = root_.path() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        fs::create_directories(v1);
        fs::copy_file(program, v1 / "powershell.exe");
        fs::create_directories(root_.path() / "bin");
        fs::copy_file(program, root_.path() / "bin" / "powershell.exe");
        // Wine starts every process elevated, and an elevated run starts the system's own
        // PowerShell alone: the stand-in takes its place while the test runs.
        system_copy_ = testing::fs_path(platform::system_powershell_program());
        fs::create_directories(system_copy_.parent_path());
        saved_ = fs::path(system_copy_.wstring() + L".velmar-saved");
        if (fs::exists(system_copy_) && !fs::exists(saved_)) fs::rename(system_copy_, saved_);
        fs::copy_file(program, system_copy_, fs::copy_options::overwrite_existing);
        copies_ = {v1 / "powershell.exe", root_.path() / "bin" / "powershell.exe", system_copy_};
        fs::create_directories(root_.path() / "temp");
        env("SystemRoot", root_.file("Windows"));
        stand_in("STAND_IN_MODE", "ok");
        stand_in("STAND_IN_SCRIPT", SCRIPT_SOURCE);
        stand_in("STAND_IN_FIXTURE", kFixtures + "/report.json");
        stand_in("STAND_IN_PIDS", root_.file("pids"));
        // Neither the user's module path nor a Program Files of the user's says where
        // PowerShell looks for its modules.
        env("PSModulePath", root_.file("user-modules"));
        env("ProgramFiles", root_.file("Program Files"));
        stand_in("STAND_IN_MODULE_PATH",
                 "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\Modules;"
                 "C:\\Program Files\\WindowsPowerShell\\Modules");
        config_.time_limit = std::chrono::seconds(15);  // roomy: the machine may be busy
        config_.temp_folder = temp();
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove(system_copy_, ignored);
        fs::remove(fs::path(system_copy_.wstring() + L".settings"), ignored);
        if (fs::exists(saved_, ignored)) fs::rename(saved_, system_copy_, ignored);
    }

    void env(const char* name, std::optional<std::string> value) {
        envs_.push_back(std::make_unique<ScopedEnv>(name, std::move(value)));
    }
    // Tells both copies of the stand-in what to do, in the file next to each: an elevated run
    // hands PowerShell none of our own variables.
    void stand_in(const std::string& name, const std::string& value) {
        settings_[name] = value;
        std::string text;
        for (const auto& [n, v] : settings_) text += n + "=" + v + "\n";
        for (const fs::path& copy : copies_)
            std::ofstream(fs::path(copy.wstring() + L".settings"), std::ios::binary) << text;
    }
    std::string temp() const { return root_.file("temp"); }
    std::pair<DWORD, DWORD> pids() const {
        std::ifstream in(root_.path() / "pids");
        DWORD a = 0, b = 0;
        in >> a >> b;
        return {a, b};
    }
    // What the stand-in was handed in mode "environment": the run folder, and each variable
    // under its name in capitals.
    struct Seen {
        std::string folder;
        std::map<std::string, std::string> variables;
    };
    Seen seen() const {
        std::ifstream in(root_.path() / "seen", std::ios::binary);
        Seen s;
        std::getline(in, s.folder);
        for (std::string line; std::getline(in, line);) {
            const auto equals = line.find('=', 1);  // the per-drive entries begin with "="
            s.variables[upper(line.substr(0, equals))] = line.substr(equals + 1);
        }
        return s;
    }
    // The result path a run in `folder` uses, as a pattern: in a run folder of its own.
    static std::string result_pattern(const std::string& folder) {
        const std::string prefix = quote_regex(std::string(kFilePrefix));
        return quote_regex(platform::join_path(folder, "")) + prefix + "[0-9a-f]{32}\\\\" + prefix +
               std::to_string(platform::current_process_id()) + "-[0-9]+\\.json";
    }

    ScratchFolder root_{"runner"};
    std::vector<std::unique_ptr<ScopedEnv>> envs_;
    std::vector<fs::path> copies_;
    fs::path system_copy_;
    fs::path saved_;
    std::map<std::string, std::string> settings_;
    RunnerConfig config_;
};

TEST_F(WindowsRunnerTest, EachModeGivesItsReportOrMessageAndLeavesNoFile) {
    struct Row {
        std::string mode;
        std::string fixture;      // report file for the modes that write one
        std::string folder;       // sub-folder of the temporary folder to run in, if any
        std::string error_regex;  // empty: a report is expected
        std::string version;      // its collectorVersion
    };
    const std::string failed = quote_regex("采集脚本执行失败（退出码 1）：");
    const std::string garbage_snippet = [] {
        std::ifstream in(kFixtures + "/report.json", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.substr(0, 200) + "\u2026";
    }();
    const std::string quirky = "O'Brien \u2019\u4E34\u65F6\u2018 \u201A\u201B";
    const Row rows[] = {
        {"ok", "report.json", "", "", " 1.2.0 "},
        {"ok", "blank_version.json", "", "", "unknown"},
        {"ok", "report.json", quirky, "", " 1.2.0 "},
        // Nobody can change, rename or delete the script while PowerShell runs it.
        {"tamper", "report.json", "", "", " 1.2.0 "},
        // Folders that programs the collector started left in the run folder.
        {"subfolder", "report.json", "", "", " 1.2.0 "},
        {"gbk", "", "", failed + quote_regex("错误: WMI"), ""},
        {"stdout-only", "", "", failed + "only on stdout", ""},
        {"silent-fail", "", "", failed + quote_regex("（脚本没有输出错误详情）"), ""},
        {"crash", "", "",
         quote_regex("采集脚本执行失败（退出码 -1073741819）：（脚本没有输出错误详情）"), ""},
        {"bad-bytes", "", "", failed + quote_regex("（错误输出编码无法识别，已省略原始内容）"), ""},
        {"flood", "", "", failed + std::string(500, 'e') + "\u2026", ""},
        {"no-result", "", "",
         quote_regex("采集脚本没有生成结果文件（" + platform::system_error_text(2) + "）：") +
             "<result>",
         ""},
        {"not-utf8", "", "",
         quote_regex("采集脚本没有生成结果文件（stream did not contain valid UTF-8）：") +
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
        stand_in("STAND_IN_MODE", row.mode);
        stand_in("STAND_IN_FIXTURE", kFixtures + "/" + row.fixture);
        RunnerConfig config = config_;
        config.temp_folder = folder;
        auto outcome = run_collector(config);

        if (row.error_regex.empty()) {
            ASSERT_TRUE(outcome.has_value()) << outcome.error();
            EXPECT_EQ(outcome.value().meta.collectorVersion, row.version);
        } else {
            ASSERT_FALSE(outcome.has_value());
            std::string pattern = row.error_regex;
            if (auto at = pattern.find("<result>"); at != std::string::npos)
                pattern.replace(at, 8, result_pattern(folder));
            EXPECT_TRUE(std::regex_match(outcome.error(), std::regex(pattern))) << outcome.error();
        }
        const auto left = leftovers(folder);
        EXPECT_TRUE(left.empty()) << left.front();
        if (!row.folder.empty()) fs::remove(testing::fs_path(folder));
    }
}

TEST_F(WindowsRunnerTest, HangIsEndedAtTheLimitWithEverythingItStarted) {
    stand_in("STAND_IN_MODE", "hang");
    config_.time_limit = std::chrono::milliseconds(3000);
    const auto start = Clock::now();
    auto outcome = run_collector(config_);
    const auto elapsed = Clock::now() - start;
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), timeout_message(config_.time_limit));
    EXPECT_GE(elapsed, std::chrono::milliseconds(3000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000) + std::chrono::seconds(10));
    const auto [child, grandchild] = pids();
    ASSERT_GT(grandchild, 0u);
    EXPECT_TRUE(gone_soon(child));
    EXPECT_TRUE(gone_soon(grandchild));
    EXPECT_TRUE(leftovers(temp()).empty());
}

TEST_F(WindowsRunnerTest, ProcessLeftHoldingThePipesDoesNotHoldTheAnswer) {
    stand_in("STAND_IN_MODE", "grandchild");
    const auto start = Clock::now();
    auto outcome = run_collector(config_);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));  // it would sleep 300 s
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome.value().meta.collectorVersion, " 1.2.0 ");
    EXPECT_TRUE(gone_soon(pids().second));
    EXPECT_TRUE(leftovers(temp()).empty());
}

// A run that is not elevated: under wine every process is, so the choice is asked directly.
TEST_F(WindowsRunnerTest, ProgramUnderSystemRootElseOurOwnPathSearch) {
    fs::create_directories(root_.path() / "Folder" / "System32" / "WindowsPowerShell" / "v1.0" /
                           "powershell.exe");
    const std::string under_root = root_.file("Windows") +
                                   "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
    const std::pair<std::optional<std::string>, std::string> chosen[] = {
        {root_.file("Windows"), under_root},
        {std::nullopt, "powershell"},
        {"", "powershell"},
        {root_.file("Nowhere"), "powershell"},  // SystemRoot without PowerShell
        {root_.file("Folder"), "powershell"},   // powershell.exe is a folder
    };
    for (const auto& [system_root, program] : chosen) {
        ScopedEnv root("SystemRoot", system_root);
        EXPECT_EQ(resolve_powershell_path(false), program) << system_root.value_or("(unset)");
    }

    // The bare name goes through our own search of PATH.
    const std::string not_found = "无法启动 PowerShell（powershell）：program not found";
    const std::string with_bin = root_.file("bin") + ";C:\\windows\\system32";
    const std::pair<std::string, std::string> searched[] = {
        {with_bin, ""},  // found on PATH
        {"C:\\windows\\system32", not_found},
        {"bin;.", not_found},  // relative entries never count
    };
    // From here the relative entry "bin" would name the folder that holds a stand-in.
    const fs::path old_cwd = fs::current_path();
    fs::current_path(root_.path());
    const std::string encoded = build_bootstrap_command("script.ps1", "result.json", false);
    for (const auto& [path, error] : searched) {
        ScopedEnv on_path("PATH", path);
        auto child = spawn_collector_process("powershell", encoded, temp());
        if (error.empty()) {
            EXPECT_TRUE(child.has_value()) << path << ": " << child.error();
        } else {
            ASSERT_FALSE(child.has_value()) << path;
            EXPECT_EQ(child.error(), error);
        }
    }
    fs::current_path(old_cwd);
}

TEST_F(WindowsRunnerTest, AnElevatedRunStartsTheSystemsPowerShellWhateverSystemRootAndPathSay) {
    ASSERT_TRUE(guarded_run());  // wine starts every process with the full token
    EXPECT_EQ(resolve_powershell_path(), platform::system_powershell_program());
    // The user's copies fail if they are started.
    for (const fs::path& planted : {copies_[0], copies_[1]})
        std::ofstream(fs::path(planted.wstring() + L".settings"), std::ios::binary)
            << "STAND_IN_MODE=silent-fail\n";
    env("PATH", root_.file("bin") + ";C:\\windows\\system32");
    auto outcome = run_collector(config_);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_TRUE(leftovers(temp()).empty());
}

TEST_F(WindowsRunnerTest, OverlappingRunsEachGetTheirOwnReport) {
    stand_in("STAND_IN_MODE", "tagged");
    Outcome<report::ScanResult> a = Outcome<report::ScanResult>::fail("not run");
    Outcome<report::ScanResult> b = a;
    std::thread first([&] { a = run_collector(config_); });
    std::thread second([&] { b = run_collector(config_); });
    first.join();
    second.join();
    ASSERT_TRUE(a.has_value()) << a.error();
    ASSERT_TRUE(b.has_value()) << b.error();
    EXPECT_NE(a.value().meta.collectorVersion, b.value().meta.collectorVersion);
    EXPECT_TRUE(leftovers(temp()).empty());
}

// Wine sets the system's own variables (SystemRoot, ProgramFiles, PATH, ...) again from its
// registry for a child whose environment lacks wine's, so the rows use variables it leaves alone.
TEST_F(WindowsRunnerTest, AnElevatedRunHandsOnOnlyTheSystemsVariablesAndItsOwnTemporaryFolder) {
    ASSERT_TRUE(platform::is_admin());  // wine starts every process with the full token
    struct Row {
        const char* name;
        std::string value;
        std::optional<std::string> handed;  // what PowerShell gets; nothing: no such variable
    };
    const std::string computer = [] {
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
        DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
        GetComputerNameW(name, &n);
        return testing::utf8_of(fs::path(std::wstring(name, n)));
    }();
    const std::string user = [] {
        wchar_t name[256];
        DWORD n = 256;
        GetUserNameW(name, &n);
        return testing::utf8_of(fs::path(std::wstring(name, n - 1)));
    }();
    const Row rows[] = {
        // What any program of the signed-in user can set, each of which makes a program the
        // collector starts run the user's code.
        {"COR_ENABLE_PROFILING", "1", std::nullopt},
        {"COR_PROFILER", "{0B1E0A2C-0000-4000-8000-000000000001}", std::nullopt},
        {"COR_PROFILER_PATH", root_.file("profiler.dll"), std::nullopt},
        {"JAVA_TOOL_OPTIONS", "-javaagent:" + root_.file("agent.jar"), std::nullopt},
        {"NODE_OPTIONS", "--require " + root_.file("hook.js"), std::nullopt},
        // Not one Windows sets: only a user does, to change what the report says.
        {"firmware_type", "UEFI", std::nullopt},
        // Facts of the report, as the system gives them: an x64 machine stays one.
        {"PROCESSOR_ARCHITECTURE", "ARM64", "AMD64"},
        {"COMPUTERNAME", "NOT-THIS-PC", computer},
        {"USERNAME", "Administrator2", user},
        // Data the collector reads as the user's.
        {"JAVA_HOME", root_.file("jdk-21"), root_.file("jdk-21")},
    };
    for (const Row& row : rows) env(row.name, row.value);
    env("TEMP", root_.file("user-temp"));
    env("TMP", root_.file("user-temp"));
    // The program search would find the user's programs first, and the drive another one.
    env("PATH", root_.file("bin") + ";C:\\windows\\system32");
    env("SystemDrive", "D:");
    stand_in("STAND_IN_MODE", "environment");
    stand_in("STAND_IN_SEEN", root_.file("seen"));
    stand_in("STAND_IN_ELEVATED", "1");  // the collector's trust rules follow the runner's answer
    auto outcome = run_collector(config_);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();

    Seen s = seen();
    for (const Row& row : rows) {
        const auto found = s.variables.find(upper(row.name));
        const auto value =
            found == s.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        EXPECT_EQ(value, row.handed) << row.name;
    }
    EXPECT_TRUE(std::regex_match(
        s.folder, std::regex(quote_regex(platform::join_path(temp(), "")) +
                             quote_regex(std::string(kFilePrefix)) + "[0-9a-f]{32}")))
        << s.folder;
    EXPECT_EQ(s.variables["TEMP"], s.folder);
    EXPECT_EQ(s.variables["TMP"], s.folder);
    EXPECT_EQ(s.variables["PSMODULEPATH"], platform::system_module_path());
    EXPECT_EQ(s.variables["PSMODULEANALYSISCACHEPATH"],
              platform::join_path(s.folder, "ModuleAnalysisCache"));
    EXPECT_EQ(s.variables["PATH"], system_folder(GetSystemDirectoryW));
    EXPECT_EQ(s.variables["SYSTEMDRIVE"], system_folder(GetSystemWindowsDirectoryW).substr(0, 2));
    EXPECT_TRUE(leftovers(temp()).empty());
}

// Elevated, the run folder lies in the Windows folder's Temp, whatever the environment names;
// the sweep goes there and never into the user's temporary folder.
TEST_F(WindowsRunnerTest, AnElevatedRunKeepsItsFilesInTheWindowsFoldersTempAndSweepsOnlyThere) {
    ASSERT_TRUE(platform::is_admin());  // wine starts every process with the full token
    const fs::path user_temp = root_.path() / "user-temp";
    const fs::path windows_temp =
        testing::fs_path(system_folder(GetSystemWindowsDirectoryW)) / "Temp";
    fs::create_directories(user_temp);
    const fs::path stale_user = user_temp / "velmar-envcheck-1-1.json";
    const fs::path stale_own =
        windows_temp / ("velmar-envcheck-1-" + std::to_string(GetCurrentProcessId()) + ".json");
    for (const fs::path& stale : {stale_user, stale_own}) {
        std::ofstream(stale) << "x";
        fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    env("TEMP", user_temp.string());
    env("TMP", user_temp.string());
    env("SystemRoot", root_.file("Windows"));
    env("windir", root_.file("Windows"));
    stand_in("STAND_IN_MODE", "environment");
    stand_in("STAND_IN_SEEN", root_.file("seen"));
    RunnerConfig config;  // the product's folder
    config.time_limit = std::chrono::seconds(15);
    auto outcome = run_collector(config);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();

    const Seen s = seen();
    EXPECT_EQ(upper(testing::utf8_of(testing::fs_path(s.folder).parent_path())),
              upper(testing::utf8_of(windows_temp)))
        << s.folder;
    EXPECT_EQ(s.variables.at("TEMP"), s.folder);
    EXPECT_FALSE(fs::exists(testing::fs_path(s.folder)));
    EXPECT_TRUE(fs::exists(stale_user));
    EXPECT_FALSE(fs::exists(stale_own));
    EXPECT_EQ(leftovers(user_temp.string()), std::vector<std::string>{"velmar-envcheck-1-1.json"});
}

// With the signed-in user's standard token (the suite's own entry): the run folder lies in the
// user's temporary folder, the sweep goes there, PowerShell gets the whole environment, and the
// collector is not told the run is elevated.
TEST_F(WindowsRunnerTest, AStandardRunKeepsItsFilesInTheUsersTemporaryFolder) {
    ASSERT_FALSE(platform::runs_elevated()) << "this entry runs with the standard token";
    const fs::path user_temp = root_.path() / "user-temp";
    fs::create_directories(user_temp);
    const fs::path stale = user_temp / "velmar-envcheck-1-1.json";
    std::ofstream(stale) << "x";
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
    env("TEMP", user_temp.string());
    env("TMP", user_temp.string());
    // The user's own settings, of a run that is the user's own.
    env("VELMAR_USER_SETTING", "kept");
    env("PROCESSOR_ARCHITECTURE", "ARM64");
    stand_in("STAND_IN_MODE", "environment");
    stand_in("STAND_IN_SEEN", root_.file("seen"));
    stand_in("STAND_IN_ELEVATED", "0");
    RunnerConfig config;  // the product's folder
    config.time_limit = std::chrono::seconds(15);
    auto outcome = run_collector(config);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();

    Seen s = seen();
    EXPECT_EQ(upper(testing::utf8_of(testing::fs_path(s.folder).parent_path())),
              upper(testing::utf8_of(user_temp)))
        << s.folder;
    EXPECT_EQ(s.variables["VELMAR_USER_SETTING"], "kept");
    EXPECT_EQ(s.variables["PROCESSOR_ARCHITECTURE"], "ARM64");
    EXPECT_EQ(upper(s.variables["TEMP"]), upper(user_temp.string()));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(leftovers(user_temp.string()).empty());
}

TEST_F(WindowsRunnerTest, UnwritableTemporaryFolder) {
    config_.temp_folder = root_.file("missing");
    auto outcome = run_collector(config_);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "无法写入临时采集脚本：" + platform::system_error_text(3));
}

}  // namespace
}  // namespace velmar::scan
