// The GTK 3 + WebKitGTK backend: one frameless window with one webview, page files served on
// our scheme from memory, and the page's messages handed to the bridge.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <thread>

#include "platform/opener.hpp"
#include "shell/app.hpp"

#ifdef VELMAR_AUTOMATION
#include <fstream>

#include "platform/environment.hpp"
#endif

namespace velmar::shell {
namespace {

constexpr char scheme[] = "velmar";
constexpr char handler_name[] = "ipc";
// Edge zones of a frameless window, in logical pixels.
constexpr int edge_thickness = 5;
constexpr int corner_size = 12;

template <class T>
struct GDeleter {
    void operator()(T* p) const { g_object_unref(p); }
};

class GtkBackend final : public Backend {
  public:
    ~GtkBackend() override {
        if (last_press_) gdk_event_free(last_press_);
    }

    Outcome<Done> build(const AppContext& context, Bridge& bridge) override;
    int run() override {
        gtk_main();
        return exit_code_;
    }

    void post(std::function<void()> task) override {
        auto* heap = new std::function<void()>(std::move(task));
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }
    bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

    // Deferred to the loop, so that the answer of the call asking for it reaches the page
    // first, and so that it may be asked from any thread.
    void exit(int code) override {
        post([this, code] {
            exit_code_ = code;
            if (window_) {
                gtk_widget_destroy(window_);
            } else {
                gtk_main_quit();
            }
        });
    }

    Outcome<Done> minimize() override {
        gtk_window_iconify(GTK_WINDOW(window_));
        return Outcome<Done>::ok({});
    }
    Outcome<Done> toggle_maximize() override {
        if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
            gtk_window_unmaximize(GTK_WINDOW(window_));
        } else {
            gtk_window_maximize(GTK_WINDOW(window_));
        }
        return Outcome<Done>::ok({});
    }
    Outcome<Done> close() override {
        gtk_window_close(GTK_WINDOW(window_));
        return Outcome<Done>::ok({});
    }
    Outcome<Done> start_dragging() override {
        // The press that the page saw; when it has already been released there is nothing to
        // move with.
        if (!last_press_ || !pressed_) return Outcome<Done>::ok({});
        const GdkEventButton& b = last_press_->button;
        gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(b.button),
                                   static_cast<gint>(b.x_root), static_cast<gint>(b.y_root),
                                   b.time);
        return Outcome<Done>::ok({});
    }

    void save_dialog(const SaveDialogOptions& options, SaveAnswer answer) override;
    void message_dialog(const MessageOptions& options, std::function<void(bool)> answer) override;

