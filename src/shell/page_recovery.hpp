#pragma once
// What a window does when the process that renders its page ends: the page is loaded again,
// which starts a new scan as at start-up; a page whose process ends again within a minute of the
// last end is given up, and the program ends rather than leave a window that keeps failing.
// Both webview backends follow it; the WebView2 window also makes its lost webview anew by it.
#include <chrono>
#include <optional>

namespace velmar::shell {

class PageRecovery {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds retry_window{60};

    enum class Step { reload, give_up };
    // The step for an end of the page's process at `now`.
    Step after_end(Clock::time_point now);

  private:
    std::optional<Clock::time_point> last_end_;
};

}  // namespace velmar::shell
