#include "scan/runner.hpp"

#include <chrono>

#include "platform/clock.hpp"
#include "platform/elevation.hpp"
#include "platform/files.hpp"
#include "scan/active_runs.hpp"
#include "scan/bounded_capture.hpp"
#include "scan/steps.hpp"
#include "util/timestamp.hpp"

namespace velmar::embedded {
extern const std::string_view scan_script;
}

namespace velmar::scan {

namespace {

using Clock = std::chrono::steady_clock;

// Ending the child's group takes a moment; a child that does not end within it is left to the
// object's own end, so the answer is never held longer.
constexpr std::chrono::milliseconds kEndWait{250};

void end_child(platform::ChildProcess& child) {
    child.kill();
    (void)child.wait_for(kEndWait);
}

// Steps from the start of PowerShell to the parsed result; the caller removes the files.
Outcome<report::ScanResult> run_powershell(const RunnerConfig& config, const TempPaths& paths,
                                           const std::string& run_folder, ActiveRun& active) {
    using Result = Outcome<report::ScanResult>;
    const std::string program = resolve_powershell_path();
    const std::string encoded = build_bootstrap_command(paths.script, paths.result, guarded_run());
    auto spawned = spawn_collector_process(program, encoded, run_folder);
    if (!spawned) return Result::fail(spawned.error());
    platform::ChildProcess child = std::move(spawned).value();
    const auto watched = active.watch(child);

    // Both pipes are read while PowerShell runs, so it never blocks on a full one; the wait
    // sleeps until PowerShell ends or a pipe has something, never on a timer.
    BoundedCapture captured[2];
    auto drained =
        child.drain(Clock::now() + config.time_limit, config.pipe_grace,
                    [&](int stream, std::string_view bytes) { captured[stream].append(bytes); });
    if (!drained) {
        end_child(child);
        return Result::fail("等待 PowerShell 采集进程时出错：" + drained.error());
    }
    if (!drained.value().exit_code) {
        end_child(child);
        return Result::fail(timeout_message(config.time_limit));
    }
    const std::uint32_t exit_code = *drained.value().exit_code;
    if (exit_code != 0) {
        // A pipe whose read failed counts as no output.
        const auto bytes = [&](int stream) {
            return drained.value().failed[stream] ? std::string() : captured[stream].take().bytes;
        };
        const std::string out = bytes(0), err = bytes(1);
        return Result::fail(describe_exit_failure(exit_code, out, err));
    }
    // Leaving here ends whatever is left of the child's group and closes its handles.
    return read_result_file(paths.result);
}

}  // namespace

Outcome<report::ScanResult> run_collector() {
    return run_collector(RunnerConfig{});
}

Outcome<report::ScanResult> run_collector(const RunnerConfig& config) {
    const std::int64_t start = platform::monotonic_ns();
    ActiveRun active;
    constexpr char ending[] = "程序正在退出，未开始检测";
    if (!active.admitted()) return Outcome<report::ScanResult>::fail(ending);
    std::string folder;
    if (config.temp_folder) {
        folder = *config.temp_folder;
    } else if (auto chosen = choose_temp_folder(platform::runs_elevated())) {
        folder = chosen.value();
    } else {
        return Outcome<report::ScanResult>::fail(chosen.error());
    }
    sweep_stale_temp_files(folder);
    if (active.ending()) return Outcome<report::ScanResult>::fail(ending);
    auto made = make_run_folder(folder);
    if (!made) return Outcome<report::ScanResult>::fail(made.error());
    platform::PrivateFolder run_folder = std::move(made).value();
    active.note_folder(run_folder.path());
    const TempPaths paths = make_temp_paths(run_folder.path(), platform::current_process_id(),
                                            config.wall_ns.value_or(platform::wall_clock_ns()));

    auto outcome = [&]() -> Outcome<report::ScanResult> {
        auto written =
            write_script_file(paths.script, config.script.value_or(embedded::scan_script));
        if (!written) return Outcome<report::ScanResult>::fail(written.error());
        // Held until PowerShell and everything it started have ended; let go before removal.
        return run_powershell(config, paths, run_folder.path(), active);
    }();

    // The run folder goes with everything in it on every path: the script, the result (or a
    // folder the collector made in its place) and what the programs it started left there. It
    // is this run's own, so its whole tree goes; a failed removal is left to a later sweep.
    run_folder.release();
    platform::remove_tree(run_folder.path());

    if (outcome) {
        const std::int64_t elapsed = platform::monotonic_ns() - start;
        const std::int64_t now_s = platform::wall_clock_ns() / 1000000000;
        fill_report_meta(outcome.value(), elapsed < 0 ? 0.0 : static_cast<double>(elapsed) / 1e6,
                         util::local_timestamp(now_s, platform::local_utc_offset_seconds(now_s)),
                         platform::is_admin());
    }
    return outcome;
}

}  // namespace velmar::scan
