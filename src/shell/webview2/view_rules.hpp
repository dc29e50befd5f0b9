#pragma once
// The webview's behaviour in window main, apart from the runtime: what a failed process of it
// calls for, when the page is shown to the user, what a release build lets the browser do.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmar::shell::webview2 {

// The runtime's kinds of process failure (the values of COREWEBVIEW2_PROCESS_FAILED_KIND).
enum class FailedProcess : int {
    browser = 0,
    page_renderer = 1,
    page_unresponsive = 2,
    frame_renderer = 3,
    utility = 4,
    sandbox_helper = 5,
    gpu = 6,
    plugin = 7,
    plugin_broker = 8,
    unknown = 9,
};

enum class FailureResponse {
    none,         // the runtime recovers by itself, or the page is still there
    reload_page,  // the page is gone: load it again (page_recovery.hpp decides whether once more)
    new_webview   // the webview is closed for good: a new one from a new environment, as the
                  // SDK asks (page_recovery.hpp decides whether once more)
};

FailureResponse response_to(FailedProcess kind);

// "崩溃" (crashed), "内存不足" (ran out of memory) and the like for the runtime's reason of a
// failure (the values of COREWEBVIEW2_PROCESS_FAILED_REASON); "已结束" (ended) for a reason it
// does not tell.
std::string failure_reason_text(int reason);

// Whether the page is shown after a WM_SIZE of the kind `size_kind` (its WPARAM): hidden while
// the window is minimised, shown again when it is restored or maximised; nothing for the kinds
// that other windows' changes cause.
std::optional<bool> page_visible_after(unsigned size_kind);

// Whether a webview whose creation failed with `result` (an HRESULT) is tried once more from a new
// environment, as the SDK asks: not when a browser process already runs for the data folder with
// other settings (HRESULT_FROM_WIN32(ERROR_INVALID_STATE)), which another try cannot change.
bool retry_from_new_environment(long result);

// An instance that the elevated restart started shares the data folder with the instance before
// it, whose browser process may still be closing; where their options differ, the runtime answers
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) until that process has ended. Such an instance tries
// again after each pause until the patience is spent.
inline constexpr std::chrono::milliseconds previous_browser_pause{250};
inline constexpr std::chrono::milliseconds previous_browser_patience{8000};

// The time, and a wait, for the tries below (the program: the steady clock and a sleep).
struct TryClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> pause;
};

// Calls `attempt`, which makes the webview's environment and the webview and answers the
// runtime's HRESULT when one of them could not be made (nothing once it is open, or after a
// failure that no other try changes), until it is open or may not be tried again: once more
// after a failure where retry_from_new_environment says so, and where the previous instance's
// browser process may still be closing (`after_restart`), again and again within the patience
// above. The last HRESULT when it is given up; nothing otherwise.
std::optional<long> create_with_retries(const std::function<std::optional<long>()>& attempt,
                                        bool after_restart, const TryClock& clock);

// What the user may do with the browser inside the window.
struct ViewSettings {
    bool dev_tools;     // the developer tools, by keys or the menu
    bool browser_keys;  // F5, Ctrl+P, Ctrl+F, F12 and the other keys of a browser
    bool zoom;          // Ctrl+wheel, Ctrl+plus and Ctrl+minus
    bool pinch_zoom;    // two fingers on a touchpad or screen, which the zoom keys do not cover
    bool any_menu;      // the default context menu everywhere, not only in text fields
};

// A release build is a tool's window: no browser keys (a reload would start a new scan), no
// zoom of any kind (an enlarged page clips its own title bar), the editing menu in text fields
// only, as the Linux window has it. A development build keeps the browser's tools.
ViewSettings view_settings(bool release);

// Whether the default context menu opens on a target that is editable or not.
bool shows_context_menu(const ViewSettings& settings, bool editable);

}  // namespace velmar::shell::webview2
