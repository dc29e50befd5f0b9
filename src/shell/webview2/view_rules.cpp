#include "shell/webview2/view_rules.hpp"

namespace velmar::shell::webview2 {

FailureResponse response_to(FailedProcess kind) {
    switch (kind) {
        case FailedProcess::browser:
            // The webview is closed with it and cannot be brought back.
            return FailureResponse::close_window;
        case FailedProcess::page_renderer:
            // The runtime shows its error page in place of ours, without our title bar.
            return FailureResponse::reload_page;
        case FailedProcess::page_unresponsive:
            // Raised every few seconds while the page is busy, also on a merely busy system:
            // reloading would cut a scan short and a second time end the program. The Linux
            // window waits as well.
        case FailedProcess::frame_renderer:
            // Only frames are lost; the page has none of its own.
        case FailedProcess::utility:
        case FailedProcess::sandbox_helper:
        case FailedProcess::gpu:
        case FailedProcess::plugin:
        case FailedProcess::plugin_broker:
            // The runtime starts these again by itself.
        case FailedProcess::unknown:
            break;
    }
    return FailureResponse::none;
}

std::string failure_reason_text(int reason) {
    switch (reason) {
        case 0:
            return "ended unexpectedly";
        case 1:
            return "stopped responding";
        case 2:
            return "was terminated";
        case 3:
            return "crashed";
        case 4:
            return "could not be started";
        case 5:
            return "ran out of memory";
        case 6:
            return "lost its profile";
        default:
            return "ended";
    }
}

std::optional<bool> page_visible_after(unsigned size_kind) {
    switch (size_kind) {
        case 0:  // SIZE_RESTORED
        case 2:  // SIZE_MAXIMIZED
            return true;
        case 1:  // SIZE_MINIMIZED
            return false;
        default:  // SIZE_MAXSHOW, SIZE_MAXHIDE: another window was restored or maximised
            return std::nullopt;
    }
}

ViewSettings view_settings(bool release) {
    if (release) return {false, false, false, false};
    return {true, true, true, true};
}

bool shows_context_menu(const ViewSettings& settings, bool editable) {
    return editable || settings.any_menu;
}

}  // namespace velmar::shell::webview2
