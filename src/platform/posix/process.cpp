#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <thread>

#include "platform/system_error.hpp"

extern char** environ;

namespace velmar::platform {

// ---- PipeReader ----

struct PipeReader::Native {
    int fd = -1;
};

PipeReader::PipeReader() = default;
PipeReader::PipeReader(std::unique_ptr<Native> native) : native_(std::move(native)) {}
PipeReader::PipeReader(PipeReader&&) noexcept = default;
PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        close();
        native_ = std::move(other.native_);
    }
    return *this;
}
PipeReader::~PipeReader() {
    close();
}

bool PipeReader::is_open() const {
    return native_ && native_->fd >= 0;
}

Outcome<std::size_t> PipeReader::read(std::span<char> buffer) {
    if (!is_open()) return Outcome<std::size_t>::fail(system_error_text(EBADF));
    while (true) {
        const ssize_t n = ::read(native_->fd, buffer.data(), buffer.size());
        if (n >= 0) return Outcome<std::size_t>::ok(static_cast<std::size_t>(n));
        if (errno != EINTR) return Outcome<std::size_t>::fail(last_system_error_text());
    }
}

void PipeReader::close() {
    if (is_open()) {
        ::close(native_->fd);
        native_->fd = -1;
    }
}

// ---- ChildProcess ----

struct ChildProcess::Native {
    pid_t pid = -1;  // also the id of its process group
    int pidfd = -1;  // readable once the child has ended; -1 where the kernel has none
    bool ended = false;
    std::uint32_t exit_code = 0;
    int pipes[2] = {-1, -1};  // read ends of standard output and error until handed out or closed

