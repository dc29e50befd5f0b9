// Live monitor figures on Windows: processor times, power information, memory status,
// performance information and the IP Helper interface table.
// Order matters: the socket headers before windows.h, and both before the IP Helper ones.
#include <winsock2.h>
#include <ws2tcpip.h>
//
#include <windows.h>
//
#include <iphlpapi.h>
#include <netioapi.h>
#include <powrprof.h>
#include <psapi.h>
#include <winternl.h>

#include "platform/clock.hpp"
#include "platform/system_figures.hpp"
#include "platform/win32/figures_rules.hpp"
#include "platform/win32/io.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

// The documented layout of one processor's entry of the power information; the SDK headers of
// this tool chain do not declare it.
struct ProcessorPowerInformation {
    ULONG Number;
    ULONG MaxMhz;
    // CurrentMhz is the only field read; read_clocks_mhz reports it for each processor.
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

// One processor's cumulative times as SystemProcessorPerformanceInformation gives them.
struct ProcessorTimes {
    LARGE_INTEGER IdleTime;
    LARGE_INTEGER KernelTime;  // includes the idle time
    LARGE_INTEGER UserTime;
    // The reserved fields keep each entry at its full size, so times[i] lines up with the i-th
    // processor's entry.
    LARGE_INTEGER Reserved1[2];
    ULONG Reserved2;
};

constexpr auto kProcessorPerformanceClass = static_cast<SYSTEM_INFORMATION_CLASS>(8);

// Converts through win32::file_time_value to an unsigned count of FILETIME's 100-nanosecond units.
std::uint64_t file_time_units(const FILETIME& ft) {
    return static_cast<std::uint64_t>(win32::file_time_value(ft));
}

// A negative counter is clamped to 0 instead of wrapping to a huge unsigned value.
std::uint64_t counter(const LARGE_INTEGER& v) {
    return v.QuadPart < 0 ? 0 : static_cast<std::uint64_t>(v.QuadPart);
}

// Copies the GUID field by field into win32::InterfaceGuid, the form the rows passed to
// select_interfaces carry; data4's size bounds the loop.
win32::InterfaceGuid guid_of(const GUID& g) {
    win32::InterfaceGuid out;
    out.data1 = g.Data1;
    out.data2 = g.Data2;
    out.data3 = g.Data3;
    for (std::size_t i = 0; i < out.data4.size(); ++i) out.data4[i] = g.Data4[i];
    return out;
}

// Keeps the last processor-time samples so that each read_loads call reports the load since the
// call before; the constructor takes the first baseline, so even the first call measures an
// interval.
class WinFigures final : public SystemFigures {
  public:
    WinFigures() {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        // count_ sizes every per-processor vector; with 0, clocks come back empty and loads have
        // no per-processor entries.
        count_ = info.dwNumberOfProcessors;
        previous_total_ = read_total();
        previous_per_ = read_per_processor();
    }

    std::size_t processor_count() override { return count_; }

    std::vector<std::uint64_t> read_clocks_mhz() override {
        if (count_ == 0) return {};
        std::vector<ProcessorPowerInformation> power(count_);
        // The buffer holds count_ entries; any status other than 0, a buffer too small among them,
        // yields an empty list.
        const auto bytes = static_cast<ULONG>(power.size() * sizeof(ProcessorPowerInformation));
        // powrprof is no known DLL: from System32 at first use.
        static const auto read_power = win32::system_call<decltype(&CallNtPowerInformation)>(
            L"powrprof.dll", "CallNtPowerInformation");
        // read_power is resolved once, on the first call, and reused after that.
        if (!read_power || read_power(ProcessorInformation, nullptr, 0, power.data(), bytes) != 0)
            return {};
        std::vector<std::uint64_t> clocks;
        for (const auto& p : power) clocks.push_back(p.CurrentMhz);
        return clocks;
    }

    LoadReading read_loads() override {
        LoadReading reading;
        reading.per_processor.resize(count_);
        const auto total = read_total();
        // A load needs two samples: with either missing, reading.total keeps its default.
        if (total && previous_total_) reading.total = win32::load_between(*previous_total_, *total);
        // A failed read leaves previous_total_ as it was, so the next success measures from the
        // last good sample.
        if (total) previous_total_ = total;
        const auto per = read_per_processor();
        // Stops at count_ or at the end of what was read, whichever comes first.
        for (std::size_t i = 0; i < count_ && i < per.size(); ++i) {
            if (i < previous_per_.size() && previous_per_[i] && per[i])
                reading.per_processor[i] = win32::load_between(*previous_per_[i], *per[i]);
            // A processor that could not be read keeps its old baseline.
            if (per[i]) {
                // Guards a baseline vector shorter than the index being stored.
                if (previous_per_.size() <= i) previous_per_.resize(i + 1);
                previous_per_[i] = per[i];
            }
        }
        return reading;
    }

