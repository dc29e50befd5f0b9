#pragma once
// Clocks and the local UTC offset.
#include <cstdint>
#include <optional>

namespace velmar::platform {

// A monotonic clock in nanoseconds from an arbitrary origin; never goes backwards.
std::int64_t monotonic_ns();

// The wall clock as nanoseconds since 1970-01-01 00:00 UTC, as precise as the system keeps it
// (negative when the clock reads earlier than 1970).
std::int64_t wall_clock_ns();

// The wall clock in file-time units (100 ns since 1601-01-01 UTC), as file times are kept.
std::int64_t wall_clock_file_time();

// The offset of local time from UTC, in seconds east of UTC, at the moment `unix_seconds`.
// Nothing when the system cannot tell.
std::optional<std::int64_t> local_utc_offset_seconds(std::int64_t unix_seconds);

}  // namespace velmar::platform
