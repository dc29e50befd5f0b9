#include "commands/live_sampler.hpp"

#include <cmath>
#include <exception>
#include <limits>

#include "report/json.hpp"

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
    if (auto mem = sys.source->read_memory()) {
        sys.mem_total = mem->total_bytes;
        sys.mem_available = mem->available_bytes;
    } else {
        sys.mem_total = 0;
        sys.mem_available = 0;
    }
    if (auto swap = sys.source->read_swap()) {
        sys.swap_total = swap->total_bytes;
        sys.swap_used = swap->used_bytes;
    }
}

void refresh_networks(LiveState& state) {
    // The new listing replaces the old one: interfaces it no longer lists are dropped.
    if (auto listed = state.sys.source->read_interfaces()) state.networks = std::move(*listed);
}

struct Totals {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

Totals network_totals(const std::vector<platform::InterfaceCounters>& networks) {
    Totals t;
    for (const auto& n : networks) {
        t.rx = add_sat(t.rx, n.rx_bytes);
        t.tx = add_sat(t.tx, n.tx_bytes);
    }
    return t;
}

double seconds_between(std::chrono::nanoseconds from, std::chrono::nanoseconds to) {
    if (to <= from) return 0.0;
    const std::int64_t d = (to - from).count();
    const std::int64_t whole = d / 1'000'000'000;
    const std::int64_t nanos = d % 1'000'000'000;
    return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

void append_u64(std::string& out, std::uint64_t v) {
    out += std::to_string(v);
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
    refresh_networks(state);
    Totals totals = network_totals(state.networks);
    state.last_rx_total = totals.rx;
    state.last_tx_total = totals.tx;
    state.last_instant = sys.source->monotonic_now();
    return state;
}

LiveSnapshot sample_live_state(LiveState& state) {
    SystemState& sys = state.sys;
    refresh_loads(sys);
    refresh_memory(sys);
    refresh_networks(state);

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

    Totals totals = network_totals(state.networks);
    const std::chrono::nanoseconds now = sys.source->monotonic_now();
    const double elapsed = seconds_between(state.last_instant, now);
    if (elapsed >= 0.2) {
        const std::uint64_t rx =
            totals.rx > state.last_rx_total ? totals.rx - state.last_rx_total : 0;
        const std::uint64_t tx =
            totals.tx > state.last_tx_total ? totals.tx - state.last_tx_total : 0;
        snap.net_rx_bps = static_cast<double>(rx) / elapsed;
        snap.net_tx_bps = static_cast<double>(tx) / elapsed;
    }
    // Every sample moves the baseline, also one too soon to give a rate.
    state.last_rx_total = totals.rx;
    state.last_tx_total = totals.tx;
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
    out += "{\"ts\":";
    append_u64(out, s.ts);
    out += ",\"cpuUsage\":";
    report::append_number(out, s.cpu_usage);
    out += ",\"cpuPerCore\":[";
    for (std::size_t i = 0; i < s.cpu_per_core.size(); ++i) {
        if (i) out += ',';
        report::append_number(out, s.cpu_per_core[i]);
    }
    out += "],\"cpuFreqMhz\":";
    report::append_number(out, s.cpu_freq_mhz);
    out += ",\"memUsedBytes\":";
    append_u64(out, s.mem_used_bytes);
    out += ",\"memTotalBytes\":";
    append_u64(out, s.mem_total_bytes);
    out += ",\"swapUsedBytes\":";
    append_u64(out, s.swap_used_bytes);
    out += ",\"swapTotalBytes\":";
    append_u64(out, s.swap_total_bytes);
    out += ",\"netRxBps\":";
    report::append_number(out, s.net_rx_bps);
    out += ",\"netTxBps\":";
    report::append_number(out, s.net_tx_bps);
    out += ",\"diskReadBps\":null,\"diskWriteBps\":null,\"uptimeSec\":";
    append_u64(out, s.uptime_sec);
    out += '}';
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