    MemoryReading read_memory() override {
        MemoryReading reading;
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        // Each part is filled only when its call succeeds; otherwise it keeps its default in
        // reading.
        if (GlobalMemoryStatusEx(&status))
            reading.memory = MemoryFigures{status.ullTotalPhys, status.ullAvailPhys};
        PERFORMANCE_INFORMATION perf{};
        // The K32 form is exported by kernel32, a known DLL, so it needs no system_call.
        if (K32GetPerformanceInfo(&perf, sizeof perf)) {
            reading.swap = win32::swap_from_performance(perf.PageSize, perf.CommitLimit,
                                                        perf.CommitTotal, perf.PhysicalTotal);
        }
        return reading;
    }

    std::optional<std::vector<InterfaceCounters>> read_interfaces() override {
        // iphlpapi is no known DLL: from System32 at first use.
        static const auto get_table =
            win32::system_call<decltype(&GetIfTable2)>(L"iphlpapi.dll", "GetIfTable2");
        static const auto free_table =
            win32::system_call<decltype(&FreeMibTable)>(L"iphlpapi.dll", "FreeMibTable");
        MIB_IF_TABLE2* table = nullptr;
        // Both must resolve: a table obtained without FreeMibTable could not be released.
        if (!get_table || !free_table) return std::nullopt;
        // GetIfTable2 allocates the table itself; every field is copied out before free_table
        // releases it below.
        if (get_table(&table) != NO_ERROR || table == nullptr) return std::nullopt;
        std::vector<win32::InterfaceRow> rows;
        rows.reserve(table->NumEntries);
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& r = table->Table[i];
            win32::InterfaceRow row;
            row.alias = win32::to_utf8(r.Alias);
            row.guid = guid_of(r.InterfaceGuid);
            row.transmit_link_speed = r.TransmitLinkSpeed;
            row.receive_link_speed = r.ReceiveLinkSpeed;
            // Only the disconnected state is recorded; any other media state counts as connected.
            row.disconnected = r.MediaConnectState == MediaConnectStateDisconnected;
            row.physical_address_length = r.PhysicalAddressLength;
            row.in_octets = r.InOctets;
            row.out_octets = r.OutOctets;
            rows.push_back(std::move(row));
        }
        free_table(table);
        // All rows are passed on; which ones are reported is left to win32::select_interfaces.
        return win32::select_interfaces(rows);
    }

    std::chrono::nanoseconds monotonic_now() override {
        return std::chrono::nanoseconds(platform::monotonic_ns());
    }

    std::uint64_t wall_clock_100ns() override {
        const std::int64_t now = platform::wall_clock_file_time();
        // A negative clock value is clamped to 0.
        return now < 0 ? 0 : static_cast<std::uint64_t>(now);
    }

    // GetTickCount64 counts milliseconds since the system started and does not wrap after 49.7
    // days as GetTickCount does.
    std::uint64_t uptime_ms() override { return GetTickCount64(); }

  private:
    // Static, as it reads system-wide totals and needs no member state; GetSystemTimes' kernel
    // time includes idle time.
    static std::optional<win32::CpuTimes> read_total() {
        FILETIME idle, kernel, user;
        if (!GetSystemTimes(&idle, &kernel, &user)) return std::nullopt;
        return win32::CpuTimes{file_time_units(idle), file_time_units(kernel),
                               file_time_units(user)};
    }

    std::vector<std::optional<win32::CpuTimes>> read_per_processor() const {
        std::vector<std::optional<win32::CpuTimes>> out(count_);
        if (count_ == 0) return out;
        std::vector<ProcessorTimes> times(count_);
        ULONG returned = 0;
        const NTSTATUS status = NtQuerySystemInformation(
            kProcessorPerformanceClass, times.data(),
            static_cast<ULONG>(times.size() * sizeof(ProcessorTimes)), &returned);
        // NTSTATUS values below 0 are failures; every entry then stays empty.
        if (status < 0) return out;
        // Only whole entries the call reports writing are used; e.g. 96 bytes returned with
        // 48-byte entries fills processors 0 and 1 and leaves the rest empty.
        const std::size_t filled = returned / sizeof(ProcessorTimes);
        for (std::size_t i = 0; i < count_ && i < filled; ++i) {
            out[i] = win32::CpuTimes{counter(times[i].IdleTime), counter(times[i].KernelTime),
                                     counter(times[i].UserTime)};
        }
        return out;
    }

    std::size_t count_ = 0;
    // The last good total sample, empty until a read succeeds.
    std::optional<win32::CpuTimes> previous_total_;
    // The last good sample per processor, indexed like read_per_processor's result.
    std::vector<std::optional<win32::CpuTimes>> previous_per_;
};

}  // namespace

// Each call builds a new WinFigures with its own baseline, taken at construction.
std::unique_ptr<SystemFigures> open_system_figures() {
    return std::make_unique<WinFigures>();
}

}  // namespace velmar::platform
