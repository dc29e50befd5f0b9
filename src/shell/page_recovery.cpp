/*
 * Gives up when this end comes within retry_window of the previous end, else reloads.
 */
#include "shell/page_recovery.hpp"

namespace velmar::shell {

PageRecovery::Step PageRecovery::after_end(Clock::time_point now) {
    const bool again = last_end_ && now - *last_end_ < retry_window;
    last_end_ = now;
    return again ? Step::give_up : Step::reload;
}

}  // namespace velmar::shell
