#include "commands/live_sampler.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fake_figures.hpp"

namespace velmar::commands {
namespace {

using testing::FakeFigures;
using testing::FigureScript;
using namespace std::chrono_literals;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

LiveCell cell_for(FigureScript& script) {
    return LiveCell([&script] { return std::make_unique<FakeFigures>(script); });
}

// A state built from `script`, sampled directly: the arithmetic without the lock.
struct Sampler {
    FigureScript script;
    std::optional<LiveState> state;
    LiveSnapshot next() {
        if (!state) state.emplace(init_live_state(std::make_unique<FakeFigures>(script)));
        return sample_live_state(*state);
    }
};

TEST(LiveSnapshotText, EveryKeyInOrderWithoutWhiteSpace) {
    FigureScript script;
    script.loads.total = 37.5;
    script.loads.per_processor = {50.0, 12.25};
    script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 1000, 500}};
    LiveCell cell = cell_for(script);
    Outcome<std::string> first = cell.take_snapshot();
    ASSERT_TRUE(first.has_value());
    // First call: no time has passed since the state was made, so the rates are 0.
    EXPECT_EQ(first.value(),
              "{\"ts\":1700000000000,\"cpuUsage\":37.5,\"cpuPerCore\":[50.0,12.3],"
              "\"cpuFreqMhz\":2500.5,\"memUsedBytes\":5000,\"memTotalBytes\":8000,"
              "\"swapUsedBytes\":1000,\"swapTotalBytes\":4000,\"netRxBps\":0.0,\"netTxBps\":0.0,"
              "\"diskReadBps\":null,\"diskWriteBps\":null,\"uptimeSec\":123}");
}

TEST(LiveSampler, RatesAgainstThePreviousSample) {
    Sampler s;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 1000, 500}};
    EXPECT_EQ(s.next().net_rx_bps, 0.0);

    s.script.now += 2s;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 5000, 1500}};
    LiveSnapshot second = s.next();
    EXPECT_EQ(second.net_rx_bps, 2000.0);
    EXPECT_EQ(second.net_tx_bps, 500.0);

    // Under 0.2 s: no rate, but the baseline moves on.
    s.script.now += 199'999'999ns;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 6000, 1600}};
    LiveSnapshot quick = s.next();
    EXPECT_EQ(quick.net_rx_bps, 0.0);
    EXPECT_EQ(quick.net_tx_bps, 0.0);

    s.script.now += 500ms;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 6100, 1650}};
    LiveSnapshot after = s.next();
    EXPECT_EQ(after.net_rx_bps, 200.0);  // 100 bytes over the 0.5 s since the quick sample
    EXPECT_EQ(after.net_tx_bps, 100.0);

    // Exactly 0.2 s counts; a clock that went back counts as no time.
    s.script.now += 200ms;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 6120, 1650}};
    EXPECT_DOUBLE_EQ(s.next().net_rx_bps, 100.0);
    s.script.now -= 1s;
    s.script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 9000, 1650}};
    EXPECT_EQ(s.next().net_rx_bps, 0.0);
}

