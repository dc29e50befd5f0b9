#pragma once
// Child processes with piped output.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::platform {

// The parent's read end of a child's output pipe. Move-only; closed when destroyed.
class PipeReader {
  public:
    struct Native;  // defined by each platform
    PipeReader();
    explicit PipeReader(std::unique_ptr<Native> native);
    PipeReader(PipeReader&&) noexcept;
    PipeReader& operator=(PipeReader&&) noexcept;
    ~PipeReader();

    bool is_open() const;
    // Blocks until bytes arrive; answers how many were stored in `buffer`, 0 at end of file
    // (every writer has closed its end). Error: the system's error text.
    Outcome<std::size_t> read(std::span<char> buffer);
    void close();

  private:
    std::unique_ptr<Native> native_;
};

// Where `ChildProcess::drain` hands what it reads: 0 for standard output, 1 for standard error.
// Never called by two threads at once, and never once drain has returned.
using OutputSink = std::function<void(int stream, std::string_view bytes)>;

struct Drained {
    std::optional<std::uint32_t> exit_code;  // nothing: the child still ran at the deadline
    bool failed[2] = {false, false};         // a read error on that pipe
};

struct SpawnRequest {
    std::string program;            // a path; no program search is done here
    std::vector<std::string> args;  // without the program name
    // Variables set for the child over the inherited environment (name, value).
    std::vector<std::pair<std::string, std::string>> environment = {};
    // When given, the child inherits only these variables of this process's environment (names
    // compared as the system does: without regard to case on Windows, exactly on POSIX);
    // `environment` is still set over them. Nothing: it inherits every variable.
    std::optional<std::vector<std::string>> inherit_only = std::nullopt;
};

// A started child. It runs in a group of its own (a process group on POSIX, a job object on
// Windows) that also holds every process it starts, so `kill` reaches them too. Move-only.
// Destroying it ends whatever is left of the group and releases every handle.
class ChildProcess {
  public:
    struct Native;  // defined by each platform
    ChildProcess();
    explicit ChildProcess(std::unique_ptr<Native> native);
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    // The pipes, once each; later calls give a closed reader.
    PipeReader take_stdout();
    PipeReader take_stderr();

    // Looks without waiting: nothing while the child runs, its exit code once it has ended.
    // Error: the system's error text (the child state could not be queried).
    Outcome<std::optional<std::uint32_t>> poll();

    // Blocks until the child has ended or `timeout` has passed, woken by the child's end itself
    // (no polling): its exit code, or nothing when it still runs. Error: as for poll.
    Outcome<std::optional<std::uint32_t>> wait_for(std::chrono::nanoseconds timeout);

    // Reads both output pipes to their end while it waits for the child to end, woken by the
    // child's end and by the pipes themselves. Returns once the child has ended and both pipes
    // are at their end; at `deadline` if the child still runs then; and at most `grace` after
    // the child ended, when what is left of its group has been ended and a pipe is still held
    // (by a process that left the group), which is then let go. Use the pipes here or through
    // take_stdout/take_stderr, not both. Error: the child state could not be queried.
    Outcome<Drained> drain(std::chrono::steady_clock::time_point deadline,
                           std::chrono::nanoseconds grace, const OutputSink& sink);

    // Ends the child and every process of its group (Windows: exit code 1). Errors are ignored.
    void kill();

    // Blocks until the child itself has ended (use after kill).
    void wait();

  private:
    std::unique_ptr<Native> native_;
};

// The id of this process.
std::uint32_t current_process_id();

// Starts `program` hidden (no console window), standard input from the null device, standard
// output and error each to a new pipe, environment (or the variables the request lets through,
// with the request's variables set over it) and current folder inherited. Nothing but the three
// standard streams is inherited; the parent's copies of the child's pipe ends are closed before
// this returns. Error: the system's error text.
Outcome<ChildProcess> spawn_process(const SpawnRequest& request);

}  // namespace velmar::platform
