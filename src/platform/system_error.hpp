#pragma once
// The operating system's text for an error code.
#include <string>

namespace velmar::platform {

// "message (os error N)": the system's message for `code` (errno on POSIX, GetLastError on
// Windows), trailing line break removed.
std::string system_error_text(int code);

// system_error_text of the calling thread's last error (errno / GetLastError).
std::string last_system_error_text();

}  // namespace velmar::platform
