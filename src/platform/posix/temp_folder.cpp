#include "platform/temp_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/system_error.hpp"

namespace velmar::platform {

namespace {

// Where a run as root makes a folder of its own when its temporary folder is not safe for it.
constexpr const char* kSystemTemp = "/tmp";
constexpr const char* kOwnFolder = "velmar-root";

// Whether nobody but root can change what a folder holds: root's, and writable by nobody else
// unless sticky (then only an entry's owner may rename or delete it).
bool closed_to_others(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// The folder's path without links, when it and every folder above it are closed to others.
Outcome<std::string> closed_path(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return Outcome<std::string>::fail(last_system_error_text());
    const std::string path = resolved;
    // Each folder from the root down, itself and not what a link there names.
    std::vector<std::string> folders = {"/"};
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        if (at == std::string::npos) {
            if (path.size() > 1) folders.push_back(path);
            break;
        }
        folders.push_back(path.substr(0, at));
    }
    for (const std::string& part : folders) {
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0)
            return Outcome<std::string>::fail(last_system_error_text());
        if (!closed_to_others(st)) return Outcome<std::string>::fail(system_error_text(EPERM));
    }
    return Outcome<std::string>::ok(path);
}

}  // namespace

Outcome<std::string> temp_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') return Outcome<std::string>::ok(tmpdir);
    return Outcome<std::string>::ok("/tmp");
}

Outcome<std::string> protected_temp_folder() {
    if (auto own = closed_path(temp_folder().value())) return own;
    auto system = closed_path(kSystemTemp);
    if (!system) return system;
    const std::string path = system.value() + "/" + kOwnFolder;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return Outcome<std::string>::fail(last_system_error_text());
    // Someone else may have made it first: it counts only as root's alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Outcome<std::string>::fail(last_system_error_text());
    if (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & 077) != 0)
        return Outcome<std::string>::fail(system_error_text(EPERM));
    return Outcome<std::string>::ok(path);
}

}  // namespace velmar::platform
