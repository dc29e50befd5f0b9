// Child processes: hidden, suspended until they sit in a job object, with pipes that only the
// child inherits.
#include "platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/system_error.hpp"
#include "platform/win32/environment_block.hpp"
#include "platform/win32/handle.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {

// ---- PipeReader ----

struct PipeReader::Native {
    win32::Handle pipe;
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
    return native_ && native_->pipe;
}

Outcome<std::size_t> PipeReader::read(std::span<char> buffer) {
    if (!is_open()) return Outcome<std::size_t>::fail(system_error_text(ERROR_INVALID_HANDLE));
    const DWORD want = buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(buffer.size());
    DWORD n = 0;
    if (ReadFile(native_->pipe.get(), buffer.data(), want, &n, nullptr))
        return Outcome<std::size_t>::ok(n);
    // Every writer has closed its end.
    if (GetLastError() == ERROR_BROKEN_PIPE) return Outcome<std::size_t>::ok(0);
    return Outcome<std::size_t>::fail(last_system_error_text());
}

void PipeReader::close() {
    if (native_) native_->pipe.reset();
}

// ---- ChildProcess ----

struct ChildProcess::Native {
    win32::Handle process;
    win32::Handle job;  // holds the child and everything it starts; none if assignment failed
    PipeReader out;
    PipeReader err;

