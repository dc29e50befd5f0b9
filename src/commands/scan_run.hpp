#pragma once
// One collector run at a time: a scan that arrives while one runs is answered with that run's
// result instead of starting another.
#include <mutex>
#include <vector>

#include "util/reply.hpp"

namespace velmar::commands {

class ScanRun {
  public:
    // Adds `respond` to the run in progress. True when there was none: the caller starts it.
    bool join(util::Responder respond) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(respond));
        return waiting_.size() == 1;
    }

    // Ends the run and answers everyone who joined it; the next scan starts a new one.
    void finish(const util::Reply& reply) {
        std::vector<util::Responder> waiting;
        {
            std::lock_guard lock(mutex_);
            waiting.swap(waiting_);
        }
        for (auto& respond : waiting) respond(reply);
    }

  private:
    std::mutex mutex_;
    std::vector<util::Responder> waiting_;
};

}  // namespace velmar::commands
