/*
 * Implements the file operations over POSIX calls; each answers an Outcome whose failure text is
 * the system's error description. Listings and tree removal inspect entries without following
 * links, while is_regular_file and is_folder follow them. create_held_file builds on
 * create_file_exclusive and keeps a read-only descriptor open in a HeldFile. remove_tree empties a
 * folder through descriptors relative to each open folder before removing it by path.
 */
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
    // tv_nsec is never negative, so plain division truncates correctly; 1 s 250 ns gives 10000002
    // units before the epoch shift.
    return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + kFileTimeUnixEpoch;
}

Outcome<Done> fail_errno(int code) {
    return Outcome<Done>::fail(system_error_text(code));
}

// The rest of an open file's bytes.
Outcome<std::string> read_all(int fd) {
    std::string out;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Outcome<std::string>::fail(last_system_error_text());
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return Outcome<std::string>::ok(std::move(out));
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
        // An entry that vanished or cannot be inspected after readdir named it is left out rather
        // than failing the listing; AT_SYMLINK_NOFOLLOW makes a link show as a link, not as its
        // target.
        if (::fstatat(dfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entries.push_back(FolderEntry{.name = std::string(name),
                                      .name_is_unicode = util::is_valid_utf8(name),
                                      .is_folder = S_ISDIR(st.st_mode),
                                      .is_link = S_ISLNK(st.st_mode),
                                      .modified = to_file_time(st.st_mtim)});
    }
    ::closedir(dir);
    return Outcome<std::vector<FolderEntry>>::ok(std::move(entries));
}

// Adds a slash only when the folder is non-empty and lacks one: "/tmp" and "a" give "/tmp/a", "/"
// gives "/a", and "" gives just "a".
std::string join_path(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

Outcome<Done> create_file_exclusive(const std::string& path, std::string_view bytes) {
    // O_EXCL fails with EEXIST when anything, even a dangling link, is already at the name, so
    // nothing existing is overwritten; the umask can only narrow mode 0600.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail_errno(errno);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at `done` until all are written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved before close and unlink can change it; the partly written file is
            // removed so a failure leaves nothing behind.
            const int code = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return fail_errno(code);
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a delayed write error, which counts as a failed write and removes the file
    // as well.
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(path.c_str());
        return fail_errno(code);
    }
    return Outcome<Done>::ok({});
}

// Owns the descriptor and closes it on destruction, so release and a moved-from HeldFile both
// leave nothing held.
struct HeldFile::Native {
    int fd = -1;
    ~Native() {
        if (fd >= 0) ::close(fd);
    }
};

HeldFile::HeldFile() = default;
HeldFile::HeldFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;
HeldFile::~HeldFile() = default;
bool HeldFile::is_held() const { return native_ && native_->fd >= 0; }
void HeldFile::release() { native_.reset(); }

Outcome<HeldFile> create_held_file(const std::string& path, std::string_view bytes) {
    using Result = Outcome<HeldFile>;
    auto created = create_file_exclusive(path, bytes);
    if (!created) return Result::fail(created.error());
    auto native = std::make_unique<HeldFile::Native>();
    native->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (native->fd < 0) {
        const int code = errno;
        ::unlink(path.c_str());
        return Result::fail(system_error_text(code));
    }
    // The file was closed between the write and this open: check nothing changed it meanwhile.
    auto content = read_all(native->fd);
    if (!content || content.value() != bytes) {
        native.reset();
        ::unlink(path.c_str());
        // A content mismatch has no errno of its own and is reported with EBUSY's text; a read
        // failure keeps its own text.
        return Result::fail(content ? system_error_text(EBUSY) : content.error());
    }
    return Result::ok(HeldFile(std::move(native)));
}

Outcome<std::string> read_file(const std::string& path) {
    // A link at the path fails with ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Outcome<std::string>::fail(last_system_error_text());
    auto out = read_all(fd);
    ::close(fd);
    return out;
}

Outcome<Done> remove_file(const std::string& path) {
    // unlink never removes a folder (it fails with EISDIR or EPERM).
    if (::unlink(path.c_str()) != 0) return fail_errno(errno);
    return Outcome<Done>::ok({});
}

Outcome<Done> remove_empty_folder(const std::string& path) {
    if (::rmdir(path.c_str()) != 0) return fail_errno(errno);
    return Outcome<Done>::ok({});
}

namespace {

// How deep remove_tree goes: each level holds a folder open.
constexpr int kTreeDepth = 64;

// Deletes what is in the open folder `fd`, each entry by its name in that folder; takes `fd`.
// Answers the first error code, 0 when all went.
int empty_folder(int fd, int depth) {
    // fdopendir takes over fd on success, so closedir at the end closes it; on failure fd must be
    // closed here.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int code = errno;
        ::close(fd);
        return code;
    }
    int first_error = 0;
    const auto note = [&](int code) {
        if (first_error == 0) first_error = code;
    };
    // All names first: what a listing gives while entries go is unspecified.
    std::vector<std::string> names;
    while (const dirent* ent = ::readdir(dir)) {
        const std::string_view name = ent->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // Errors are noted and the loop carries on, so as much as possible goes and only the first
    // error code is answered.
    for (const std::string& entry : names) {
        const char* name = entry.c_str();
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            note(errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // unlinkat removes a link itself, never what it points to.
            if (::unlinkat(fd, name, 0) != 0) note(errno);
            continue;
        }
        // The top folder is depth 1, so a folder at depth 64 deletes its files but leaves its
        // subfolders, reporting ELOOP.
        if (depth >= kTreeDepth) {
            note(ELOOP);
            continue;
        }
        // O_NOFOLLOW: a link put at the name since it was looked at is not entered.
        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            note(errno);
            continue;
        }
        if (const int code = empty_folder(child, depth + 1); code != 0) note(code);
        // The child is removed even when emptying it failed; rmdir then fails with ENOTEMPTY,
        // which is kept only if no earlier error was noted.
        if (::unlinkat(fd, name, AT_REMOVEDIR) != 0) note(errno);
    }
    ::closedir(dir);
    return first_error;
}

}  // namespace

Outcome<Done> remove_tree(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail_errno(errno);
    // On any error the top folder stays, partly emptied, and the first error is answered.
    if (const int code = empty_folder(fd, 1); code != 0) return fail_errno(code);
    // Only an empty folder goes by its path: whatever may stand there now loses nothing.
    return remove_empty_folder(path);
}

bool is_regular_file(const std::string& path) {
    struct stat st {};
    // Unlike list_folder, stat here follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace velmar::platform
