/*
 * Formats a Unix time as local date-time text. The offset is checked and added to the seconds,
 * flooring division splits the result into days and seconds of the day, and the days are turned
 * into a Gregorian date.
 */
#include "util/timestamp.hpp"

#include <cstdio>

namespace velmar::util {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Works in 400-year eras of 146097 days, with years starting in March so that a leap day ends
    // its year. Days 0 traces to era 4, yoe 369, doy 306 and mp 10, which gives 1970-01-01.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity: floor_div(-1, 86400) is -1, so one second before midnight
    // stays on the previous day as 23:59:59.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string local_timestamp(std::int64_t unix_seconds, std::optional<std::int64_t> offset_seconds) {
    std::int64_t offset = kFallbackUtcOffsetSeconds;
    if (offset_seconds && *offset_seconds >= -kMaxUtcOffsetSeconds &&
        *offset_seconds <= kMaxUtcOffsetSeconds) {
        offset = *offset_seconds;
    }
    const std::int64_t local = unix_seconds + offset;
    const std::int64_t days = floor_div(local, 86400);
    const std::int64_t secs = local - days * 86400;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civil_from_days(days, year, month, day);
    // The offset's leftover seconds are dropped, so -19830 prints as -05:30.
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d%c%02d:%02d",
                  static_cast<long long>(year), month, day, static_cast<int>(secs / 3600),
                  static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60),
                  offset < 0 ? '-' : '+', static_cast<int>(magnitude / 3600),
                  static_cast<int>(magnitude / 60 % 60));
    return buf;
}

}  // namespace velmar::util
