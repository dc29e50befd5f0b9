// Live monitor figures on Linux, from /proc and /sys.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/proc_text.hpp"
#include "platform/system_figures.hpp"

namespace velmar::platform {
namespace {

// /proc and /sys files report no size: read until the end.
std::optional<std::string> read_text(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::string read_or_empty(const std::string& path) {
    return read_text(path).value_or(std::string());
}

class ProcFigures final : public SystemFigures {
  public:
    ProcFigures() {
        if (auto text = read_text("/proc/stat")) {
            previous_ = proc::parse_stat(*text);
            for (const auto& [index, times] : previous_.per_cpu) processors_.push_back(index);
        } else {
            long n = sysconf(_SC_NPROCESSORS_ONLN);
            for (long i = 0; i < n; ++i) processors_.push_back(static_cast<std::size_t>(i));
        }
    }

    std::size_t processor_count() override { return processors_.size(); }

    std::vector<std::uint64_t> read_clocks_mhz() override {
        std::vector<std::uint64_t> clocks;
        bool any = false;
        for (std::size_t index : processors_) {
            std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(index) + "/cpufreq/";
            auto text = read_text(base + "scaling_cur_freq");
            if (!text) text = read_text(base + "cpuinfo_cur_freq");
            auto mhz = text ? proc::parse_cpufreq_mhz(*text) : std::nullopt;
            clocks.push_back(mhz.value_or(0));
            any = any || mhz.has_value();
        }
        if (any) return clocks;
        // No cpufreq (virtual machines, containers): the clock /proc/cpuinfo reports.
        auto text = read_text("/proc/cpuinfo");
        if (!text) return {};
        auto by_index = proc::parse_cpuinfo_mhz(*text);
        if (by_index.empty()) return {};
        clocks.clear();
        for (std::size_t index : processors_) {
            auto it = by_index.find(index);
            clocks.push_back(it == by_index.end() ? 0 : it->second);
        }
        return clocks;
    }

    LoadReading read_loads() override {
        LoadReading reading;
        reading.per_processor.resize(processors_.size());
        auto text = read_text("/proc/stat");
        if (!text) return reading;
        proc::ProcStat now = proc::parse_stat(*text);
        if (now.total && previous_.total) {
            reading.total = proc::load_between(*previous_.total, *now.total);
        }
        for (std::size_t i = 0; i < processors_.size(); ++i) {
            auto before = previous_.per_cpu.find(processors_[i]);
            auto after = now.per_cpu.find(processors_[i]);
            if (before != previous_.per_cpu.end() && after != now.per_cpu.end()) {
                reading.per_processor[i] = proc::load_between(before->second, after->second);
            }
        }
        // Every readable counter starts the next interval; one that is missing keeps its old
        // reading, so its next load covers the time since then.
        if (now.total) previous_.total = now.total;
        for (const auto& [index, times] : now.per_cpu) previous_.per_cpu[index] = times;
        return reading;
    }

    std::optional<MemoryFigures> read_memory() override {
        auto text = read_text("/proc/meminfo");
        return text ? proc::parse_meminfo_memory(*text) : std::nullopt;
    }

    std::optional<SwapFigures> read_swap() override {
        auto text = read_text("/proc/meminfo");
        return text ? proc::parse_meminfo_swap(*text) : std::nullopt;
    }

    std::optional<std::vector<InterfaceCounters>> read_interfaces() override {
        auto text = read_text("/proc/net/dev");
        if (!text) return std::nullopt;
        auto rows = proc::parse_net_dev(*text);
        if (!rows) return std::nullopt;
        std::vector<InterfaceCounters> listed;
        for (const auto& row : *rows) {
            // Names come from the kernel's own table, never contain '/', so the path stays
            // inside /sys/class/net.
            std::string base = "/sys/class/net/" + row.name + "/";
            if (!proc::interface_counts(read_or_empty(base + "flags"),
                                        read_or_empty(base + "address"),
                                        read_or_empty(base + "operstate"))) {
                continue;
            }
            listed.push_back({row.name, row.rx_bytes, row.tx_bytes});
        }
        return listed;
    }

    std::chrono::nanoseconds monotonic_now() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }

    std::uint64_t wall_clock_100ns() override {
        constexpr std::int64_t kSeconds1601To1970 = 11644473600;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        std::int64_t seconds = static_cast<std::int64_t>(ts.tv_sec) + kSeconds1601To1970;
        if (seconds < 0) return 0;
        return static_cast<std::uint64_t>(seconds) * 10'000'000u +
               static_cast<std::uint64_t>(ts.tv_nsec) / 100u;
    }

    std::uint64_t uptime_ms() override {
        // Counts suspended time too, like the system's own uptime.
        timespec ts{};
        if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
        return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
               static_cast<std::uint64_t>(ts.tv_nsec) / 1'000'000u;
    }

  private:
    std::vector<std::size_t> processors_;  // kernel processor numbers, in order
    proc::ProcStat previous_;
};

}  // namespace

std::unique_ptr<SystemFigures> open_system_figures() {
    return std::make_unique<ProcFigures>();
}

}  // namespace velmar::platform
