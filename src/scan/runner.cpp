#include "scan/runner.hpp"

#include <algorithm>

#include "platform/clock.hpp"
#include "platform/elevation.hpp"
#include "platform/files.hpp"
#include "platform/temp_folder.hpp"
#include "scan/output_reader.hpp"
#include "scan/steps.hpp"
#include "util/timestamp.hpp"

namespace velmar::embedded {
extern const std::string_view scan_script;
}

namespace velmar::scan {

namespace {

using Clock = OutputReader::Clock;

struct Readers {
    std::unique_ptr<OutputReader> out;
    std::unique_ptr<OutputReader> err;
};

// Once PowerShell has ended, what is left of its group goes at once, and the readers get at most
// `grace` to see the pipes close: a process that left the group may hold them for good. A reader
// still blocked then is let go with what it has read.
std::pair<CapturedOutput, CapturedOutput> join_readers(Readers& readers,
                                                       platform::ChildProcess& child,
                                                       std::chrono::milliseconds grace) {
    child.kill();
    const auto until = Clock::now() + grace;
    if (readers.out) readers.out->wait_until(until);
    if (readers.err) readers.err->wait_until(until);
    CapturedOutput out = readers.out ? readers.out->join() : CapturedOutput{};
    CapturedOutput err = readers.err ? readers.err->join() : CapturedOutput{};
    return {std::move(out), std::move(err)};
}

// Ending the child's group takes a moment; a child that does not end within it is left to the
// object's own end, so the answer is never held longer.
constexpr std::chrono::milliseconds kEndWait{250};

void end_child(platform::ChildProcess& child) {
    child.kill();
    (void)child.wait_for(kEndWait);
}

// Sleeps until the child ends (woken by its end, not by a timer) or the deadline passes. On
// time-out and on a failed wait the child's group is ended; the caller joins the readers.
Outcome<std::uint32_t> wait_with_deadline(platform::ChildProcess& child,
                                          Clock::time_point deadline) {
    auto state = child.wait_for(std::max(deadline - Clock::now(), Clock::duration::zero()));
    if (!state) {
        end_child(child);
        return Outcome<std::uint32_t>::fail("等待 PowerShell 采集进程时出错：" + state.error());
    }
    if (state.value()) return Outcome<std::uint32_t>::ok(*state.value());
    end_child(child);
    return Outcome<std::uint32_t>::fail(std::string(kTimeoutMessage));
}

// Steps from the start of PowerShell to the parsed result; the caller removes the files.
Outcome<report::ScanResult> run_powershell(const RunnerConfig& config, const TempPaths& paths) {
    using Result = Outcome<report::ScanResult>;
    const std::string program = resolve_powershell_path();
    const std::string encoded = build_bootstrap_command(paths.script, paths.result);
    auto spawned = spawn_collector_process(program, encoded);
    if (!spawned) return Result::fail(spawned.error());
    platform::ChildProcess child = std::move(spawned).value();

    Readers readers;
    auto out = OutputReader::start(child.take_stdout());
    auto err = out ? OutputReader::start(child.take_stderr())
                   : Outcome<std::unique_ptr<OutputReader>>::fail(out.error());
    if (!out || !err) {
        // Without a reader the child could block on a full pipe: the run cannot go on.
        end_child(child);
        if (out) readers.out = std::move(out.value());
        join_readers(readers, child, config.pipe_grace);
        return Result::fail("等待 PowerShell 采集进程时出错：" + (out ? err : out).error());
    }
    readers.out = std::move(out.value());
    readers.err = std::move(err.value());

    const auto deadline = Clock::now() + config.time_limit;
    auto exit_code = wait_with_deadline(child, deadline);
    auto [out_bytes, err_bytes] = join_readers(readers, child, config.pipe_grace);
    if (!exit_code) return Result::fail(exit_code.error());
    if (exit_code.value() != 0) {
        return Result::fail(describe_exit_failure(exit_code.value(), out_bytes.bytes,
                                                  err_bytes.bytes));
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
    std::string folder;
    if (config.temp_folder) {
        folder = *config.temp_folder;
    } else if (auto temp = platform::temp_folder()) {
        folder = temp.value();
    } else {
        return Outcome<report::ScanResult>::fail("无法写入临时采集脚本：" + temp.error());
    }
    sweep_stale_temp_files(folder);
    const TempPaths paths = make_temp_paths(folder, platform::current_process_id(),
                                            config.wall_ns.value_or(platform::wall_clock_ns()));

    bool created = false;
    auto outcome = [&]() -> Outcome<report::ScanResult> {
        auto written =
            write_script_file(paths.script, config.script.value_or(embedded::scan_script));
        if (!written) return Outcome<report::ScanResult>::fail(written.error());
        created = true;
        // Held until PowerShell and everything it started have ended; let go before removal.
        return run_powershell(config, paths);
    }();

    // Both files go on every path that made them; a failed removal is left to a later sweep.
    // A script file that could not be created exclusively is not ours (a run that got the same
    // name), and a failed write has already removed its own half.
    if (created) {
        platform::remove_file(paths.script);
        // The collector may have made a folder at the result path instead of the file.
        if (!platform::remove_file(paths.result)) platform::remove_empty_folder(paths.result);
    }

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
