/*
 * Stands in for the platform's SystemFigures, taking every reading from a FigureScript that the
 * test owns and this class holds by reference. The test can therefore change readings or clocks
 * between calls and count how often clocks and loads were read.
 */
#pragma once
// A scripted source of system figures: tests set the next readings and the clocks.
#include <stdexcept>

#include "platform/system_figures.hpp"

namespace velmar::commands::testing {

struct FigureScript {
    // The defaults describe a working machine: two processors, two clock values, memory, swap, and
    // an interface list that is present but empty.
    std::size_t processors = 2;
    std::vector<std::uint64_t> clocks{2000, 3001};
    platform::LoadReading loads;
    std::optional<platform::MemoryFigures> memory = platform::MemoryFigures{8000, 3000};
    std::optional<platform::SwapFigures> swap = platform::SwapFigures{4000, 1000};
    std::optional<std::vector<platform::InterfaceCounters>> interfaces =
        std::vector<platform::InterfaceCounters>{};
    std::chrono::nanoseconds now{5'000'000'000};
    std::uint64_t wall = 116444736000000000ull + 17'000'000'000'000'000ull;
    std::uint64_t uptime_ms = 123'456;
    int clock_reads = 0;
    int load_reads = 0;
    bool fail_loads = false;  // read_loads throws
};

class FakeFigures final : public platform::SystemFigures {
  public:
    explicit FakeFigures(FigureScript& script) : s_(script) {}
    std::size_t processor_count() override { return s_.processors; }
    std::vector<std::uint64_t> read_clocks_mhz() override {
        ++s_.clock_reads;
        return s_.clocks;
    }
    platform::LoadReading read_loads() override {
        ++s_.load_reads;
        // Lets a test drive the path where the load counters throw; the read is counted before the
        // throw.
        if (s_.fail_loads) throw std::runtime_error("counter query broke");
        return s_.loads;
    }
    platform::MemoryReading read_memory() override { return {s_.memory, s_.swap}; }
    std::optional<std::vector<platform::InterfaceCounters>> read_interfaces() override {
        return s_.interfaces;
    }
    std::chrono::nanoseconds monotonic_now() override { return s_.now; }
    std::uint64_t wall_clock_100ns() override { return s_.wall; }
    std::uint64_t uptime_ms() override { return s_.uptime_ms; }

  private:
    // This is a reference, so the script must outlive the fake.
    FigureScript& s_;
};

}  // namespace velmar::commands::testing
