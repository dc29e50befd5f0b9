/*
 * Windows clocks. The monotonic clock comes from the performance counter and is scaled to
 * nanoseconds. The wall clock is read as a FILETIME count of 100-nanosecond units and shifted by
 * kFileTimeUnixEpoch for Unix nanoseconds. The local UTC offset is found by converting a UTC
 * instant to local time and subtracting the two.
 */
#include "platform/clock.hpp"

#include <windows.h>

#include "platform/files.hpp"
#include "platform/win32/io.hpp"

namespace velmar::platform {

namespace {

// Splits a 64-bit count of 100-ns units into the two 32-bit FILETIME halves; the unsigned cast
// keeps the bit pattern of any value.
FILETIME to_file_time(std::int64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
    return ft;
}

}  // namespace

std::int64_t monotonic_ns() {
    // Asked once: the counter frequency is fixed while the system runs.
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // With ticks = q·f + r, ticks·10⁹/f equals q·10⁹ + r·10⁹/f; since r < f, r·10⁹ stays small.
    const std::int64_t ticks = now.QuadPart;
    // Split so the multiplication cannot overflow.
    return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

std::int64_t wall_clock_file_time() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return win32::file_time_value(ft);
}

std::int64_t wall_clock_ns() {
    // FILETIME units are 100 ns, so each unit is 100 nanoseconds.
    return (wall_clock_file_time() - kFileTimeUnixEpoch) * 100;
}

std::optional<std::int64_t> local_utc_offset_seconds(std::int64_t unix_seconds) {
    // Unix seconds become 100-ns units (×10,000,000) counted from the FILETIME epoch.
    const FILETIME utc_ft = to_file_time(unix_seconds * 10000000 + kFileTimeUnixEpoch);
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&utc_ft, &utc)) return std::nullopt;
    // A null zone means the current time zone of the system.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return std::nullopt;
    FILETIME a, b;
    if (!SystemTimeToFileTime(&utc, &a) || !SystemTimeToFileTime(&local, &b)) return std::nullopt;
    // Local one hour ahead: a difference of 36,000,000,000 units, divided by 10,000,000, gives
    // 3600.
    return (win32::file_time_value(b) - win32::file_time_value(a)) / 10000000;
}

}  // namespace velmar::platform
