#pragma once
// A thread that drains one output pipe of the child.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.hpp"
#include "util/outcome.hpp"

namespace velmar::scan {

class OutputReader {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts the thread; fails with the system's text when no thread can be made.
    static Outcome<std::unique_ptr<OutputReader>> start(platform::PipeReader pipe);
    ~OutputReader();

    // Waits until the reader has finished or `until` has passed; true when it has finished.
    bool wait_until(Clock::time_point until);

    // join_output_reader: its bytes when it has finished with them; an empty list when it
    // failed or is still blocked (a process left behind holds the pipe), in which case the
    // thread is let go and ends by itself when the pipe closes.
    std::string join();

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable done_cv;
        bool done = false;
        std::optional<std::string> bytes;
    };
    OutputReader() = default;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

}  // namespace velmar::scan
