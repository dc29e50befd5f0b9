// Wall time of one collector run against the stand-in PowerShell, beside the stand-in run
// directly with the same arguments: the difference is what the runner adds (its files, its
// waiting, reading the result).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.hpp"
#include "scan/runner.hpp"
#include "scan/steps.hpp"

namespace {

namespace fs = std::filesystem;

// A Windows folder with the stand-in as its PowerShell, and a temporary folder. The quick
// stand-in only exits, so the runner's own part is not lost in the stand-in's checks.
struct Setting {
    fs::path root;
    explicit Setting(bool quick = false) {
        root = fs::temp_directory_path() / ("velmar-runner-bench-" + std::to_string(::getpid()));
        const fs::path v1 = root / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        fs::create_directories(v1);
        fs::create_directories(root / "temp");
        if (quick) {
            std::ofstream(v1 / "powershell.exe") << "#!/bin/sh\nexit 0\n";
            fs::permissions(v1 / "powershell.exe", fs::perms::owner_all);
        } else {
            fs::create_symlink(STAND_IN, v1 / "powershell.exe");
        }
        ::setenv("SystemRoot", (root / "Windows").c_str(), 1);
        ::setenv("STAND_IN_MODE", "ok", 1);
        ::setenv("STAND_IN_SCRIPT", SCRIPT_SOURCE, 1);
        ::setenv("STAND_IN_FIXTURE", FIXTURES "/report.json", 1);
    }
    ~Setting() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string temp() const { return (root / "temp").string(); }
};

void BM_StandInDirect(benchmark::State& state) {
    Setting setting(state.range(0) != 0);
    // In a run folder of its own, as the stand-in checks.
    const std::string folder = setting.temp() + "/velmar-envcheck-direct";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const std::string script = folder + "/direct.ps1";
    const std::string result = folder + "/direct.json";
    {
        std::ifstream in(SCRIPT_SOURCE);
        std::ofstream out(script);
        out << "\xEF\xBB\xBF" << in.rdbuf();
    }
    const std::string program = velmar::scan::resolve_powershell_path();
    const std::string encoded = velmar::scan::build_bootstrap_command(script, result, false);
    for (auto _ : state) {
        auto child = velmar::scan::spawn_collector_process(program, encoded, folder);
        if (!child) {
            state.SkipWithError(child.error().c_str());
            break;
        }
        // The stand-in writes nothing on its streams in this mode: reading them to their end
        // is waiting for it to end.
        char buffer[4096];
        velmar::platform::PipeReader pipes[] = {child.value().take_stdout(),
                                                child.value().take_stderr()};
        for (auto& pipe : pipes) {
            while (true) {
                auto n = pipe.read(buffer);
                if (!n || n.value() == 0) break;
            }
        }
        child.value().wait();
        ::unlink(result.c_str());
    }
}
BENCHMARK(BM_StandInDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arg 1: the quick stand-in, whose run ends with the missing-result message.
void BM_RunCollector(benchmark::State& state) {
    const bool quick = state.range(0) != 0;
    Setting setting(quick);
    velmar::scan::RunnerConfig config;
    config.temp_folder = setting.temp();
    for (auto _ : state) {
        auto outcome = velmar::scan::run_collector(config);
        if (!outcome && !quick) {
            state.SkipWithError(outcome.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_RunCollector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
