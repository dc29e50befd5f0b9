/*
 * Reads environment variables and finds a program by bare name in the absolute folders of PATH.
 */
#include "platform/environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/files.hpp"

namespace velmar::platform {

std::optional<std::string> get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> find_program_on_path(const std::string& name) {
    const auto path = get_env("PATH");
    // A name with a slash is a path and is not searched for; a missing PATH or an empty name also
    // answers nothing.
    if (!path || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string_view rest = *path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Empty and relative entries name the current folder: never searched.
        if (folder.starts_with('/')) {
            const std::string candidate = join_path(folder, name);
            struct stat st {};
            // stat follows links, so a link to an executable regular file is found and answered by
            // the link's path; access checks execute rights with the real user id.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

}  // namespace velmar::platform