    void end_tree() {
        if (job) {
            TerminateJobObject(job.get(), 1);
        } else if (process) {
            TerminateProcess(process.get(), 1);
        }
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
    if (native_) native_->end_tree();
}

PipeReader ChildProcess::take_stdout() {
    return native_ ? std::move(native_->out) : PipeReader();
}
PipeReader ChildProcess::take_stderr() {
    return native_ ? std::move(native_->err) : PipeReader();
}

Outcome<std::optional<std::uint32_t>> ChildProcess::poll() {
    using Result = Outcome<std::optional<std::uint32_t>>;
    if (!native_ || !native_->process) return Result::fail(system_error_text(ERROR_INVALID_HANDLE));
    switch (WaitForSingleObject(native_->process.get(), 0)) {
        case WAIT_TIMEOUT:
            return Result::ok(std::nullopt);
        case WAIT_OBJECT_0: {
            DWORD code = 0;
            if (!GetExitCodeProcess(native_->process.get(), &code))
                return Result::fail(last_system_error_text());
            // The child is done: whatever it left running (and holding our pipes) goes too.
            native_->end_tree();
            return Result::ok(static_cast<std::uint32_t>(code));
        }
        default:
            return Result::fail(last_system_error_text());
    }
}

Outcome<std::optional<std::uint32_t>> ChildProcess::wait_for(std::chrono::nanoseconds timeout) {
    if (!native_ || !native_->process)
        return Outcome<std::optional<std::uint32_t>>::fail(system_error_text(ERROR_INVALID_HANDLE));
    // Whole milliseconds, rounded up so that a wait never ends before the time asked for.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    const DWORD wait = ms <= 0 ? 0 : ms >= 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(ms);
    if (WaitForSingleObject(native_->process.get(), wait) == WAIT_FAILED)
        return Outcome<std::optional<std::uint32_t>>::fail(last_system_error_text());
    return poll();
}

namespace {

// What the two reader threads of one drain share with it. Anonymous pipes cannot be waited on,
// so each pipe is read on a thread of its own; the threads own their pipes and may outlive the
// drain, after which they hand nothing on.
struct DrainState {
    std::mutex mutex;
    std::condition_variable changed;
    const OutputSink* sink = nullptr;  // nullptr once the drain has returned
    bool done[2] = {false, false};
    bool failed[2] = {false, false};
};

void read_pipe(std::shared_ptr<DrainState> state, int stream, PipeReader pipe) {
    std::vector<char> buffer(65536);
    bool failed = false;
    while (true) {
        auto got = pipe.read(buffer);
        if (!got) {
            failed = true;
            break;
        }
        if (got.value() == 0) break;
        std::lock_guard lock(state->mutex);
        if (state->sink) (*state->sink)(stream, std::string_view(buffer.data(), got.value()));
    }
    pipe.close();
    std::lock_guard lock(state->mutex);
    state->done[stream] = true;
    state->failed[stream] = failed;
    state->changed.notify_all();
}

}  // namespace

Outcome<Drained> ChildProcess::drain(std::chrono::steady_clock::time_point deadline,
                                     std::chrono::nanoseconds grace, const OutputSink& sink) {
    using Clock = std::chrono::steady_clock;
    using Result = Outcome<Drained>;
    if (!native_ || !native_->process) return Result::fail(system_error_text(ERROR_INVALID_HANDLE));
    auto state = std::make_shared<DrainState>();
    state->sink = &sink;
    PipeReader pipes[2] = {take_stdout(), take_stderr()};
    for (int stream = 0; stream < 2; ++stream) {
        if (!pipes[stream].is_open()) {
            state->done[stream] = true;
            continue;
        }
        try {
            std::thread(read_pipe, state, stream, std::move(pipes[stream])).detach();
        } catch (const std::system_error& e) {
            // Without a reader the child could block on a full pipe: it cannot go on.
            std::lock_guard lock(state->mutex);
            state->sink = nullptr;
            return Result::fail(system_error_text(e.code().value()));
        }
    }
    const auto stop = [&] {
        std::lock_guard lock(state->mutex);
        state->sink = nullptr;
    };
    Drained drained;
    auto ended = wait_for(std::max(deadline - Clock::now(), Clock::duration::zero()));
    if (!ended) {
        stop();
        return Result::fail(ended.error());
    }
    if (ended.value()) {
        // poll ended the child's job, so the pipes close unless something outside it holds them.
        drained.exit_code = *ended.value();
        std::unique_lock lock(state->mutex);
        state->changed.wait_for(lock, grace, [&] { return state->done[0] && state->done[1]; });
        drained.failed[0] = state->failed[0];
        drained.failed[1] = state->failed[1];
        state->sink = nullptr;
        return Result::ok(drained);
    }
    stop();
    return Result::ok(drained);
}

void ChildProcess::kill() {
    if (native_) native_->end_tree();
}

void ChildProcess::wait() {
    if (native_ && native_->process) WaitForSingleObject(native_->process.get(), INFINITE);
}

std::uint32_t current_process_id() {
    return GetCurrentProcessId();
}

namespace {

// One argument as the C run time's command-line parser reads it back: quoted when it holds a
// blank, a tab or a quote (or is empty), backslashes doubled where a quote follows them.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

Outcome<ChildProcess> fail_with(DWORD error) {
    return Outcome<ChildProcess>::fail(system_error_text(static_cast<int>(error)));
}

// This process's environment (only the variables `inherit_only` names, when given) with `set`
// put over it, as the block CreateProcessW takes: sorted by name without regard to case, as
// Windows keeps it. Nothing when a text is not UTF-8.
std::optional<std::wstring> child_environment(
    const std::vector<std::pair<std::string, std::string>>& set,
    const std::optional<std::vector<std::string>>& inherit_only) {
    std::vector<std::wstring> entries;
    for (const auto& [name, value] : set) {
        const auto wide = win32::to_wide(name + "=" + value);
        if (!wide) return std::nullopt;
        entries.push_back(*wide);
    }
    const std::size_t own = entries.size();
    std::vector<std::wstring> kept;
    if (inherit_only) {
        for (const auto& name : *inherit_only) {
            const auto wide = win32::to_wide(name);
            if (!wide) return std::nullopt;
            kept.push_back(*wide);
        }
    }
    const auto inherited = [&](std::wstring_view name) {
        if (!inherit_only) return true;
        return std::any_of(kept.begin(), kept.end(), [&](const std::wstring& k) {
            return win32::same_variable_name(name, k);
        });
    };
    // Every entry here has its "=": our own are named, the inherited ones passed the walk.
    const auto name_of = [](std::wstring_view entry) {
        return win32::variable_name(entry).value_or(entry);
    };
    win32::for_each_variable([&](std::wstring_view name, std::wstring_view entry) {
        bool replaced = false;
        for (std::size_t i = 0; i < own && !replaced; ++i)
            replaced = win32::same_variable_name(name, name_of(entries[i]));
        if (!replaced && inherited(name)) entries.emplace_back(entry);
    });
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return win32::compare_variable_names(name_of(a), name_of(b)) == CSTR_LESS_THAN;
    });
    std::wstring out;
    for (const auto& entry : entries) {
        out += entry;
        out += L'\0';
    }
    // An empty block still ends with two terminators.
    if (entries.empty()) out += L'\0';
    out += L'\0';
    return out;
}

}  // namespace

