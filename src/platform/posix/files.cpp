#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.hpp"
#include "util/utf8.hpp"

namespace velmar::platform {

namespace {

std::int64_t to_file_time(const timespec& ts) {
    return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kFileTimeUnixEpoch;
}

Outcome<Done> fail_errno(int code) {
    return Outcome<Done>::fail(system_error_text(code));
}

}  // namespace

Outcome<std::vector<FolderEntry>> list_folder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return Outcome<std::vector<FolderEntry>>::fail(last_system_error_text());
    std::vector<FolderEntry> entries;
    const int dfd = ::dirfd(dir);
    while (true) {
        errno = 0;
        const dirent* ent = ::readdir(dir);
        if (ent == nullptr) break;
        const std::string_view name = ent->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(dfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back(FolderEntry{.name = std::string(name),
                                      .name_is_unicode = util::is_valid_utf8(name),
                                      .is_folder = S_ISDIR(st.st_mode),
                                      .modified = to_file_time(st.st_mtim)});
    }
    ::closedir(dir);
    return Outcome<std::vector<FolderEntry>>::ok(std::move(entries));
}

std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

Outcome<Done> create_file_exclusive(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail_errno(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return fail_errno(code);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(path.c_str());
        return fail_errno(code);
    }
    return Outcome<Done>::ok({});
}

Outcome<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Outcome<std::string>::fail(last_system_error_text());
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return Outcome<std::string>::fail(system_error_text(code));
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Outcome<std::string>::ok(std::move(out));
}

Outcome<Done> remove_file(const std::string& path) {
    // unlink never removes a folder (it fails with EISDIR or EPERM).
    if (::unlink(path.c_str()) != 0) return fail_errno(errno);
    return Outcome<Done>::ok({});
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace velmar::platform
