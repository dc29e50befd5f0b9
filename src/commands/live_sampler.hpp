#pragma once
// The live monitor's sampler: one process-wide state, refreshed by each `live_snapshot` call,
// with the network rates measured against the previous call's totals.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_figures.hpp"
#include "util/outcome.hpp"

namespace velmar::commands {

inline constexpr const char* kLiveStateDamaged = "实时监控状态异常（内部锁已损坏）";

struct Processor {
    float load_pct = 0;
    std::uint64_t clock_mhz = 0;
};

// The figures of the last refresh.
struct SystemState {
    std::unique_ptr<platform::SystemFigures> source;
    std::vector<Processor> processors;
    float total_load_pct = 0;
    std::uint64_t mem_total = 0;
    std::uint64_t mem_available = 0;
    std::uint64_t swap_total = 0;
    std::uint64_t swap_used = 0;
};

struct LiveState {
    SystemState sys;
    std::vector<platform::InterfaceCounters> networks;
    std::chrono::nanoseconds last_instant{0};
};

// One `live_snapshot` reply.
struct LiveSnapshot {
    std::uint64_t ts = 0;
    double cpu_usage = 0;
    std::vector<double> cpu_per_core;
    double cpu_freq_mhz = 0;
    std::uint64_t mem_used_bytes = 0;
    std::uint64_t mem_total_bytes = 0;
    std::uint64_t swap_used_bytes = 0;
    std::uint64_t swap_total_bytes = 0;
    double net_rx_bps = 0;
    double net_tx_bps = 0;
    std::optional<double> disk_read_bps;   // never measured: always null
    std::optional<double> disk_write_bps;  // likewise
    std::uint64_t uptime_sec = 0;
};

// The first state: everything read once, clocks included (they are never read again).
LiveState init_live_state(std::unique_ptr<platform::SystemFigures> source);

// One sample: refreshes `state`, computes the snapshot and moves the baseline.
LiveSnapshot sample_live_state(LiveState& state);

// Value * 10, rounded to the nearest integer with halves away from zero, / 10.
double one_decimal(double value);

// Compact JSON of a snapshot, every key in order, disk rates null.
std::string write_live_snapshot(const LiveSnapshot& snapshot);

// A LiveState created on first use, behind one lock that is marked damaged when a sample ends
// abnormally; from then on it answers only the damaged-lock message.
class LiveCell {
  public:
    using SourceFactory = std::function<std::unique_ptr<platform::SystemFigures>()>;
    explicit LiveCell(SourceFactory factory) : factory_(std::move(factory)) {}
    LiveCell(const LiveCell&) = delete;
    LiveCell& operator=(const LiveCell&) = delete;

    // The `LiveSnapshot` JSON, or the damaged-lock message.
    Outcome<std::string> take_snapshot();

  private:
    SourceFactory factory_;
    std::mutex mutex_;
    bool damaged_ = false;
    std::optional<LiveState> state_;
};

// The process's sampler state, backed by the machine's own figures.
extern LiveCell LIVE_STATE;

inline Outcome<std::string> take_snapshot(LiveCell& cell = LIVE_STATE) {
    return cell.take_snapshot();
}

}  // namespace velmar::commands
