// A page whose web process died is loaded again, which starts a new scan as at start-up; a
// process that keeps dying ends the program rather than leave a frozen window (page_recovery.hpp).
#include <string>

#include "shell/gtk/parts.hpp"
#include "shell/page_recovery.hpp"

namespace velmar::shell::gtk {
namespace {

struct Recovery {
    std::function<void(const std::string&)> give_up;
    PageRecovery rule;
};

const char* describe(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "崩溃";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "超出了内存限制";
        default:
            return "被结束";
    }
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* recovery = static_cast<Recovery*>(data);
    if (recovery->rule.after_end(PageRecovery::Clock::now()) == PageRecovery::Step::give_up) {
        recovery->give_up(std::string("页面的网页进程在一分钟内再次") + describe(reason));
        return;
    }
    webkit_web_view_reload(view);
}

}  // namespace

void recover_web_process(WebKitWebView* view, std::function<void(const std::string&)> give_up) {
    auto* recovery = new Recovery{std::move(give_up), {}};
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(&on_terminated), recovery,
        [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags(0));
}

}  // namespace velmar::shell::gtk
