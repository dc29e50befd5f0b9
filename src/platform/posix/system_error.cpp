#include "platform/system_error.hpp"

#include <cerrno>
#include <cstring>

namespace velmar::platform {

std::string system_error_text(int code) {
    char buf[256];
    // GNU strerror_r answers a pointer that may or may not be `buf`.
    const char* message = strerror_r(code, buf, sizeof buf);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string last_system_error_text() {
    return system_error_text(errno);
}

}  // namespace velmar::platform
