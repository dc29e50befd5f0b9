#pragma once
// The webview inside window main: serves the page files on our origin, keeps every document on
// it, hands the top document's messages to the bridge and posts each answer back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/bridge.hpp"
#include "shell/context.hpp"
#include "shell/page_recovery.hpp"
#include "shell/webview2/com.hpp"
#include "shell/webview2/view_rules.hpp"
#include "shell/webview2/window.hpp"

namespace velmar::shell::webview2 {

class Webview {
  public:
    using Ready = std::function<void(Outcome<Done>)>;
    // Creates the webview in `window` from `environment`; `ready` runs once, on the window's
    // thread, when the start page is on its way or the webview could not be made. After close(),
    // makes a new one the same way; the calls of the page before are answered no more.
    void start(ICoreWebView2Environment* environment, FramelessWindow& window,
               const AppContext& context, Bridge& bridge, Ready ready);
    // The page asked to close its window (window.close()).
    std::function<void()> on_close_requested;
    // The webview is lost for good (its browser process ended, or the page's renderer ended
    // again within a minute): what happened. Called inside the runtime's event.
    std::function<void(const std::string&)> on_lost;

    // The runtime's answer when it could not make the webview at all (no controller), after
    // `ready` has been told.
    std::optional<HRESULT> creation_failure() const { return creation_failure_; }

    void fit(const RECT& bounds);
    // Hidden while the window is minimised: the page's document.hidden follows.
    void set_visible(bool visible);
    void window_moved();
    void focus();
    void close();

  private:
    Outcome<Done> configure(FramelessWindow& window, const AppContext& context, Bridge& bridge,
                            Ready ready);
    void apply_settings();
    bool filter_context_menu();
    void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
    void serve(ICoreWebView2WebResourceRequestedEventArgs* args, const AppContext& context);

    FramelessWindow* window_ = nullptr;
#ifdef NDEBUG
    const ViewSettings settings_ = view_settings(true);
#else
    const ViewSettings settings_ = view_settings(false);
#endif
    PageRecovery recovery_;
    std::optional<HRESULT> creation_failure_;
    // Counts the documents the webview has loaded; an answer goes only to the one that asked.
    std::shared_ptr<std::uint64_t> document_ = std::make_shared<std::uint64_t>(0);
    Com<ICoreWebView2Environment> environment_;
    Com<ICoreWebView2Controller> controller_;
    Com<ICoreWebView2> view_;
};

}  // namespace velmar::shell::webview2
