#pragma once
// A thread that drains one output pipe of the child, keeping a bounded prefix of it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/process.hpp"
#include "util/outcome.hpp"

namespace velmar::scan {

// The most of one stream a run keeps: its messages use only a short prefix of it.
inline constexpr std::size_t kOutputLimit = 1024 * 1024;

// What a reader kept of its stream.
struct CapturedOutput {
    std::string bytes;  // at most the limit, never ending inside a UTF-8 sequence it cut
    bool cut = false;   // the stream went on past the limit (the rest was read and dropped)
};

// Keeps the first `limit` bytes given to it and drops the rest.
class BoundedCapture {
  public:
    explicit BoundedCapture(std::size_t limit) : limit_(limit) {}
    void append(std::string_view chunk);
    const CapturedOutput& output() const { return output_; }
    CapturedOutput take() { return std::move(output_); }

  private:
    std::size_t limit_;
    CapturedOutput output_;
};

class OutputReader {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts the thread; fails with the system's text when no thread can be made.
    static Outcome<std::unique_ptr<OutputReader>> start(platform::PipeReader pipe,
                                                        std::size_t limit = kOutputLimit);
    ~OutputReader();

    // Waits until the reader has finished or `until` has passed; true when it has finished.
    bool wait_until(Clock::time_point until);

    // join_output_reader: what it kept once it has finished; nothing when its read failed. A
    // reader still blocked (a process that left the child's group holds the pipe) gives what it
    // has kept so far and is let go: its thread ends by itself when the pipe closes.
    CapturedOutput join();

  private:
    struct State {
        explicit State(std::size_t limit) : capture(limit) {}
        std::mutex mutex;
        std::condition_variable done_cv;
        bool done = false;
        bool failed = false;
        BoundedCapture capture;
    };
    explicit OutputReader(std::size_t limit) : state_(std::make_shared<State>(limit)) {}
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace velmar::scan