    Outcome<Done> open_url(const std::string& url) override {
        if (auto error = platform::open_url_with_default(url)) return Outcome<Done>::fail(*error);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> open_path(const std::string& path) override {
        if (auto error = platform::open_path_with_default(path)) return Outcome<Done>::fail(*error);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> reveal_item(const std::string& path) override {
        // The folder holding the item; file managers differ too much in selecting it.
        gchar* folder = g_path_get_dirname(path.c_str());
        auto error = platform::open_path_with_default(folder);
        g_free(folder);
        if (error) return Outcome<Done>::fail(*error);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> write_clipboard_text(const std::string& text) override {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                               static_cast<gint>(text.size()));
        return Outcome<Done>::ok({});
    }

  private:
    static void serve(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer);
    static gboolean on_button(GtkWidget*, GdkEvent* event, gpointer self);
    void add_edge_zones(GtkWidget* overlay);
    void set_icon(std::string_view png);

    const AppContext* context_ = nullptr;
    Bridge* bridge_ = nullptr;
    std::thread::id main_thread_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::vector<GtkWidget*> edges_;
    GdkEvent* last_press_ = nullptr;
    bool pressed_ = false;
    int exit_code_ = 0;
};

void GtkBackend::serve(WebKitURISchemeRequest* request, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Asset> asset;
    if (uri && path && is_page_url(uri)) asset = backend->context_->assets.lookup(path);

    GInputStream* stream;
    gint64 length = 0;
    if (asset) {
        length = static_cast<gint64>(asset->bytes.size());
        auto* bytes = new std::string(std::move(asset->bytes));
        GBytes* data = g_bytes_new_with_free_func(
            bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            bytes);
        stream = g_memory_input_stream_new_from_bytes(data);
        g_bytes_unref(data);
    } else {
        stream = g_memory_input_stream_new();
    }
#ifdef VELMAR_AUTOMATION
    // Tests check that the page asks for nothing outside its files.
    if (auto log = platform::get_env("VELMAR_TEST_REQUEST_LOG")) {
        std::ofstream(*log, std::ios::app)
            << (asset ? "200 " : "404 ") << (path ? path : "") << '\n';
    }
#endif
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    if (asset) {
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        webkit_uri_scheme_response_set_content_type(response,
                                                    std::string(asset->content_type).c_str());
    } else {
        webkit_uri_scheme_response_set_status(response, 404, "Not Found");
        webkit_uri_scheme_response_set_content_type(response, "text/plain");
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

gboolean GtkBackend::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* s = jsc_value_to_string(value);
        text = s;
        g_free(s);
    }
    // The handler exists in every frame, but only our top frame's script holds the key; the
    // document address is the top frame's.
    const char* uri = webkit_web_view_get_uri(backend->view_);
    MessageSource source{uri ? uri : "", true};

    webkit_script_message_reply_ref(reply);
    std::shared_ptr<WebKitScriptMessageReply> held(reply, webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))),
                                   GDeleter<JSCContext>());
    backend->bridge_->handle(text, source, [held, js](Reply answer) {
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

gboolean GtkBackend::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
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

gboolean GtkBackend::on_button(GtkWidget*, GdkEvent* event, gpointer self) {
    auto* backend = static_cast<GtkBackend*>(self);
    if (event->type == GDK_BUTTON_PRESS) {
        if (backend->last_press_) gdk_event_free(backend->last_press_);
        backend->last_press_ = gdk_event_copy(event);
        backend->pressed_ = true;
    } else if (event->type == GDK_BUTTON_RELEASE) {
        backend->pressed_ = false;
    }
    return FALSE;
}

void GtkBackend::add_edge_zones(GtkWidget* overlay) {
    struct Zone {
        GdkWindowEdge edge;
        GtkAlign h, v;
        int width, height;
        const char* cursor;
    };
    // Edges first, corners after them so the corners lie on top.
    static constexpr Zone zones[] = {
        {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, edge_thickness, "n-resize"},
        {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, edge_thickness, "s-resize"},
        {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, edge_thickness, -1, "w-resize"},
        {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, edge_thickness, -1, "e-resize"},
        {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, corner_size, corner_size,
         "nw-resize"},
        {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, corner_size, corner_size,
         "ne-resize"},
        {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, corner_size, corner_size,
         "sw-resize"},
        {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, corner_size, corner_size,
         "se-resize"},
    };
    for (const Zone& zone : zones) {
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
        gtk_widget_set_halign(box, zone.h);
        gtk_widget_set_valign(box, zone.v);
        gtk_widget_set_size_request(box, zone.width, zone.height);
        gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK | GDK_ENTER_NOTIFY_MASK);
        g_object_set_data(G_OBJECT(box), "velmar-edge", GINT_TO_POINTER(zone.edge));
        g_object_set_data(G_OBJECT(box), "velmar-cursor", const_cast<char*>(zone.cursor));
        g_signal_connect(box, "enter-notify-event",
                         G_CALLBACK(+[](GtkWidget* w, GdkEventCrossing* e, gpointer) -> gboolean {
                             auto* name = static_cast<const char*>(
                                 g_object_get_data(G_OBJECT(w), "velmar-cursor"));
                             GdkCursor* cursor =
                                 gdk_cursor_new_from_name(gdk_window_get_display(e->window), name);
                             gdk_window_set_cursor(e->window, cursor);
                             if (cursor) g_object_unref(cursor);
                             return FALSE;
                         }),
                         nullptr);
        g_signal_connect(box, "button-press-event",
                         G_CALLBACK(+[](GtkWidget* w, GdkEventButton* e, gpointer) -> gboolean {
                             if (e->button != GDK_BUTTON_PRIMARY || e->type != GDK_BUTTON_PRESS)
                                 return FALSE;
                             auto edge = static_cast<GdkWindowEdge>(
                                 GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), "velmar-edge")));
                             gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(w)),
                                                          edge, static_cast<gint>(e->button),
                                                          static_cast<gint>(e->x_root),
                                                          static_cast<gint>(e->y_root), e->time);
                             return TRUE;
                         }),
                         nullptr);
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
        edges_.push_back(box);
    }
    // A maximised window has no edges to drag.
    g_signal_connect(window_, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer self) -> gboolean {
                         const bool fixed = e->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED |
                                                                   GDK_WINDOW_STATE_FULLSCREEN);
                         for (GtkWidget* box : static_cast<GtkBackend*>(self)->edges_) {
                             gtk_widget_set_visible(box, !fixed);
                         }
                         return FALSE;
                     }),
                     this);
}

void GtkBackend::set_icon(std::string_view png) {
    if (png.empty()) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                            png.size(), nullptr) &&
                    gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    }
    if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
}

