// Linux has no counterpart of the Windows "runas" verb: an elevated restart is not offered here.
#include <errno.h>
#include <unistd.h>

#include <vector>

#include "platform/relaunch.hpp"
#include "platform/system_error.hpp"

namespace velmar::platform {

Outcome<std::string> current_executable_path() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return Outcome<std::string>::fail(system_error_text(errno));
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return Outcome<std::string>::ok(
                std::string(buffer.data(), static_cast<std::size_t>(n)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

constexpr char no_restart_here[] = "以管理员身份重启是 Windows 的功能，在 Linux 上不可用";

std::optional<std::string> elevated_restart_refusal() {
    return no_restart_here;
}

std::int64_t start_elevated(const std::string&, std::uintptr_t) {
    return 31;  // nothing on this system can do it
}

// Nothing is restarted here, so nothing is handed over.
void hand_over_data_folder(const std::string&) {}

const HandOver& received_hand_over() {
    static const HandOver none;
    return none;
}

// A program started from a desktop on Linux has its standard error in the session's log.
void show_start_failure(const std::string&, const std::string&) {}

}  // namespace velmar::platform
