// CPU time of one live_snapshot sample: on this machine's own figures, and on scripted figures
// (the arithmetic and the reply text alone). The monitor asks once a second, on the main thread.
#include <benchmark/benchmark.h>

#include "commands/live_sampler.hpp"
#include "fake_figures.hpp"

namespace {

using velmar::commands::LiveCell;

void BM_TakeSnapshotMachine(benchmark::State& state) {
    LiveCell cell(velmar::platform::open_system_figures);
    for (auto _ : state) {
        auto snapshot = cell.take_snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_TakeSnapshotMachine)->Unit(benchmark::kMicrosecond);

void BM_TakeSnapshotArithmetic(benchmark::State& state) {
    velmar::commands::testing::FigureScript script;
    script.processors = 32;
    script.clocks.assign(32, 3600);
    script.loads.total = 23.45;
    script.loads.per_processor.assign(32, 12.25);
    script.interfaces = std::vector<velmar::platform::InterfaceCounters>{
        {"eth0", 123456789, 98765}, {"wlan0", 5555, 4444}, {"usb0", 1, 2}};
    LiveCell cell([&] { return std::make_unique<velmar::commands::testing::FakeFigures>(script); });
    for (auto _ : state) {
        script.now += std::chrono::milliseconds(250);
        auto snapshot = cell.take_snapshot();
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_TakeSnapshotArithmetic)->Unit(benchmark::kMicrosecond);

}  // namespace
