#include "scan/output_reader.hpp"

#include <system_error>

#include "platform/system_error.hpp"
#include "scan/steps.hpp"

namespace velmar::scan {

Outcome<std::unique_ptr<OutputReader>> OutputReader::start(platform::PipeReader pipe) {
    using Result = Outcome<std::unique_ptr<OutputReader>>;
    std::unique_ptr<OutputReader> reader(new OutputReader());
    try {
        // The thread owns its state and its pipe, so it may outlive this object.
        reader->thread_ = std::thread([state = reader->state_, pipe = std::move(pipe)]() mutable {
            std::optional<std::string> bytes;
            try {
                auto result = read_pipe_to_end(pipe);
                if (result) bytes = std::move(result.value());
            } catch (...) {
                // An internal fault counts as no output.
            }
            pipe.close();
            std::lock_guard lock(state->mutex);
            state->bytes = std::move(bytes);
            state->done = true;
            state->done_cv.notify_all();
        });
    } catch (const std::system_error& e) {
        return Result::fail(platform::system_error_text(e.code().value()));
    }
    return Result::ok(std::move(reader));
}

OutputReader::~OutputReader() {
    if (thread_.joinable()) thread_.detach();
}

bool OutputReader::wait_until(Clock::time_point until) {
    std::unique_lock lock(state_->mutex);
    return state_->done_cv.wait_until(lock, until, [&] { return state_->done; });
}

std::string OutputReader::join() {
    bool done = false;
    {
        std::lock_guard lock(state_->mutex);
        done = state_->done;
    }
    if (!done) {
        if (thread_.joinable()) thread_.detach();
        return {};
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(state_->mutex);
    return state_->bytes ? std::move(*state_->bytes) : std::string();
}

}  // namespace velmar::scan
