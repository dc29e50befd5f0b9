#pragma once
// The arithmetic and the interface filter behind the Windows live-monitor figures, on plain
// values so they can be checked on fixture rows.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_figures.hpp"

namespace velmar::platform::win32 {

// Cumulative processor times in 100 ns units; kernel time includes idle time, as Windows counts.
struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// Percentage of non-idle time between two readings, 0 to 100; empty when no time passed or a
// counter went back.
std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after);

// Swap from the performance information (counts in pages): total = page size x (commit limit -
// physical total), used = page size x (commit total - physical total), each difference floored
// at 0 and each product saturating at the largest 64-bit value.
SwapFigures swap_from_performance(std::uint64_t page_size, std::uint64_t commit_limit,
                                  std::uint64_t commit_total, std::uint64_t physical_total);

struct InterfaceGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};
};

// The fields of one interface-table row that the filter reads.
struct InterfaceRow {
    std::string alias;
    InterfaceGuid guid;
    std::uint64_t transmit_link_speed = 0;
    std::uint64_t receive_link_speed = 0;
    bool disconnected = false;  // media connect state "disconnected"
    std::uint32_t physical_address_length = 0;
    std::uint64_t in_octets = 0;
    std::uint64_t out_octets = 0;
};

// The interfaces the monitor counts, in table order: a link speed that is not 0 either way, not
// disconnected, a physical address; and never one of a group whose GUIDs agree with another
// candidate's in everything but the first 32-bit field (the filter and virtual layers that
// Windows lists beside one adapter).
std::vector<InterfaceCounters> select_interfaces(const std::vector<InterfaceRow>& rows);

}  // namespace velmar::platform::win32
