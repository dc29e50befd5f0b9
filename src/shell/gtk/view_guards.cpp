// What the page may not do in window main, whatever its scripts try.
#include "shell/gtk/parts.hpp"

namespace velmar::shell::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Leaving our scheme (a link, a dropped file) would put foreign content where the
        // bridge is; links meant for outside go to the default handler through the opener.
        if (!uri || !is_page_url(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// Back, Forward and Reload mean nothing in a tool's window (Reload would start a scan);
// text fields keep their editing menu.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
    return webkit_hit_test_result_context_is_editable(hit) ? FALSE : TRUE;
}

// Reading what other programs copied is never the page's business.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return FALSE;
    webkit_permission_request_deny(request);
    return TRUE;
}

void set_feature(WebKitSettings* settings, const char* id, bool on) {
    WebKitFeatureList* all = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(all, i);
        if (g_strcmp0(webkit_feature_get_identifier(feature), id) == 0) {
            webkit_settings_set_feature_enabled(settings, feature, on);
        }
    }
    webkit_feature_list_unref(all);
}

}  // namespace

// The public clipboard setting also allows reading (DOM paste): the two are set apart.
void allow_copy_only(WebKitSettings* settings) {
    set_feature(settings, "JavaScriptCanAccessClipboard", true);
    set_feature(settings, "DOMPasteAllowed", false);
}

void guard_view(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(&on_context_menu), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request), nullptr);
}

}  // namespace velmar::shell::gtk
