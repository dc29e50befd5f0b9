#pragma once
// "message (os error N)" for an errno value, the form every native error text embeds.
#include <string.h>

#include <string>

namespace velmar::platform::posix_detail {

inline std::string errno_text(int code) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may or may not live in `buffer`.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace velmar::platform::posix_detail
