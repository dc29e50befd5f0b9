#pragma once
// The steps of one collector run, each on its own so it can be checked on its own.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "platform/private_folder.hpp"
#include "platform/process.hpp"
#include "report/model.hpp"
#include "util/outcome.hpp"

namespace velmar::scan {

// Every temporary file and folder of the runner begins with this; the sweep matches it.
constexpr std::string_view kFilePrefix = "velmar-envcheck-";

// One hour in file-time units (100 ns).
constexpr std::int64_t kStaleAge = 36000000000;

// A file is stale when it was last written at least an hour before `now`; a time in the
// future never is.
bool is_stale(std::int64_t now_file_time, std::int64_t modified_file_time);

// Deletes the runner's files and run folders (with everything in them, links in them deleted
// and never followed) in `folder` that are an hour old or more; a link there stays. Never
// reports.
void sweep_stale_temp_files(const std::string& folder);

// The folder a run makes its run folder in and sweeps: the user's temporary folder, or for an
// elevated run the protected one (platform::protected_temp_folder), never the user's, whose
// folders the user can rename or re-point under anything an administrator does there by path.
// Error: the message for the user.
Outcome<std::string> choose_temp_folder(bool elevated);

// The run's own folder in the temporary folder, for the script and its result: the temporary
// folder may be writable by others, the run folder only by this user (an elevated run: by the
// administrators and the system), so nobody can plant anything, such as a link, at the names
// the collector writes. Its path is the one of the folder held, which every later use takes.
Outcome<platform::PrivateFolder> make_run_folder(const std::string& temp_folder);

struct TempPaths {
    std::string run_id;  // "{pid}-{nanoseconds since 1970}"
    std::string script;
    std::string result;
};
TempPaths make_temp_paths(const std::string& folder, std::uint32_t pid, std::int64_t wall_ns);

// The UTF-8 mark and the script, written to a file that must not exist yet. The file stays held
// (readable, but no other process may change, rename or delete it) until the answer is let go:
// the temporary folder is writable by every unelevated process of the user, and an elevated
// PowerShell must run exactly what we wrote.
Outcome<platform::HeldFile> write_script_file(const std::string& path, std::string_view script);

// Whether this run is elevated where that narrows what it trusts of its environment (Windows),
// and so what the collector trusts too: it is told so (build_bootstrap_command).
bool guarded_run();

// Guarded: Windows PowerShell under the system directory, whatever SystemRoot and PATH say
// (the user sets them). Otherwise the PowerShell under %SystemRoot% when it is there, else the
// bare name "powershell" (also when SystemRoot is set but empty). Without an argument, for this
// run.
std::string resolve_powershell_path(bool guarded);
std::string resolve_powershell_path();

// Doubles each quote mark that ends a PowerShell single-quoted literal.
std::string quote_ps_literal(std::string_view text);

// The command that calls the script, as text and in the form -EncodedCommand takes. A guarded
// run adds -Elevated: the collector's own trust rules follow that answer, which nothing the
// signed-in user sets can change, not its own view of the token.
std::string bootstrap_text(std::string_view script_path, std::string_view result_path,
                           bool guarded);
std::string build_bootstrap_command(std::string_view script_path, std::string_view result_path,
                                    bool guarded);

// Starts PowerShell with the runner's fixed arguments and the system's module folders as its
// module path. Elevated on Windows, it inherits only the system's own variables of ours, its
// program search path is the system directory's, and `run_folder` (the run's private folder)
// is its temporary folder and holds its module analysis cache.
Outcome<platform::ChildProcess> spawn_collector_process(const std::string& program,
                                                        const std::string& encoded_command,
                                                        const std::string& run_folder);

std::string decode_process_output(std::string_view bytes);
std::string describe_exit_failure(std::uint32_t exit_code, std::string_view out,
                                  std::string_view err);
std::string missing_result_message(std::string_view result_path, std::string_view error);
std::string parse_error_message(std::string_view result_text, std::string_view reader_error);

// Reads and parses the result file of a run that ended with 0.
Outcome<report::ScanResult> read_result_file(const std::string& path);

// The runner's own meta values, put over the script's.
void fill_report_meta(report::ScanResult& report, double scan_ms, std::string generated_at,
                      bool is_admin);

// The message for a run still going at its time limit, which it names in seconds.
std::string timeout_message(std::chrono::milliseconds limit);

}  // namespace velmar::scan
