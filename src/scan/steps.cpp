#include "scan/steps.hpp"

#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/codepage.hpp"
#include "platform/elevated_environment.hpp"
#include "platform/elevation.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/powershell_modules.hpp"
#include "platform/temp_folder.hpp"
#include "report/reader.hpp"
#include "scan/clixml.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"
#include "util/utf16le.hpp"
#include "util/utf8.hpp"

namespace velmar::scan {

namespace {

// Fixed texts for failures that carry no operating-system code.
constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";
constexpr std::string_view kProgramNotFound = "program not found";
constexpr std::string_view kBarePowershell = "powershell";

// What an elevated PowerShell keeps of our environment: variables Windows itself defines, which
// PowerShell and the tools it asks for their versions read, as data only; none of them decides
// a fact of the report. Anything else the signed-in user may have set, and much of it makes an
// allowed program run the user's code (a profiler loaded into PowerShell, an agent into java, a
// module into node, ...). The variables the report takes facts from (the computer and user
// names, the processor architecture, the system drive), TEMP, TMP, the program search path and
// the system's folders are set apart, from the system (platform::system_variables).
const std::vector<std::string> kElevatedVariables = {
    // The extensions of the program search, which finds only the system's own programs.
    "PATHEXT",
    // Who runs where: the user's folders PowerShell keeps its own files in, the logon session.
    "USERDOMAIN", "USERPROFILE", "HOMEDRIVE", "HOMEPATH", "APPDATA", "LOCALAPPDATA", "SESSIONNAME",
    "LOGONSERVER",
    // The machine's shared folders.
    "ProgramData", "ALLUSERSPROFILE", "PUBLIC", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432",
    "CommonProgramFiles", "CommonProgramFiles(x86)", "CommonProgramW6432", "DriverData",
    // The processor and the system as the tools read them; the report takes none of these.
    "PROCESSOR_IDENTIFIER", "PROCESSOR_LEVEL", "PROCESSOR_REVISION", "NUMBER_OF_PROCESSORS", "OS",
    // Where the user's Java lies: the report names that setting of the user's as such, a path
    // it shows (the collector starts no Java of the user's).
    "JAVA_HOME"};

}  // namespace

bool is_stale(std::int64_t now_file_time, std::int64_t modified_file_time) {
    return modified_file_time <= now_file_time && now_file_time - modified_file_time >= kStaleAge;
}

void sweep_stale_temp_files(const std::string& folder) {
    auto listing = platform::list_folder(folder);
    if (!listing) return;
    const std::int64_t now = platform::wall_clock_file_time();
    for (const auto& entry : listing.value()) {
        if (!entry.name_is_unicode || !entry.name.starts_with(kFilePrefix)) continue;
        // An elevated run sweeps a folder the user can write: a link there is never followed,
        // nor removed.
        if (entry.is_link || !is_stale(now, entry.modified)) continue;
        const std::string path = platform::join_path(folder, entry.name);
        if (entry.is_folder) {
            platform::remove_tree(path);  // a run's folder and all it left
        } else {
            platform::remove_file(path);
        }
    }
}

Outcome<std::string> choose_temp_folder(bool elevated) {
    auto folder = elevated ? platform::protected_temp_folder() : platform::temp_folder();
    if (!folder) return Outcome<std::string>::fail("无法写入临时采集脚本：" + folder.error());
    return folder;
}

Outcome<platform::PrivateFolder> make_run_folder(const std::string& temp_folder) {
    auto folder = platform::create_private_folder(temp_folder, kFilePrefix,
                                                  platform::runs_elevated()
                                                      ? platform::FolderAccess::administrators
                                                      : platform::FolderAccess::current_user);
    if (!folder)
        return Outcome<platform::PrivateFolder>::fail("无法写入临时采集脚本：" + folder.error());
    return folder;
}

TempPaths make_temp_paths(const std::string& folder, std::uint32_t pid, std::int64_t wall_ns) {
    TempPaths paths;
    paths.run_id = std::to_string(pid) + "-" + std::to_string(wall_ns < 0 ? 0 : wall_ns);
    const std::string stem = std::string(kFilePrefix) + paths.run_id;
    paths.script = platform::join_path(folder, stem + ".ps1");
    paths.result = platform::join_path(folder, stem + ".json");
    return paths;
}

Outcome<platform::HeldFile> write_script_file(const std::string& path, std::string_view script) {
    // The mark makes Windows PowerShell 5.1 read the file as UTF-8, not in the ANSI code page.
    std::string bytes = "\xEF\xBB\xBF";
    bytes += script;
    auto written = platform::create_held_file(path, bytes);
    if (!written)
        return Outcome<platform::HeldFile>::fail("无法写入临时采集脚本：" + written.error());
    return written;
}

bool guarded_run() {
    return platform::runs_elevated() && platform::narrows_elevated_environment();
}

std::string resolve_powershell_path() {
    return resolve_powershell_path(guarded_run());
}

std::string resolve_powershell_path(bool guarded) {
    // Never the bare name then: our search of PATH would take the user's entries too.
    if (guarded) return platform::system_powershell_program();
    const auto root = platform::get_env("SystemRoot");
    // An empty value would turn the joined path into one relative to the current folder.
    if (!root || root->empty()) return std::string(kBarePowershell);
    std::string path = *root;
    for (const char* component : {"System32", "WindowsPowerShell", "v1.0", "powershell.exe"}) {
        path = platform::join_path(path, component);
    }
    return platform::is_regular_file(path) ? path : std::string(kBarePowershell);
}

std::string quote_ps_literal(std::string_view text) {
    // PowerShell ends a single-quoted literal on ' and on the typographic marks U+2018 to
    // U+201B alike; each doubled mark stands for itself.
    static constexpr std::string_view kMarks[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        bool matched = false;
        for (const auto mark : kMarks) {
            if (text.substr(i).starts_with(mark)) {
                out += mark;
                out += mark;
                i += mark.size();
                matched = true;
                break;
            }
        }
        if (!matched) out += text[i++];
    }
    return out;
}

std::string bootstrap_text(std::string_view script_path, std::string_view result_path,
                           bool guarded) {
    std::string text =
        "$ErrorActionPreference='Continue'; try { [Console]::OutputEncoding=[System.Text.Encoding]"
        "::UTF8 } catch { }; $code=0; try { & '";
    text += quote_ps_literal(util::decode_utf8_lossy(script_path));
    text += "' -OutFile '";
    text += quote_ps_literal(util::decode_utf8_lossy(result_path));
    text += guarded ? "' -Elevated" : "'";
    text +=
        "; if (-not $?) { $code=1 } } catch { try { [Console]::Error.WriteLine($_.Exception."
        "Message) } catch { }; $code=1 }; exit $code";
    return text;
}

std::string build_bootstrap_command(std::string_view script_path, std::string_view result_path,
                                    bool guarded) {
    return util::base64_encode(
        util::utf16le_bytes(bootstrap_text(script_path, result_path, guarded)));
}

Outcome<platform::ChildProcess> spawn_collector_process(const std::string& program,
                                                        const std::string& encoded_command,
                                                        const std::string& run_folder) {
    using Result = Outcome<platform::ChildProcess>;
    const std::string prefix = "无法启动 PowerShell（" + program + "）：";
    std::string path = program;
    if (program == kBarePowershell) {
        // Our own search of PATH: the platform's would also look in this program's folder and
        // the current folder, where anyone could plant a "powershell".
        auto found = platform::find_program_on_path(program);
        if (!found) return Result::fail(prefix + std::string(kProgramNotFound));
        path = *found;
    }
    // PowerShell loads a command it does not know yet from the first module on its module path
    // that has it, and would look in the user's own folders first: only the system's count.
    platform::SpawnRequest request{
        .program = path,
        .args = {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand",
                 encoded_command},
        .environment = {{"PSModulePath", platform::system_module_path()}}};
    if (guarded_run()) {
        // Elevated, PowerShell and every program it starts get only the system's variables, and
        // a temporary folder nobody else may write: Add-Type compiles there and loads what it
        // compiled, which the user could swap in a folder of the user's.
        request.inherit_only = kElevatedVariables;
        request.environment.emplace_back("TEMP", run_folder);
        request.environment.emplace_back("TMP", run_folder);
        // PowerShell reads back what it cached of the modules it looked into, from the user's
        // own folder by default.
        request.environment.emplace_back("PSModuleAnalysisCachePath",
                                         platform::join_path(run_folder, "ModuleAnalysisCache"));
        // The user may set these too, and Windows builds paths of its own from them; the
        // program search finds only the system's own programs.
        for (auto& variable : platform::system_variables())
            request.environment.push_back(std::move(variable));
    }
    auto child = platform::spawn_process(request);
    if (!child) return Result::fail(prefix + child.error());
    return child;
}

std::string decode_process_output(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (util::is_valid_utf8(bytes)) return std::string(bytes);
    if (auto text = platform::decode_cp936(bytes)) return *text;
    return util::decode_utf8_lossy(bytes);
}

std::string describe_exit_failure(std::uint32_t exit_code, std::string_view out,
                                  std::string_view err) {
    const std::string err_text = clixml_error_text(decode_process_output(err));
    const std::string out_text = decode_process_output(out);
    std::string_view chosen = util::trim_white_space(err_text);
    if (chosen.empty()) chosen = util::trim_white_space(out_text);
    std::string detail;
    if (chosen.empty()) {
        detail = "（脚本没有输出错误详情）";
    } else if (chosen.find("\uFFFD") != std::string_view::npos) {
        detail = "（错误输出编码无法识别，已省略原始内容）";
    } else {
        detail = util::truncate_chars(chosen, 500);
    }
    return "采集脚本执行失败（退出码 " + std::to_string(static_cast<std::int32_t>(exit_code)) +
           "）：" + detail;
}

std::string missing_result_message(std::string_view result_path, std::string_view error) {
    return "采集脚本没有生成结果文件（" + std::string(error) + "）：" +
           util::truncate_chars(util::decode_utf8_lossy(result_path), 200);
}

std::string parse_error_message(std::string_view result_text, std::string_view reader_error) {
    return "返回的 JSON 无法解析：" +
           util::truncate_chars(util::trim_white_space(result_text), 200) + "（JSON 读取器：" +
           util::truncate_chars(reader_error, 200) + "）";
}

Outcome<report::ScanResult> read_result_file(const std::string& path) {
    using Result = Outcome<report::ScanResult>;
    auto bytes = platform::read_file(path);
    if (!bytes) return Result::fail(missing_result_message(path, bytes.error()));
    if (!util::is_valid_utf8(bytes.value())) {
        return Result::fail(missing_result_message(path, kNotUtf8));
    }
    const std::string_view text = util::strip_bom(bytes.value());
    if (util::trim_white_space(text).empty()) {
        return Result::fail("采集脚本输出为空：没有采到任何数据");
    }
    auto report = report::read_report(text);
    if (!report) return Result::fail(parse_error_message(text, report.error()));
    return report;
}

std::string timeout_message(std::chrono::milliseconds limit) {
    const auto ms = limit.count() < 0 ? 0 : limit.count();
    std::string seconds = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.ends_with('0')) fraction.pop_back();
        seconds += "." + fraction;
    }
    return "采集脚本超时（超过 " + seconds +
           " 秒未返回），已强制结束。可能是 WMI / 驱动查询卡住，请重试。";
}

void fill_report_meta(report::ScanResult& report, double scan_ms, std::string generated_at,
                      bool is_admin) {
    report.meta.scanMs = scan_ms;
    report.meta.generatedAt = std::move(generated_at);
    report.meta.isAdmin = is_admin;
    if (util::trim_white_space(report.meta.collectorVersion).empty()) {
        report.meta.collectorVersion = "unknown";
    }
}

}  // namespace velmar::scan
