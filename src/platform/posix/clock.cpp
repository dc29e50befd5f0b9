/*
 * Reads the system clocks as signed nanosecond counts, and turns wall time into 100-nanosecond
 * file-time units and the local UTC offset.
 */
#include "platform/clock.hpp"

#include <time.h>

namespace velmar::platform {

namespace {
std::int64_t read_ns(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

std::int64_t monotonic_ns() {
    return read_ns(CLOCK_MONOTONIC);
}

std::int64_t wall_clock_ns() {
    return read_ns(CLOCK_REALTIME);
}

std::int64_t wall_clock_file_time() {
    const std::int64_t ns = wall_clock_ns();
    // Floor division so times before 1970 stay on the right side of the unit.
    const std::int64_t units = ns / 100 - ((ns % 100 < 0) ? 1 : 0);
    // Shifts the count from the Unix epoch to the 1601 epoch of Windows file times; before that,
    // ns = -150 floors to -2 units rather than truncating to -1.
    return units + 116444736000000000;
}

std::optional<std::int64_t> local_utc_offset_seconds(std::int64_t unix_seconds) {
    const time_t t = static_cast<time_t>(unix_seconds);
    tm local{};
    if (::localtime_r(&t, &local) == nullptr) return std::nullopt;
    // tm_gmtoff is seconds east of UTC, so a zone ahead of UTC answers a positive offset.
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

}  // namespace velmar::platform
