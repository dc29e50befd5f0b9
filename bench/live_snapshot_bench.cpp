// CPU time of one live_snapshot sample: on this machine's own figures, beside the bare reads of
// the files such a sample needs, and on scripted figures (the arithmetic and the reply text
// alone). The monitor asks once a second, on the main thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The files one sample needs: the processor, memory and interface tables, and the three /sys
// files of every interface in the table.
std::vector<std::string> sample_files() {
    std::vector<std::string> files = {"/proc/stat", "/proc/meminfo", "/proc/net/dev"};
    std::ifstream dev("/proc/net/dev");
    std::string line;
    while (std::getline(dev, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream name(line.substr(0, colon));
        std::string iface;
        name >> iface;
        for (const char* leaf : {"flags", "address", "operstate"})
            files.push_back("/sys/class/net/" + iface + "/" + leaf);
    }
    return files;
}

// Each file opened, read to its end once and closed: what reading the figures costs at least
// when nothing is kept between samples.
void BM_BareReads(benchmark::State& state) {
    const std::vector<std::string> files = sample_files();
    char buffer[16384];
    for (auto _ : state) {
        for (const auto& path : files) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_BareReads)->Unit(benchmark::kMicrosecond);

// The same files kept open and read again from their start: the system's part alone.
void BM_BarePreads(benchmark::State& state) {
    std::vector<int> fds;
    for (const auto& path : sample_files()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) fds.push_back(fd);
    }
    char buffer[16384];
    for (auto _ : state) {
        for (const int fd : fds) {
            off_t at = 0;
            ssize_t n;
            while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) at += n;
        }
        benchmark::DoNotOptimize(buffer);
    }
    for (const int fd : fds) ::close(fd);
}
BENCHMARK(BM_BarePreads)->Unit(benchmark::kMicrosecond);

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
