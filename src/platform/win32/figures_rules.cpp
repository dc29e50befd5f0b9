/*
 * Turns raw Windows counters into monitor figures: a CPU load from two time readings, swap sizes
 * from page counts, and the network interfaces to count. The unnamed-namespace helpers keep the
 * arithmetic from wrapping, since differences floor at zero and products stop at the 64-bit
 * maximum.
 */
#include "platform/win32/figures_rules.hpp"

#include <limits>

namespace velmar::platform::win32 {

namespace {

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Dividing first tests for overflow without causing it: with a = 4096, any b above max / 4096
    // would wrap, so the result is pinned to max.
    if (a != 0 && b > kMax / a) return kMax;
    return a * b;
}

std::uint64_t floored_difference(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

bool same_but_first_field(const InterfaceGuid& a, const InterfaceGuid& b) {
    return a.data2 == b.data2 && a.data3 == b.data3 && a.data4 == b.data4;
}

}  // namespace

std::optional<double> load_between(const CpuTimes& before, const CpuTimes& after) {
    if (after.idle < before.idle || after.kernel < before.kernel || after.user < before.user)
        return std::nullopt;
    const std::uint64_t idle = after.idle - before.idle;
    const std::uint64_t all = (after.kernel - before.kernel) + (after.user - before.user);
    if (all == 0) return std::nullopt;
    // Kernel time already includes idle time, so all is the whole elapsed processor time; idle 300
    // of all 1000 gives 70.
    double load = 100.0 - 100.0 * static_cast<double>(idle) / static_cast<double>(all);
    if (load < 0.0) load = 0.0;
    if (load > 100.0) load = 100.0;
    return load;
}

SwapFigures swap_from_performance(std::uint64_t page_size, std::uint64_t commit_limit,
                                  std::uint64_t commit_total, std::uint64_t physical_total) {
    SwapFigures swap;
    swap.total_bytes =
        saturating_product(page_size, floored_difference(commit_limit, physical_total));
    swap.used_bytes =
        saturating_product(page_size, floored_difference(commit_total, physical_total));
    return swap;
}

std::vector<InterfaceCounters> select_interfaces(const std::vector<InterfaceRow>& rows) {
    std::vector<const InterfaceRow*> candidates;
    for (const auto& row : rows) {
        if ((row.transmit_link_speed != 0 || row.receive_link_speed != 0) && !row.disconnected &&
            row.physical_address_length != 0)
            candidates.push_back(&row);
    }
    std::vector<InterfaceCounters> listed;
    for (const InterfaceRow* row : candidates) {
        bool grouped = false;
        // Every candidate is checked against every other, so both rows of a matching pair are
        // dropped, not just the later one.
        for (const InterfaceRow* other : candidates) {
            if (other != row && same_but_first_field(row->guid, other->guid)) {
                grouped = true;
                break;
            }
        }
        if (!grouped) listed.push_back({row->alias, row->in_octets, row->out_octets});
    }
    return listed;
}

}  // namespace velmar::platform::win32
