// Test builds only: WebKitWebDriver drives window main's view when it started this process.
#include "platform/environment.hpp"
#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {
namespace {

// Lives as long as the automation-started handler; view refers to the backend's view pointer, so
// it reads the view built after this call, not the null it may still hold now.
struct Session {
    std::string name;
    WebKitWebView* const& view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // The driver asks for its view here and gets the existing view of window main, so no second
    // window is made.
    return static_cast<Session*>(data)->view;
}

void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* s = static_cast<Session*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, s->name.c_str());
    webkit_application_info_set_version(info, 1, 2, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&on_create_web_view), data);
}

}  // namespace

bool allow_automation(WebKitWebContext* context, const std::string& name,
                      WebKitWebView* const& view) {
    // The driver names its inspector server in our environment.
    if (!platform::get_env("WEBKIT_INSPECTOR_SERVER")) return false;
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Freed by the closure's destroy notify once the handler is disconnected or the context goes
    // away.
    auto* session = new Session{name, view};
    g_signal_connect_data(
        context, "automation-started", G_CALLBACK(&on_started), session,
        [](gpointer data, GClosure*) { delete static_cast<Session*>(data); }, GConnectFlags(0));
    return true;
}

}  // namespace velmar::shell::gtk
