#include "platform/temp_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/posix/temp_folder.hpp"
#include "platform/system_error.hpp"

namespace velmar::platform {

namespace {

// Where a run as root makes a folder of its own when its temporary folder is not safe for it.
constexpr const char* kSystemTemp = "/tmp";
constexpr const char* kOwnFolder = "velmar-root";

Outcome<std::string> refused(const std::string& folder, const std::string& cause) {
    return Outcome<std::string>::fail("文件夹 " + folder + " 不可用（" + cause + "）");
}

Outcome<std::string> refused_for_last_error(const std::string& folder) {
    return refused(folder, last_system_error_text());
}

// Whether nobody but root can change what a folder holds: root's, and writable by nobody else
// unless sticky (then only an entry's owner may rename or delete it).
bool closed_to_others(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// Whether the entry itself (not what a link there names) is a folder of root's alone.
bool roots_alone(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
           (st.st_mode & 077) == 0;
}

// The folder's path without links, when it and every folder above it are closed to others.
Outcome<std::string> closed_path(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return refused_for_last_error(folder);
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
        if (::lstat(part.c_str(), &st) != 0) return refused_for_last_error(part);
        if (!closed_to_others(st)) return refused(part, "root 以外的用户可以更改其中的内容");
    }
    return Outcome<std::string>::ok(path);
}

// A folder of root's alone named `prefix` and more, in `parent`: one there already (nobody but
// root can have made it), else a new one. Nothing when none can be had.
Outcome<std::string> fresh_own_folder(const std::string& parent, const std::string& prefix) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(parent.c_str()), ::closedir);
    if (!listing) return refused_for_last_error(parent);
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            roots_alone(parent + "/" + name))
            return Outcome<std::string>::ok(parent + "/" + name);
    }
    std::string made = parent + "/" + prefix + "XXXXXX";
    // Made with mode 0700 under a name nobody could foresee; a link is never followed there.
    if (::mkdtemp(made.data()) == nullptr) return refused_for_last_error(parent);
    return Outcome<std::string>::ok(made);
}

}  // namespace

Outcome<std::string> temp_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') return Outcome<std::string>::ok(tmpdir);
    return Outcome<std::string>::ok("/tmp");
}

namespace posix {

Outcome<std::string> protected_temp_folder(const std::string& system_temp) {
    if (auto own = closed_path(temp_folder().value())) return own;
    auto system = closed_path(system_temp);
    if (!system) return system;
    const std::string path = system.value() + "/" + kOwnFolder;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return refused_for_last_error(path);
    // Someone else may have made it first: it counts only as root's alone.
    if (roots_alone(path)) return Outcome<std::string>::ok(path);
    auto fresh = fresh_own_folder(system.value(), std::string(kOwnFolder) + "-");
    if (fresh) return fresh;
    // Both the folder refused and why no other could be had.
    return Outcome<std::string>::fail(refused(path, "不是 root 独有的文件夹").error() + "，" +
                                      fresh.error());
}

}  // namespace posix

Outcome<std::string> protected_temp_folder() {
    return posix::protected_temp_folder(kSystemTemp);
}

}  // namespace velmar::platform
