// The page's side of the bridge on WebKitGTK: a reply-capable message handler in every frame,
// the bridge's scripts in our top frame only.
#include <memory>
#include <string>

#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {
namespace {

constexpr char handler_name[] = "ipc";

// Taken at document start, before any page script could replace postMessage or Reflect.apply.
constexpr char transport[] =
    "((handler, post, apply) => (text) => apply(post, handler, [text]))"
    "(window.webkit.messageHandlers.ipc, window.webkit.messageHandlers.ipc.postMessage,"
    " Reflect.apply)";

struct Target {
    Bridge& bridge;
    WebKitWebView* const& view;
};

template <class T>
struct Unref {
    void operator()(T* p) const { g_object_unref(p); }
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* target = static_cast<Target*>(data);
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* s = jsc_value_to_string(value);
        text = s;
        g_free(s);
    }
    // The handler exists in every frame, but only our top frame's script holds the key; the
    // document address is the top frame's.
    const char* uri = target->view ? webkit_web_view_get_uri(target->view) : nullptr;
    MessageSource source{uri ? uri : "", true};

    webkit_script_message_reply_ref(reply);
    std::shared_ptr<WebKitScriptMessageReply> held(reply, webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                   Unref<JSCContext>());
    target->bridge.handle(text, source, [held, js](Reply answer) {
        if (answer.ok) {
            JSCValue* result = jsc_value_new_string(js.get(), answer.text.c_str());
            webkit_script_message_reply_return_value(held.get(), result);
            g_object_unref(result);
        } else {
            webkit_script_message_reply_return_error_message(held.get(), answer.text.c_str());
        }
    });
    return TRUE;
}

}  // namespace

WebKitUserContentManager* bridge_content(Bridge& bridge, WebKitWebView* const& view) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto* target = new Target{bridge, view};
    g_signal_connect_data(
        content, "script-message-with-reply-received::ipc", G_CALLBACK(&on_message), target,
        [](gpointer data, GClosure*) { delete static_cast<Target*>(data); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                           nullptr);
    add_page_script(content, bridge.page_script(transport).c_str());
    return content;
}

void add_page_script(WebKitUserContentManager* content, const char* source) {
    const char* allow[] = {"velmar://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
}

}  // namespace velmar::shell::gtk
