// The GTK 3 + WebKitGTK backend: one frameless window with one webview; the window host's
// operations and the event loop live here, the webview's jobs in the files beside it.
#include <memory>
#include <thread>

#include "platform/opener.hpp"
#include "shell/app.hpp"
#include "shell/gtk/parts.hpp"
#include "shell/window_fit.hpp"

namespace velmar::shell {
namespace {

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

    void save_dialog(const SaveDialogOptions& options, SaveAnswer answer) override {
        gtk::show_save_dialog(GTK_WINDOW(window_), options, std::move(answer));
    }
    void message_dialog(const MessageOptions& options, std::function<void(bool)> answer) override {
        gtk::show_message_dialog(GTK_WINDOW(window_), options, std::move(answer));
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
    static gboolean on_button(GtkWidget*, GdkEvent* event, gpointer self);
    static WindowSize work_area();
    void set_icon(std::string_view png);

    std::thread::id main_thread_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GdkEvent* last_press_ = nullptr;
    bool pressed_ = false;
    int exit_code_ = 0;
};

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

// In GTK's own (logical) pixels; nothing known without a monitor.
WindowSize GtkBackend::work_area() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.width, area.height};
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
    main_thread_ = std::this_thread::get_id();
    const WindowConfig* config = context.config.window("main");
    if (!config) return Outcome<Done>::fail("未配置窗口 main");
    // NULL arguments: GTK reads none of the program's arguments.
    if (!gtk_init_check(nullptr, nullptr)) {
        return Outcome<Done>::fail("无法初始化 GTK：无法打开显示");
    }

    // Nothing of the page persists between runs.
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    // No memory cache: the page's files come from memory anyway, and a reload must ask for them
    // again, or WebKit reuses one that failed to load.
    webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    gtk::serve_page_files(web_context, context.assets);
    bool automated = false;
#ifdef VELMAR_AUTOMATION
    automated = gtk::allow_automation(web_context, context.config.short_name, view_);
#endif
    WebKitUserContentManager* content = gtk::bridge_content(bridge, view_);

    WebKitSettings* settings = webkit_settings_new();
    gtk::allow_copy_only(settings);
    // Without a GPU, compositing through software GL costs far more than WebKit's own CPU
    // renderer, for the same picture.
    if (!gtk::has_gpu_render_node()) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        gtk::tell_page_unaccelerated(content);
    }
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                         "user-content-manager", content, "settings", settings,
                                         "is-controlled-by-automation", automated, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(web_context);
    gtk::guard_view(view_);
    gtk::recover_web_process(view_, [this](const std::string& what) { stop_after_failure(what); });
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
    // On the work area of the monitor GTK centres it on, the primary one, and no larger.
    const FittedSize fitted = fit_window({config->width, config->height},
                                         {config->min_width, config->min_height}, work_area());
    gtk_window_set_default_size(window, fitted.size.width, fitted.size.height);
    gtk_window_set_decorated(window, config->decorations);
    gtk_window_set_resizable(window, config->resizable);
    if (config->center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    GdkGeometry geometry{};
    geometry.min_width = fitted.minimum.width;
    geometry.min_height = fitted.minimum.height;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    set_icon(context.icon_png);
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkBackend*>(self)->window_ = nullptr;
                         gtk_main_quit();
                     }),
                     this);

    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
    if (!config->decorations && config->resizable)
        gtk::add_edge_zones(window_, GTK_OVERLAY(overlay));
    gtk_container_add(GTK_CONTAINER(window_), overlay);

    webkit_web_view_load_uri(view_, (std::string(page_origin) + "/" + config->url).c_str());
    if (config->visible) {
        gtk_widget_show_all(window_);
        if (config->focus) gtk_window_present(window);
    }
    return Outcome<Done>::ok({});
}

}  // namespace

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<GtkBackend>();
}

}  // namespace velmar::shell