    PipeReader take(int stream) {
        const int fd = pipes[stream];
        pipes[stream] = -1;
        return fd < 0 ? PipeReader()
                      : PipeReader(std::make_unique<PipeReader::Native>(PipeReader::Native{fd}));
    }
    void close_pipe(int stream) {
        if (pipes[stream] >= 0) ::close(pipes[stream]);
        pipes[stream] = -1;
    }
};

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        ChildProcess old(std::move(*this));
        native_ = std::move(other.native_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (!native_) return;
    native_->close_pipe(0);
    native_->close_pipe(1);
    if (native_->pid <= 0) return;
    if (native_->pidfd >= 0) ::close(native_->pidfd);
    // The child is not reaped before this point, so its id (and with it the group id) cannot
    // have been taken by another process: the group kill reaches only what it started.
    ::kill(-native_->pid, SIGKILL);
    while (::waitpid(native_->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

PipeReader ChildProcess::take_stdout() {
    return native_ ? native_->take(0) : PipeReader();
}
PipeReader ChildProcess::take_stderr() {
    return native_ ? native_->take(1) : PipeReader();
}

namespace {

// Waits for the child to end without reaping it (WNOWAIT keeps its id reserved).
Outcome<std::optional<std::uint32_t>> wait_no_reap(pid_t pid, bool block) {
    using Result = Outcome<std::optional<std::uint32_t>>;
    while (true) {
        siginfo_t info{};
        const int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, flags) != 0) {
            if (errno == EINTR) continue;
            return Result::fail(last_system_error_text());
        }
        if (info.si_pid == 0) return Result::ok(std::nullopt);
        // A child ended by a signal reports 128 + the signal, as shells do.
        const int code = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
        return Result::ok(static_cast<std::uint32_t>(code));
    }
}

}  // namespace

Outcome<std::optional<std::uint32_t>> ChildProcess::poll() {
    using Result = Outcome<std::optional<std::uint32_t>>;
    if (!native_ || native_->pid <= 0) return Result::fail(system_error_text(ECHILD));
    if (native_->ended) return Result::ok(native_->exit_code);
    auto result = wait_no_reap(native_->pid, false);
    if (result && result.value()) {
        native_->ended = true;
        native_->exit_code = *result.value();
    }
    return result;
}

Outcome<std::optional<std::uint32_t>> ChildProcess::wait_for(std::chrono::nanoseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + timeout;
    while (true) {
        auto state = poll();
        if (!state || state.value()) return state;
        const auto left = until - Clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return state;
        if (native_->pidfd < 0) {
            // No pidfd (an old kernel or a filter that refuses it): look again every millisecond.
            std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(1)));
            continue;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec span{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd entry{native_->pidfd, POLLIN, 0};
        if (::ppoll(&entry, 1, &span, nullptr) < 0 && errno != EINTR) {
            return Outcome<std::optional<std::uint32_t>>::fail(last_system_error_text());
        }
    }
}

Outcome<Drained> ChildProcess::drain(std::chrono::steady_clock::time_point deadline,
                                     std::chrono::nanoseconds grace, const OutputSink& sink) {
    using Clock = std::chrono::steady_clock;
    using Result = Outcome<Drained>;
    Drained drained;
    if (!native_ || native_->pid <= 0) return Result::fail(system_error_text(ECHILD));
    Native& n = *native_;
    // Once the child has ended, the pipes get until then to reach their end.
    std::optional<Clock::time_point> pipes_until;
    const auto note_end = [&](std::uint32_t code) {
        drained.exit_code = code;
        // Whatever it left running in its group goes now, so its pipes close.
        ::kill(-n.pid, SIGKILL);
        pipes_until = Clock::now() + grace;
    };
    if (n.ended) note_end(n.exit_code);
    std::vector<char> buffer(65536);
    while (true) {
        if (!drained.exit_code) {
            auto state = poll();
            if (!state) return Result::fail(state.error());
            if (state.value()) note_end(*state.value());
        }
        if (drained.exit_code && n.pipes[0] < 0 && n.pipes[1] < 0) break;
        const auto until = pipes_until ? *pipes_until : deadline;
        auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        // Without a pidfd the child's end is looked for every millisecond.
        if (!drained.exit_code && n.pidfd < 0)
            left = std::min<Clock::duration>(left, std::chrono::milliseconds(1));
        pollfd fds[3] = {{n.pipes[0], POLLIN, 0},
                         {n.pipes[1], POLLIN, 0},
                         {drained.exit_code ? -1 : n.pidfd, POLLIN, 0}};
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec span{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
        if (::ppoll(fds, 3, &span, nullptr) < 0) {
            if (errno == EINTR) continue;
            return Result::fail(last_system_error_text());
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (fds[stream].fd < 0 || fds[stream].revents == 0) continue;
            const ssize_t got = ::read(n.pipes[stream], buffer.data(), buffer.size());
            if (got > 0) {
                sink(stream, std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            } else if (got == 0) {
                n.close_pipe(stream);
            } else if (errno != EINTR && errno != EAGAIN) {
                drained.failed[stream] = true;
                n.close_pipe(stream);
            }
        }
    }
    // A pipe still open now is held by a process outside the group: let it go.
    n.close_pipe(0);
    n.close_pipe(1);
    return Result::ok(drained);
}

void ChildProcess::kill() {
    if (native_ && native_->pid > 0) ::kill(-native_->pid, SIGKILL);
}

void ChildProcess::wait() {
    if (!native_ || native_->pid <= 0 || native_->ended) return;
    auto result = wait_no_reap(native_->pid, true);
    if (result && result.value()) {
        native_->ended = true;
        native_->exit_code = *result.value();
    }
}

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

namespace {

// This process's environment (only the variables `inherit_only` names, when given) with `set`
// put over it, as NAME=value entries.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& set,
    const std::optional<std::vector<std::string>>& inherit_only) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(
            set.begin(), set.end(), [&](const auto& variable) { return variable.first == name; });
        const bool inherited =
            !inherit_only ||
            std::find(inherit_only->begin(), inherit_only->end(), name) != inherit_only->end();
        if (!replaced && inherited) entries.emplace_back(text);
    }
    for (const auto& [name, value] : set) entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

Outcome<ChildProcess> spawn_process(const SpawnRequest& request) {
    using Result = Outcome<ChildProcess>;
    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC: no other child, started by another thread meanwhile, inherits these ends.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Result::fail(last_system_error_text());
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        const int code = errno;
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return Result::fail(system_error_text(code));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // Only the three standard streams reach the child, whatever else this process has open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, led by the child
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const auto& arg : request.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> env_entries =
        child_environment(request.environment, request.inherit_only);
    std::vector<char*> envp;
    for (const auto& entry : env_entries) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends belong to the child alone: end of file reaches our readers only once
    // every writer has closed its copy.
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return Result::fail(system_error_text(rc));
    }

    auto native = std::make_unique<ChildProcess::Native>();
    native->pid = pid;
    // The child is not reaped before the object ends, so the id cannot name another process.
    native->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    native->pipes[0] = out_pipe[0];
    native->pipes[1] = err_pipe[0];
    return Result::ok(ChildProcess(std::move(native)));
}

}  // namespace velmar::platform