Outcome<ChildProcess> spawn_process(const SpawnRequest& request) {
    using Result = Outcome<ChildProcess>;
    const auto program = win32::to_wide(request.program);
    if (!program) return fail_with(ERROR_NO_UNICODE_TRANSLATION);
    std::wstring command_line;
    append_quoted(command_line, *program);
    for (const auto& arg : request.args) {
        const auto wide = win32::to_wide(arg);
        if (!wide) return fail_with(ERROR_NO_UNICODE_TRANSLATION);
        command_line += L' ';
        append_quoted(command_line, *wide);
    }

    // The child's ends are inheritable, ours are not; the handle list below limits inheritance
    // to exactly these three, so a process started meanwhile by another thread with its own list
    // never picks them up.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE raw_read = nullptr, raw_write = nullptr;
    if (!CreatePipe(&raw_read, &raw_write, &inheritable, 0)) return fail_with(GetLastError());
    win32::Handle out_read(raw_read), out_write(raw_write);
    if (!CreatePipe(&raw_read, &raw_write, &inheritable, 0)) return fail_with(GetLastError());
    win32::Handle err_read(raw_read), err_write(raw_write);
    if (!SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0))
        return fail_with(GetLastError());
    win32::Handle null_in(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!null_in) return fail_with(GetLastError());

    HANDLE inherited[3] = {null_in.get(), out_write.get(), err_write.get()};
    SIZE_T attr_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<unsigned char> attr_buffer(attr_size);
    auto attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buffer.data());
    if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size))
        return fail_with(GetLastError());
    struct AttrGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttrGuard() { DeleteProcThreadAttributeList(list); }
    } attr_guard{attrs};
    if (!UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr))
        return fail_with(GetLastError());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_in.get();
    startup.StartupInfo.hStdOutput = out_write.get();
    startup.StartupInfo.hStdError = err_write.get();
    startup.lpAttributeList = attrs;

    std::optional<std::wstring> environment;
    if (!request.environment.empty() || request.inherit_only) {
        environment = child_environment(request.environment, request.inherit_only);
        if (!environment) return fail_with(ERROR_NO_UNICODE_TRANSLATION);
    }

    PROCESS_INFORMATION info{};
    // Suspended: it runs no instruction before it is in the job, so nothing it starts escapes.
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                        CREATE_UNICODE_ENVIRONMENT;
    if (!CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                        environment ? environment->data() : nullptr, nullptr, &startup.StartupInfo,
                        &info))
        return fail_with(GetLastError());
    win32::Handle process(info.hProcess), thread(info.hThread);
    // Our copies of the child's ends: the readers see end of file once the child's are closed.
    out_write.reset();
    err_write.reset();
    null_in.reset();

    auto native = std::make_unique<ChildProcess::Native>();
    native->job = win32::Handle(CreateJobObjectW(nullptr, nullptr));
    if (native->job) {
        // Closing the job's last handle (also when this process dies) ends the whole tree.
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(native->job.get(), JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits) ||
            !AssignProcessToJobObject(native->job.get(), process.get())) {
            // Without a job only the child itself can be ended; it still runs.
            native->job.reset();
        }
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const DWORD error = GetLastError();
        TerminateProcess(process.get(), 1);
        return fail_with(error);
    }
    native->process = std::move(process);
    native->out =
        PipeReader(std::make_unique<PipeReader::Native>(PipeReader::Native{std::move(out_read)}));
    native->err =
        PipeReader(std::make_unique<PipeReader::Native>(PipeReader::Native{std::move(err_read)}));
    return Result::ok(ChildProcess(std::move(native)));
}

}  // namespace velmar::platform
