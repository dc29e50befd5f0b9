#pragma once
// Doubles for the handler's tests: a responder that records its replies, and a shell.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/handler.hpp"

namespace velmar::commands::testing {

// Collects the replies of calls; wait_for blocks until `n` replies have come (or a generous
// limit passes, so a lost reply fails the test instead of hanging it).
class Replies {
  public:
    Responder responder() {
        return [this](Reply r) {
            std::lock_guard<std::mutex> lock(m_);
            replies_.push_back(std::move(r));
            threads_.push_back(std::this_thread::get_id());
            cv_.notify_all();
        };
    }
    bool wait_for(std::size_t n) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(120), [&] { return replies_.size() >= n; });
    }
    std::vector<Reply> all() {
        std::lock_guard<std::mutex> lock(m_);
        return replies_;
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(m_);
        return threads_;
    }
    std::size_t count() {
        std::lock_guard<std::mutex> lock(m_);
        return replies_.size();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Reply> replies_;
    std::vector<std::thread::id> threads_;
};

struct FakeShell : ShellPort {
    std::vector<int> exits;
    std::vector<std::string> opened;
    std::optional<std::string> open_failure;  // the cause the opener answers, if any
    void exit_app(int code) override { exits.push_back(code); }
    std::optional<std::string> open_url(std::string_view url) override {
        opened.push_back("url:" + std::string(url));
        return open_failure;
    }
    std::optional<std::string> open_path(std::string_view path) override {
        opened.push_back("path:" + std::string(path));
        return open_failure;
    }
    std::optional<std::string> reveal_path(std::string_view path) override {
        opened.push_back("reveal:" + std::string(path));
        return open_failure;
    }
};

}  // namespace velmar::commands::testing
