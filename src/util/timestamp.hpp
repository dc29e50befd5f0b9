#pragma once
// The report's local time stamp.
#include <cstdint>
#include <optional>
#include <string>

namespace velmar::util {

// Offsets beyond this many seconds either way are not believed.
constexpr std::int64_t kMaxUtcOffsetSeconds = 93599;
// The offset used when the local one is unknown or not believable.
constexpr std::int64_t kFallbackUtcOffsetSeconds = 8 * 3600;

// "YYYY-MM-DDTHH:MM:SS+HH:MM" for the moment `unix_seconds`, shown at `offset_seconds` east of
// UTC. An offset that is missing or beyond ±93599 s gives +08:00 instead. Offset seconds move
// the time but are not written. The year has at least four digits.
std::string local_timestamp(std::int64_t unix_seconds, std::optional<std::int64_t> offset_seconds);

}  // namespace velmar::util