TEST(LiveSampler, DifferencesPerInterface) {
    using Row = platform::InterfaceCounters;
    struct Step {
        std::optional<std::vector<Row>> listed;  // empty: the table cannot be read
        double rx_bps;
        double tx_bps;
    };
    // One second between samples, so each rate is the bytes of that second.
    const Step steps[] = {
        {std::vector<Row>{{"eth0", 1000, 100}, {"wlan0", 7'000'000'000, 70}}, 0, 0},
        {std::vector<Row>{{"eth0", 1500, 200}, {"wlan0", 7'000'000'400, 90}}, 900, 120},
        // A reconnecting interface brings its whole count: it adds 0 on its first sample.
        {std::vector<Row>{{"eth0", 1600, 200}, {"usb0", 9'000'000'000, 9'000'000'000}}, 100, 0},
        // One gone adds nothing; the others still count.
        {std::vector<Row>{{"usb0", 9'000'000'050, 9'000'000'010}}, 50, 10},
        // A counter that went back adds 0, and is the next baseline.
        {std::vector<Row>{{"usb0", 40, 9'000'000'020}}, 0, 10},
        {std::vector<Row>{{"usb0", 70, 9'000'000'020}}, 30, 0},
        // An unreadable table keeps the old list and counts: nothing moves.
        {std::nullopt, 0, 0},
        {std::vector<Row>{{"usb0", 100, 9'000'000'025}}, 30, 5},
    };
    Sampler s;
    s.script.interfaces = std::vector<Row>{{"eth0", 1000, 100}, {"wlan0", 7'000'000'000, 70}};
    s.next();
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(i++);
        s.script.now += 1s;
        s.script.interfaces = step.listed;
        LiveSnapshot snap = s.next();
        EXPECT_EQ(snap.net_rx_bps, step.rx_bps);
        EXPECT_EQ(snap.net_tx_bps, step.tx_bps);
    }
    ASSERT_EQ(s.state->networks.size(), 1u);
    EXPECT_EQ(s.state->networks[0].alias, "usb0");
}

TEST(LiveSampler, TotalsSaturate) {
    Sampler s;
    s.script.interfaces =
        std::vector<platform::InterfaceCounters>{{"a", kMax - 10, 0}, {"b", 5, 0}};
    s.next();
    s.script.now += 1s;
    s.script.interfaces =
        std::vector<platform::InterfaceCounters>{{"a", kMax - 10, 0}, {"b", 50, 0}};
    EXPECT_EQ(s.next().net_rx_bps, 45.0);

    Sampler clocks;
    clocks.script.clocks = {kMax, kMax};
    EXPECT_EQ(clocks.next().cpu_freq_mhz, one_decimal(static_cast<double>(kMax) / 2));
}

TEST(LiveSampler, OneDecimalFromThe32BitLoads) {
    struct Case {
        float load;
        double expected;
        const char* text;
    };
    const Case cases[] = {
        {12.25f, 12.3, "12.3"},     {99.95f, 99.9, "99.9"}, {50.0f, 50.0, "50.0"},
        {0.05f, 0.1, "0.1"},        {0.04f, 0.0, "0.0"},    {100.0f, 100.0, "100.0"},
        {33.349998f, 33.3, "33.3"},
    };
    for (const auto& c : cases) {
        Sampler s;
        s.script.processors = 1;
        s.script.loads.per_processor = {static_cast<double>(c.load)};
        s.script.loads.total = static_cast<double>(c.load);
        LiveSnapshot snap = s.next();
        EXPECT_EQ(snap.cpu_usage, c.expected) << c.load;
        ASSERT_EQ(snap.cpu_per_core.size(), 1u);
        EXPECT_EQ(snap.cpu_per_core[0], c.expected) << c.load;
        std::string text = write_live_snapshot(snap);
        EXPECT_NE(text.find(std::string("\"cpuUsage\":") + c.text + ","), std::string::npos)
            << text;
    }
    EXPECT_EQ(one_decimal(-0.25), -0.3);  // halves away from zero on both sides
}

TEST(LiveSampler, LoadsClampedAndKeptWhenUnreadable) {
    Sampler s;
    s.script.loads.total = 140.0;
    s.script.loads.per_processor = {-3.0, 42.0};
    LiveSnapshot first = s.next();
    EXPECT_EQ(first.cpu_usage, 100.0);
    EXPECT_EQ(first.cpu_per_core, (std::vector<double>{0.0, 42.0}));
    // Counters that cannot be read keep their last value.
    s.script.loads.total.reset();
    s.script.loads.per_processor = {std::nullopt, 7.0};
    LiveSnapshot second = s.next();
    EXPECT_EQ(second.cpu_usage, 100.0);
    EXPECT_EQ(second.cpu_per_core, (std::vector<double>{0.0, 7.0}));
    // Before any successful read a load is 0.
    Sampler unread;
    unread.script.loads = {};
    EXPECT_EQ(unread.next().cpu_per_core, (std::vector<double>{0.0, 0.0}));
}

TEST(LiveSampler, ClocksReadOnceAndKeptForLife) {
    Sampler s;
    EXPECT_EQ(s.next().cpu_freq_mhz, 2500.5);
    s.script.clocks = {100, 100};
    EXPECT_EQ(s.next().cpu_freq_mhz, 2500.5);
    EXPECT_EQ(s.script.clock_reads, 1);
    // A failed read at creation gives 0 for good.
    Sampler failed;
    failed.script.clocks = {};
    EXPECT_EQ(failed.next().cpu_freq_mhz, 0.0);
}

TEST(LiveSampler, NoProcessorsListed) {
    FigureScript script;
    script.processors = 0;
    script.clocks = {};
    script.loads.total = 12.0;
    LiveCell cell = cell_for(script);
    std::string text = cell.take_snapshot().value();
    EXPECT_NE(text.find("\"cpuUsage\":12.0,\"cpuPerCore\":[],\"cpuFreqMhz\":0.0,"),
              std::string::npos)
        << text;
}

TEST(LiveSampler, MemoryAndSwapFigures) {
    Sampler s;
    LiveSnapshot first = s.next();
    EXPECT_EQ(first.mem_used_bytes, 5000u);
    // Memory that cannot be read is 0; swap that cannot be read keeps its old figures.
    s.script.memory.reset();
    s.script.swap.reset();
    LiveSnapshot second = s.next();
    EXPECT_EQ(second.mem_total_bytes, 0u);
    EXPECT_EQ(second.mem_used_bytes, 0u);
    EXPECT_EQ(second.swap_total_bytes, 4000u);
    EXPECT_EQ(second.swap_used_bytes, 1000u);
    // Available above total never wraps around.
    s.script.memory = platform::MemoryFigures{100, 200};
    EXPECT_EQ(s.next().mem_used_bytes, 0u);
}

TEST(LiveSampler, TimeStampAndUptime) {
    struct Case {
        std::uint64_t wall;
        std::uint64_t ts;
    };
    const Case cases[] = {
        {0, 0},
        {116444735999999999ull, 0},  // just before 1970
        {116444736000000000ull, 0},
        {116444736000019999ull, 1},  // remainders dropped
        {116444736000000000ull + 17'000'000'000'000'000ull, 1'700'000'000'000ull},
    };
    for (const auto& c : cases) {
        Sampler s;
        s.script.wall = c.wall;
        s.script.uptime_ms = 1999;
        LiveSnapshot snap = s.next();
        EXPECT_EQ(snap.ts, c.ts) << c.wall;
        EXPECT_EQ(snap.uptime_sec, 1u);
    }
}

TEST(LiveCell, DamagedLockAnswersTheMessageForGood) {
    FigureScript script;
    LiveCell cell = cell_for(script);
    ASSERT_TRUE(cell.take_snapshot().has_value());
    script.fail_loads = true;
    Outcome<std::string> broken = cell.take_snapshot();
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), "实时监控状态异常（内部锁已损坏）");
    // From then on nothing is refreshed, even once the source would work again.
    script.fail_loads = false;
    const int reads = script.load_reads;
    Outcome<std::string> later = cell.take_snapshot();
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error(), "实时监控状态异常（内部锁已损坏）");
    EXPECT_EQ(script.load_reads, reads);
}

TEST(LiveCell, StateCreatedOnceAndKept) {
    FigureScript script;
    int created = 0;
    LiveCell cell([&] {
        ++created;
        return std::make_unique<FakeFigures>(script);
    });
    EXPECT_EQ(created, 0);  // nothing until the first call
    script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 0, 0}};
    cell.take_snapshot();
    script.now += 1s;
    script.interfaces = std::vector<platform::InterfaceCounters>{{"eth0", 300, 0}};
    std::string text = cell.take_snapshot().value();
    EXPECT_EQ(created, 1);
    EXPECT_NE(text.find("\"netRxBps\":300.0,"), std::string::npos) << text;
}

TEST(LiveCell, FailedCreationDamagesTheLock) {
    FigureScript script;
    script.fail_loads = true;
    LiveCell cell = cell_for(script);
    EXPECT_EQ(cell.take_snapshot().error(), "实时监控状态异常（内部锁已损坏）");
    script.fail_loads = false;
    EXPECT_FALSE(cell.take_snapshot().has_value());
}

}  // namespace
}  // namespace velmar::commands