Outcome<Done> GtkBackend::build(const AppContext& context, Bridge& bridge) {
    context_ = &context;
    bridge_ = &bridge;
    main_thread_ = std::this_thread::get_id();
    const WindowConfig* config = context.config.window("main");
    if (!config) return Outcome<Done>::fail("no window main is configured");
    // NULL arguments: GTK reads none of the program's arguments.
    if (!gtk_init_check(nullptr, nullptr)) {
        return Outcome<Done>::fail("GTK cannot be initialised: cannot open display");
    }

    // Nothing of the page persists between runs.
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(web_context, scheme, &GtkBackend::serve, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);

    bool automated = false;
#ifdef VELMAR_AUTOMATION
    // Only when WebKitWebDriver started us (it names its inspector server).
    automated = platform::get_env("WEBKIT_INSPECTOR_SERVER").has_value();
    if (automated) {
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(
            web_context, "automation-started",
            G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                auto* backend = static_cast<GtkBackend*>(self);
                WebKitApplicationInfo* info = webkit_application_info_new();
                webkit_application_info_set_name(info,
                                                 backend->context_->config.short_name.c_str());
                webkit_application_info_set_version(info, 1, 2, 0);
                webkit_automation_session_set_application_info(session, info);
                webkit_application_info_unref(info);
                g_signal_connect(
                    session, "create-web-view",
                    G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                        return static_cast<GtkBackend*>(self)->view_;
                    }),
                    self);
            }),
            this);
    }
#endif

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::ipc",
                     G_CALLBACK(&GtkBackend::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                           nullptr);
    const std::string script = bridge.page_script(
        "((handler) => (text) => handler.postMessage(text))(window.webkit.messageHandlers.ipc)");
    const char* allow[] = {"velmar://localhost/*", nullptr};
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);

    WebKitSettings* settings = webkit_settings_new();
    // The page's copy fallback (execCommand after an awaited call) needs it.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                         "user-content-manager", content, "settings", settings,
                                         "is-controlled-by-automation", automated, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(web_context);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkBackend::on_decide_policy), this);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&GtkBackend::on_button), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(&GtkBackend::on_button), this);
    // window.close() of the page, or a WebDriver close, closes the window.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                         static_cast<GtkBackend*>(self)->exit(0);
                     }),
                     this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config->title.c_str());
    gtk_window_set_default_size(window, config->width, config->height);
    gtk_window_set_decorated(window, config->decorations);
    gtk_window_set_resizable(window, config->resizable);
    if (config->center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GdkGeometry geometry{};
    geometry.min_width = config->min_width;
    geometry.min_height = config->min_height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    set_icon(context.icon_png);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkBackend*>(self)->window_ = nullptr;
                         gtk_main_quit();
                     }),
                     this);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
    if (!config->decorations && config->resizable) add_edge_zones(overlay);
    gtk_container_add(GTK_CONTAINER(window_), overlay);

    webkit_web_view_load_uri(view_, (std::string(page_origin) + "/" + config->url).c_str());
    if (config->visible) {
        gtk_widget_show_all(window_);
        if (config->focus) gtk_window_present(window);
    }
    return Outcome<Done>::ok({});
}

void GtkBackend::save_dialog(const SaveDialogOptions& options, SaveAnswer answer) {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.empty() ? nullptr : options.title.c_str(), GTK_WINDOW(window_),
        GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!options.default_path.empty()) {
        gchar* base = g_path_get_basename(options.default_path.c_str());
        if (options.default_path.find('/') != std::string::npos) {
            gchar* folder = g_path_get_dirname(options.default_path.c_str());
            gtk_file_chooser_set_current_folder(chooser, folder);
            g_free(folder);
        }
        gtk_file_chooser_set_current_name(chooser, base);
        g_free(base);
    }
    for (const FileFilter& f : options.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    auto* pending = new SaveAnswer(std::move(answer));
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                         std::unique_ptr<SaveAnswer> answer(static_cast<SaveAnswer*>(data));
                         std::optional<std::string> path;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                                 path = name;
                                 g_free(name);
                             }
                         }
                         g_object_unref(d);
                         (*answer)(Outcome<std::optional<std::string>>::ok(std::move(path)));
                     }),
                     pending);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkBackend::message_dialog(const MessageOptions& options, std::function<void(bool)> answer) {
    GtkWidget* box = gtk_message_dialog_new(
        GTK_WINDOW(window_), GTK_DIALOG_DESTROY_WITH_PARENT,
        options.ok_cancel ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        options.ok_cancel ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", options.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), options.title.empty()
                                              ? gtk_window_get_title(GTK_WINDOW(window_))
                                              : options.title.c_str());
    auto* pending = new std::function<void(bool)>(std::move(answer));
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
            auto* answer = static_cast<std::function<void(bool)>*>(data);
            if (*answer) {
                (*answer)(response == GTK_RESPONSE_OK);
                *answer = nullptr;
            }
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        pending,
        [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show(box);
}

}  // namespace

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<GtkBackend>();
}

}  // namespace velmar::shell
