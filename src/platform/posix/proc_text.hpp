#pragma once
// Readers of the Linux /proc and /sys texts behind the live monitor. Each takes the file's text,
// so the arithmetic is checked on fixtures; the files themselves are read in system_figures.cpp.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_figures.hpp"

namespace velmar::platform::proc {

// Cumulative processor time in clock ticks: everything, and the idle part of it (idle + iowait).
struct CpuTimes {
    std::uint64_t all = 0;
    std::uint64_t idle = 0;
};

struct ProcStat {
    std::optional<CpuTimes> total;            // the "cpu" line
    std::map<std::size_t, CpuTimes> per_cpu;  // the "cpuN" lines by N
};

// /proc/stat. Lines that do not parse are left out.
ProcStat parse_stat(std::string_view text);

// Percentage of non-idle time between two readings, 0 to 100; empty when no time passed between
// them or a counter went back (a processor that went offline and came back).
std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after);

// /proc/cpuinfo: the "cpu MHz" of each "processor" block, rounded to whole MHz.
std::map<std::size_t, std::uint64_t> parse_cpuinfo_mhz(std::string_view text);

// A cpufreq file such as scaling_cur_freq (kHz), as whole MHz.
std::optional<std::uint64_t> parse_cpufreq_mhz(std::string_view text);

// /proc/meminfo. Memory needs MemTotal and MemAvailable (older kernels: MemFree + Buffers +
// Cached); swap needs SwapTotal and SwapFree.
std::optional<MemoryFigures> parse_meminfo_memory(std::string_view text);
std::optional<SwapFigures> parse_meminfo_swap(std::string_view text);

struct NetDevRow {
    std::string name;
    std::uint64_t rx_bytes = 0;
    std::uint64_t tx_bytes = 0;
};

// /proc/net/dev, in file order; empty when the text has no interface rows.
std::optional<std::vector<NetDevRow>> parse_net_dev(std::string_view text);

// Whether an interface counts for the monitor, from its /sys/class/net/<name>/ files `flags`
// (hex), `address` and `operstate`: up, not loopback, connected (or not telling), and with a
// hardware address that is not all zeros.
bool interface_counts(std::string_view flags, std::string_view address, std::string_view operstate);

}  // namespace velmar::platform::proc
