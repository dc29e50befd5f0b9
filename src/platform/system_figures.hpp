#pragma once
// The figures the live monitor samples: processor loads and clocks, memory, swap, network byte
// counters and the clocks. One object per process; it may keep what it needs between reads
// (previous load counters, a counter query).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmar::platform {

// Processor loads in percent over the interval since the previous read_loads call (the first
// call measures nothing). An empty entry could not be measured: the caller keeps its old figure.
struct LoadReading {
    std::optional<double> total;
    std::vector<std::optional<double>> per_processor;  // processor_count() entries, index order
};

struct MemoryFigures {
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
};

struct SwapFigures {
    std::uint64_t total_bytes = 0;
    std::uint64_t used_bytes = 0;
};

// Memory and swap from one reading. Either is empty when it cannot be read.
struct MemoryReading {
    std::optional<MemoryFigures> memory;
    std::optional<SwapFigures> swap;
};

// One listed network interface with its cumulative byte counters.
struct InterfaceCounters {
    std::string alias;
    std::uint64_t rx_bytes = 0;
    std::uint64_t tx_bytes = 0;
};

class SystemFigures {
  public:
    virtual ~SystemFigures() = default;

    // Logical processors, fixed for the life of the object.
    virtual std::size_t processor_count() = 0;
    // Current clock of each processor in MHz, index order; empty when it cannot be read.
    virtual std::vector<std::uint64_t> read_clocks_mhz() = 0;
    virtual LoadReading read_loads() = 0;
    virtual MemoryReading read_memory() = 0;
    // Interfaces that count: not loopback, with a hardware address, connected. Empty when the
    // interface table cannot be read.
    virtual std::optional<std::vector<InterfaceCounters>> read_interfaces() = 0;

    // Never goes back; the epoch is arbitrary.
    virtual std::chrono::nanoseconds monotonic_now() = 0;
    // Wall clock in 100-nanosecond units since 1601-01-01 UTC; 0 for anything earlier.
    virtual std::uint64_t wall_clock_100ns() = 0;
    // Milliseconds since the operating system started.
    virtual std::uint64_t uptime_ms() = 0;
};

// The machine's own figures.
std::unique_ptr<SystemFigures> open_system_figures();

}  // namespace velmar::platform
