// Live monitor figures on Linux, from /proc and /sys.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <map>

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

// A /proc or /sys file kept open between samples and read again from its start each time
// (these files make their text anew for every read at offset 0). Opened on first use; a read
// that fails (a /sys file whose interface went away and came back) opens it once more.
class KeptFile {
  public:
    explicit KeptFile(std::string path) : path_(std::move(path)) {}
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    ~KeptFile() { close(); }

    // The whole text, in a buffer this object keeps; empty when it cannot be read.
    std::optional<std::string_view> read() {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return std::nullopt;
            if (read_from_start()) return std::string_view(text_);
            close();
        }
        return std::nullopt;
    }

  private:
    bool read_from_start() {
        text_.resize(text_.capacity() < 4096 ? 4096 : text_.capacity());
        std::size_t used = 0;
        for (;;) {
            if (used == text_.size()) text_.resize(text_.size() * 2);
            const ssize_t n = ::pread(fd_, text_.data() + used, text_.size() - used,
                                      static_cast<off_t>(used));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        text_.resize(used);
        return true;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string path_;
    int fd_ = -1;
    std::string text_;
};

// The three /sys files that decide whether an interface counts.
struct InterfaceFiles {
    explicit InterfaceFiles(const std::string& base)
        : flags(base + "flags"), address(base + "address"), operstate(base + "operstate") {}
    KeptFile flags;
    KeptFile address;
    KeptFile operstate;
};

std::string_view or_empty(std::optional<std::string_view> text) {
    return text.value_or(std::string_view());
}

class ProcFigures final : public SystemFigures {
  public:
    ProcFigures() {
        if (auto text = stat_.read()) {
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
        auto text = stat_.read();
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

    MemoryReading read_memory() override {
        auto text = meminfo_.read();
        if (!text) return {};
        return {proc::parse_meminfo_memory(*text), proc::parse_meminfo_swap(*text)};
    }

    std::optional<std::vector<InterfaceCounters>> read_interfaces() override {
        auto text = net_dev_.read();
        if (!text) return std::nullopt;
        auto rows = proc::parse_net_dev(*text);
        if (!rows) return std::nullopt;
        std::vector<InterfaceCounters> listed;
        std::map<std::string, std::unique_ptr<InterfaceFiles>> still_there;
        for (const auto& row : *rows) {
            auto found = interface_files_.find(row.name);
            std::unique_ptr<InterfaceFiles> files;
            if (found != interface_files_.end()) {
                files = std::move(found->second);
            } else {
                // Names come from the kernel's own table, never contain '/', so the path stays
                // inside /sys/class/net.
                files = std::make_unique<InterfaceFiles>("/sys/class/net/" + row.name + "/");
            }
            const bool counts = proc::interface_counts(
                or_empty(files->flags.read()), or_empty(files->address.read()),
                or_empty(files->operstate.read()));
            still_there.emplace(row.name, std::move(files));
            if (counts) listed.push_back({row.name, row.rx_bytes, row.tx_bytes});
        }
        // The files of interfaces that are gone are closed.
        interface_files_ = std::move(still_there);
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
    KeptFile stat_{"/proc/stat"};
    KeptFile meminfo_{"/proc/meminfo"};
    KeptFile net_dev_{"/proc/net/dev"};
    std::map<std::string, std::unique_ptr<InterfaceFiles>> interface_files_;
};

}  // namespace

std::unique_ptr<SystemFigures> open_system_figures() {
    return std::make_unique<ProcFigures>();
}

}  // namespace velmar::platform
