#include "shell/webview2/view_rules.hpp"

namespace velmar::shell::webview2 {

FailureResponse response_to(FailedProcess kind) {
    switch (kind) {
        case FailedProcess::browser:
            // The webview is closed with it and cannot be brought back; a new one can.
            return FailureResponse::new_webview;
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
            return "意外结束";
        case 1:
            return "停止响应";
        case 2:
            return "被终止";
        case 3:
            return "崩溃";
        case 4:
            return "无法启动";
        case 5:
            return "内存不足";
        case 6:
            return "丢失了配置文件";
        default:
            return "已结束";
    }
}

namespace {
constexpr long invalid_state = static_cast<long>(0x8007139FL);
}

bool retry_from_new_environment(long result) {
    return result != invalid_state;
}

std::optional<long> create_with_retries(const std::function<std::optional<long>()>& attempt,
                                        bool after_restart, const TryClock& clock) {
    const auto first = clock.now();
    bool retried = false;
    for (;;) {
        const std::optional<long> failure = attempt();
        if (!failure) return std::nullopt;
        if (*failure == invalid_state && after_restart &&
            clock.now() - first < previous_browser_patience) {
            clock.pause(previous_browser_pause);
            continue;
        }
        if (retried || !retry_from_new_environment(*failure)) return failure;
        retried = true;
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
    if (release) return {false, false, false, false, false};
    return {true, true, true, true, true};
}

bool shows_context_menu(const ViewSettings& settings, bool editable) {
    return editable || settings.any_menu;
}

}  // namespace velmar::shell::webview2
