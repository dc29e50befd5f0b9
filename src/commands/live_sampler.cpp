#include "commands/live_sampler.hpp"

#include <cmath>
#include <exception>
#include <limits>

#include "report/record_writer.hpp"

namespace velmar::report {

template <>
struct RecordInfo<commands::LiveSnapshot> {
    static constexpr std::string_view name = "LiveSnapshot";
    using R = commands::LiveSnapshot;
    static constexpr auto fields = std::make_tuple(
        field("ts", &R::ts), field("cpuUsage", &R::cpu_usage),
        field("cpuPerCore", &R::cpu_per_core), field("cpuFreqMhz", &R::cpu_freq_mhz),
        field("memUsedBytes", &R::mem_used_bytes), field("memTotalBytes", &R::mem_total_bytes),
        field("swapUsedBytes", &R::swap_used_bytes),
        field("swapTotalBytes", &R::swap_total_bytes), field("netRxBps", &R::net_rx_bps),
        field("netTxBps", &R::net_tx_bps), field("diskReadBps", &R::disk_read_bps),
        field("diskWriteBps", &R::disk_write_bps), field("uptimeSec", &R::uptime_sec));
};

}  // namespace velmar::report

namespace velmar::commands {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kFileTime1970 = 116444736000000000ull;

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
    return b > kMax - a ? kMax : a + b;
}

float clamp_load(double value) {
    if (!(value >= 0.0)) return 0.0f;  // NaN as well
    if (value > 100.0) return 100.0f;
    return static_cast<float>(value);
}

void refresh_loads(SystemState& sys) {
    platform::LoadReading reading = sys.source->read_loads();
    for (std::size_t i = 0; i < sys.processors.size() && i < reading.per_processor.size(); ++i) {
        if (reading.per_processor[i])
            sys.processors[i].load_pct = clamp_load(*reading.per_processor[i]);
    }
    if (reading.total) sys.total_load_pct = clamp_load(*reading.total);
}

void refresh_memory(SystemState& sys) {
    const platform::MemoryReading reading = sys.source->read_memory();
    if (reading.memory) {
        sys.mem_total = reading.memory->total_bytes;
        sys.mem_available = reading.memory->available_bytes;
    } else {
        sys.mem_total = 0;
        sys.mem_available = 0;
    }
    if (reading.swap) {
        sys.swap_total = reading.swap->total_bytes;
        sys.swap_used = reading.swap->used_bytes;
    }
}

// The new listing replaces the old one: interfaces it no longer lists are dropped. Answers the
// listing it replaced (the same list when the table could not be read).
std::vector<platform::InterfaceCounters> refresh_networks(LiveState& state) {
    auto listed = state.sys.source->read_interfaces();
    if (!listed) return state.networks;
    std::vector<platform::InterfaceCounters> before = std::move(state.networks);
    state.networks = std::move(*listed);
    return before;
}

struct Totals {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

// Bytes moved between two listings, interface by interface: one that is new adds nothing on its
// first sample (its count covers all its life, not the interval), one that is gone adds nothing,
// and a counter that went back (a driver reset) adds nothing.
Totals moved_between(const std::vector<platform::InterfaceCounters>& before,
                     const std::vector<platform::InterfaceCounters>& after) {
    Totals moved;
    for (const auto& now : after) {
        for (const auto& then : before) {
            if (then.alias != now.alias) continue;
            if (now.rx_bytes > then.rx_bytes) moved.rx = add_sat(moved.rx, now.rx_bytes - then.rx_bytes);
            if (now.tx_bytes > then.tx_bytes) moved.tx = add_sat(moved.tx, now.tx_bytes - then.tx_bytes);
            break;
        }
    }
    return moved;
}

double seconds_between(std::chrono::nanoseconds from, std::chrono::nanoseconds to) {
    if (to <= from) return 0.0;
    const std::int64_t d = (to - from).count();
    const std::int64_t whole = d / 1'000'000'000;
    const std::int64_t nanos = d % 1'000'000'000;
    return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

}  // namespace

double one_decimal(double value) {
    return std::round(value * 10.0) / 10.0;
}

LiveState init_live_state(std::unique_ptr<platform::SystemFigures> source) {
    LiveState state;
    state.sys.source = std::move(source);
    SystemState& sys = state.sys;
    refresh_memory(sys);
    sys.processors.resize(sys.source->processor_count());
    refresh_loads(sys);
    // A clock read that fails leaves every clock at 0, for the life of the state.
    std::vector<std::uint64_t> clocks = sys.source->read_clocks_mhz();
    for (std::size_t i = 0; i < sys.processors.size() && i < clocks.size(); ++i) {
        sys.processors[i].clock_mhz = clocks[i];
    }
    (void)refresh_networks(state);
    state.last_instant = sys.source->monotonic_now();
    return state;
}

LiveSnapshot sample_live_state(LiveState& state) {
    SystemState& sys = state.sys;
    refresh_loads(sys);
    refresh_memory(sys);
    const std::vector<platform::InterfaceCounters> before = refresh_networks(state);

    LiveSnapshot snap;
    snap.cpu_per_core.reserve(sys.processors.size());
    std::uint64_t clock_sum = 0;
    for (const Processor& p : sys.processors) {
        snap.cpu_per_core.push_back(one_decimal(static_cast<double>(p.load_pct)));
        clock_sum = add_sat(clock_sum, p.clock_mhz);
    }
    snap.cpu_usage = one_decimal(static_cast<double>(sys.total_load_pct));
    snap.cpu_freq_mhz = sys.processors.empty()
                            ? 0.0
                            : one_decimal(static_cast<double>(clock_sum) /
                                          static_cast<double>(sys.processors.size()));

    const std::chrono::nanoseconds now = sys.source->monotonic_now();
    const double elapsed = seconds_between(state.last_instant, now);
    if (elapsed >= 0.2) {
        const Totals moved = moved_between(before, state.networks);
        snap.net_rx_bps = static_cast<double>(moved.rx) / elapsed;
        snap.net_tx_bps = static_cast<double>(moved.tx) / elapsed;
    }
    // Every sample moves the baseline, also one too soon to give a rate.
    state.last_instant = now;

    snap.mem_total_bytes = sys.mem_total;
    // Available above total (figures read at different moments) counts as nothing used.
    snap.mem_used_bytes = sys.mem_total > sys.mem_available ? sys.mem_total - sys.mem_available : 0;
    snap.swap_used_bytes = sys.swap_used;
    snap.swap_total_bytes = sys.swap_total;

    const std::uint64_t wall = sys.source->wall_clock_100ns();
    snap.ts = wall < kFileTime1970 ? 0 : (wall - kFileTime1970) / 10'000;
    snap.uptime_sec = sys.source->uptime_ms() / 1000;
    return snap;
}

std::string write_live_snapshot(const LiveSnapshot& s) {
    std::string out;
    out.reserve(256 + 8 * s.cpu_per_core.size());
    report::append_record(out, s);
    return out;
}

Outcome<std::string> LiveCell::take_snapshot() {
    LiveSnapshot snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (damaged_) return Outcome<std::string>::fail(kLiveStateDamaged);
        try {
            if (!state_) state_.emplace(init_live_state(factory_()));
            snapshot = sample_live_state(*state_);
        } catch (...) {
            // A sample that broke off may have left the state half refreshed: never use it again.
            damaged_ = true;
            return Outcome<std::string>::fail(kLiveStateDamaged);
        }
    }
    return Outcome<std::string>::ok(write_live_snapshot(snapshot));
}

LiveCell LIVE_STATE{&platform::open_system_figures};

}  // namespace velmar::commands
