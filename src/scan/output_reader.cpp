#include "scan/output_reader.hpp"

#include <system_error>

#include "platform/system_error.hpp"

namespace velmar::scan {

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a continuation byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

void BoundedCapture::append(std::string_view chunk) {
    std::string& bytes = output_.bytes;
    if (output_.cut) return;
    const std::size_t room = limit_ - bytes.size();
    if (chunk.size() <= room) {
        bytes.append(chunk);
        return;
    }
    bytes.append(chunk.substr(0, room));
    output_.cut = true;
    // A character split by the limit would make the kept text undecodable: drop its start.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
        const std::size_t length = sequence_length(lead);
        if (length == 0) continue;
        if (length > back) bytes.resize(bytes.size() - back);
        break;
    }
}

Outcome<std::unique_ptr<OutputReader>> OutputReader::start(platform::PipeReader pipe,
                                                           std::size_t limit) {
    using Result = Outcome<std::unique_ptr<OutputReader>>;
    std::unique_ptr<OutputReader> reader(new OutputReader(limit));
    try {
        // The thread owns its state and its pipe, so it may outlive this object.
        reader->thread_ = std::thread([state = reader->state_, pipe = std::move(pipe)]() mutable {
            bool failed = false;
            try {
                // Past the limit the stream is still read to its end, so the child never blocks.
                char buffer[8192];
                while (true) {
                    auto n = pipe.read(buffer);
                    if (!n) {
                        failed = true;
                        break;
                    }
                    if (n.value() == 0) break;
                    std::lock_guard lock(state->mutex);
                    state->capture.append(std::string_view(buffer, n.value()));
                }
            } catch (...) {
                // An internal fault counts as no output.
                failed = true;
            }
            pipe.close();
            std::lock_guard lock(state->mutex);
            state->failed = failed;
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

CapturedOutput OutputReader::join() {
    std::unique_lock lock(state_->mutex);
    if (!state_->done) {
        CapturedOutput so_far = state_->capture.output();
        lock.unlock();
        if (thread_.joinable()) thread_.detach();
        return so_far;
    }
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    lock.lock();
    // A read error discards what was read before it.
    return state_->failed ? CapturedOutput{} : state_->capture.take();
}

}  // namespace velmar::scan
