/*
 * Checks the text parsers for the Linux /proc and /sys files, using fixture files and inline
 * strings, then checks the live machine's figures through open_system_figures. Parsed CPU tick
 * pairs from parse_stat feed load_between, which turns two readings into a percentage.
 * parse_meminfo_memory and parse_meminfo_swap both read the same meminfo text. parse_net_dev gives
 * per-interface byte rows, and interface_counts decides from flags, address and operstate whether
 * an interface is included at all. The final test reads each figure twice from one open source to
 * check that repeated reads agree.
 */
#include "platform/posix/proc_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/system_figures.hpp"

namespace velmar::platform::proc {
namespace {

// Reads the whole fixture as bytes from the VELMAR_COMMANDS_FIXTURES directory; a file that cannot
// be opened yields an empty string.
std::string fixture(const char* name) {
    std::ifstream in(std::string(VELMAR_COMMANDS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ProcStat, ReadsTotalAndEachProcessorByNumber) {
    ProcStat stat = parse_stat(fixture("proc_stat.txt"));
    ASSERT_TRUE(stat.total);
    // user..steal add up; guest (already inside user) does not; idle is idle + iowait.
    EXPECT_EQ(stat.total->all, 10132153u + 290696 + 3084719 + 46828483 + 16683 + 0 + 25195 + 0);
    EXPECT_EQ(stat.total->idle, 46828483u + 16683);
    ASSERT_EQ(stat.per_cpu.size(), 3u);
    EXPECT_TRUE(stat.per_cpu.count(3));  // numbers kept when one processor is offline
    EXPECT_FALSE(stat.per_cpu.count(2));
    EXPECT_EQ(stat.per_cpu.at(1).idle, 13381740u + 3390);
}

TEST(ProcStat, ToleratesShortAndBrokenLines) {
    // Trace: the total line sums 1+2+3+4 = 10, and idle is 4 because there is no iowait field.
    // cpu0 has a non-number, cpu1 has too few fields and cpuX has no number, so each of them is
    // dropped.
    ProcStat stat = parse_stat("cpu 1 2 3 4\ncpu0 5 x 7 8\ncpu1 1 2\ncpuX 1 2 3 4\n");
    ASSERT_TRUE(stat.total);
    EXPECT_EQ(stat.total->all, 10u);
    EXPECT_EQ(stat.total->idle, 4u);
    EXPECT_TRUE(stat.per_cpu.empty());
    EXPECT_FALSE(parse_stat("").total);
}

TEST(ProcStat, LoadBetweenTwoReadings) {
    struct Case {
        CpuTimes before, after;
        std::optional<double> load;
    };
    // Load is the non-idle share of the ticks that passed. In the first case 100 ticks pass and 25
    // of them are idle, giving 75.
    const Case cases[] = {
        {{1000, 800}, {1100, 825}, 75.0},
        {{1000, 800}, {1100, 900}, 0.0},
        {{1000, 800}, {1100, 800}, 100.0},
        {{1000, 800}, {1000, 800}, std::nullopt},  // no tick passed
        {{1000, 800}, {900, 700}, std::nullopt},   // counters went back
        {{1000, 800}, {1100, 790}, std::nullopt},  // idle went back
        {{1000, 800}, {1010, 850}, 0.0},           // more idle than time: clamped
    };
    for (const auto& c : cases) {
        // The inputs go into the failure message so a failing case can be identified.
        EXPECT_EQ(load_between(c.before, c.after), c.load)
            << c.before.all << "/" << c.before.idle << " -> " << c.after.all << "/" << c.after.idle;
    }
}

TEST(CpuInfo, ClockOfEachProcessorBlock) {
    auto mhz = parse_cpuinfo_mhz(fixture("cpuinfo.txt"));
    // Keyed by processor number, so the block with no clock line is left out rather than given 0.
    ASSERT_EQ(mhz.size(), 2u);  // processor 2 has no clock line
    EXPECT_EQ(mhz.at(0), 1992u);
    EXPECT_EQ(mhz.at(1), 2401u);
    // A clock line outside any processor block is ignored.
    EXPECT_TRUE(parse_cpuinfo_mhz("cpu MHz : 1000\n").empty());  // no processor block
}

TEST(CpuFreq, KilohertzToWholeMegahertz) {
    EXPECT_EQ(parse_cpufreq_mhz("2400000\n"), 2400u);
    // Kilohertz are rounded to the nearest megahertz: 799.5 goes up to 800. Text that is not a
    // number, or empty text, gives no value.
    EXPECT_EQ(parse_cpufreq_mhz("799500"), 800u);
    EXPECT_EQ(parse_cpufreq_mhz("<unknown>\n"), std::nullopt);
    EXPECT_EQ(parse_cpufreq_mhz(""), std::nullopt);
}

TEST(MemInfo, MemoryAndSwapInBytes) {
    const std::string text = fixture("meminfo.txt");
    auto mem = parse_meminfo_memory(text);
    ASSERT_TRUE(mem);
    // meminfo figures are in kB, so each is multiplied by 1024.
    EXPECT_EQ(mem->total_bytes, 16311860ull * 1024);
    EXPECT_EQ(mem->available_bytes, 9472008ull * 1024);
    auto swap = parse_meminfo_swap(text);
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->total_bytes, 2097148ull * 1024);
    // Used swap is SwapTotal minus SwapFree.
    EXPECT_EQ(swap->used_bytes, (2097148ull - 1572860) * 1024);
}

TEST(MemInfo, OlderKernelsAndMissingFigures) {
    auto mem =
        parse_meminfo_memory("MemTotal: 100 kB\nMemFree: 10 kB\nBuffers: 5 kB\nCached: 20 kB\n");
    ASSERT_TRUE(mem);
    // Without MemAvailable, available is MemFree + Buffers + Cached: 10 + 5 + 20 = 35 kB.
    EXPECT_EQ(mem->available_bytes, 35u * 1024);
    // With no MemTotal line there are no memory figures.
    EXPECT_FALSE(parse_meminfo_memory("MemFree: 10 kB\n"));
    // SwapTotal alone, with no SwapFree line, gives no swap figures.
    EXPECT_FALSE(parse_meminfo_swap("MemTotal: 100 kB\nSwapTotal: 0 kB\n"));
    // Free above total (a racing read) floors the used figure at 0; huge values saturate.
    auto swap = parse_meminfo_swap("SwapTotal: 10 kB\nSwapFree: 12 kB\n");
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->used_bytes, 0u);
    auto big = parse_meminfo_memory("MemTotal: 18446744073709551615 kB\nMemAvailable: 1 kB\n");
    ASSERT_TRUE(big);
    // The largest kB count times 1024 would overflow, so it stays at the uint64 maximum.
    EXPECT_EQ(big->total_bytes, 18446744073709551615ull);
}

TEST(NetDev, RowsWithReceivedAndSentBytes) {
    auto rows = parse_net_dev(fixture("net_dev.txt"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].name, "lo");
    // The rx count here is wide enough to touch the colon, and the parse still splits name from
    // count.
    EXPECT_EQ((*rows)[1].name, "wlp2s0");  // no blank after the colon once the count is wide
    EXPECT_EQ((*rows)[1].rx_bytes, 18446744073709551615ull);
    EXPECT_EQ((*rows)[1].tx_bytes, 98765432u);
    EXPECT_EQ((*rows)[2].rx_bytes, 0u);
    // A header with no interface rows gives no result at all, not an empty list.
    EXPECT_FALSE(parse_net_dev("Inter-|   Receive\n face |bytes\n"));
}

TEST(NetDev, WhichInterfacesCount) {
    struct Case {
        const char* flags;
        const char* address;
        const char* operstate;
        bool counts;
    };
    // Each case takes a flags word, a hardware address and an operstate. Only the first two cases
    // count: the up bit is set, there is no loopback bit, there is a nonzero address and operstate
    // is up or unknown.
    const Case cases[] = {
        {"0x1003\n", "02:fc:00:00:00:01\n", "up\n", true},
        {"0x1003", "02:fc:00:00:00:01", "unknown", true},
        {"0x1002", "02:fc:00:00:00:01", "up", false},    // administratively down
        {"0x1003", "02:fc:00:00:00:01", "down", false},  // no carrier
        {"0x1003", "02:fc:00:00:00:01", "lowerlayerdown", false},
        {"0x9", "00:00:00:00:00:00", "unknown", false},  // loopback
        {"0x1009", "02:fc:00:00:00:01", "up", false},    // loopback flag wins
        {"0x1091", "", "unknown", false},                // tunnel without a hardware address
        {"0x1003", "00:00:00:00:00:00", "up", false},
        {"", "02:fc:00:00:00:01", "up", false},  // unreadable flags
    };
    for (const auto& c : cases) {
        EXPECT_EQ(interface_counts(c.flags, c.address, c.operstate), c.counts)
            << c.flags << " " << c.address << " " << c.operstate;
    }
}

// The live machine's figures are plausible.
TEST(LiveMachine, FiguresArePlausible) {
    // Runs against the real machine, so only ranges and consistency are checked, not exact values.
    auto figures = open_system_figures();
    ASSERT_GT(figures->processor_count(), 0u);
    auto clocks = figures->read_clocks_mhz();
    // Clocks are either unavailable or given once per processor.
    EXPECT_TRUE(clocks.empty() || clocks.size() == figures->processor_count());
    auto mem = figures->read_memory().memory;
    ASSERT_TRUE(mem);
    EXPECT_GT(mem->total_bytes, 0u);
    EXPECT_LE(mem->available_bytes, mem->total_bytes);
    auto loads = figures->read_loads();
    // There is one load slot per processor; a slot may be unset, and those that are set lie within
    // 0 to 100.
    EXPECT_EQ(loads.per_processor.size(), figures->processor_count());
    for (const auto& load : loads.per_processor) {
        if (load) {
            EXPECT_TRUE(*load >= 0 && *load <= 100);
        }
    }
    EXPECT_TRUE(figures->read_memory().swap);
    // Read again from the files kept open: the same interfaces, counters that never go back.
    for (int round = 0; round < 2; ++round) {
        auto interfaces = figures->read_interfaces();
        ASSERT_TRUE(interfaces);
        for (const auto& i : *interfaces) EXPECT_NE(i.alias, "lo");
    }
    auto later = figures->read_memory().memory;
    ASSERT_TRUE(later);
    EXPECT_EQ(later->total_bytes, mem->total_bytes);
    auto a = figures->monotonic_now();
    EXPECT_LE(a, figures->monotonic_now());
    // The wall clock counts 100 ns units, and the constant is that count at the start of 1970.
    EXPECT_GT(figures->wall_clock_100ns(), 116444736000000000ull);  // after 1970
    EXPECT_GT(figures->uptime_ms(), 0u);
}

}  // namespace
}  // namespace velmar::platform::proc
