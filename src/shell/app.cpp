/*
 * Implements the shared parts of a backend and the assembly of an application. Builder collects
 * plug-ins and a command handler. Its build creates the backend and picks the host the bridge
 * talks to: in automation builds, the test doubles wrapped around the real backend. It then makes
 * the bridge with a new process key and lets the backend build its window around that bridge.
 * App::run hands control to the backend's event loop.
 */
#include "shell/app.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/opener.hpp"
#include "platform/relaunch.hpp"

namespace velmar::shell {

Outcome<Done> Backend::open_url(const std::string& url) {
    if (auto error = platform::open_url_with_default(url)) return Outcome<Done>::fail(*error);
    return Outcome<Done>::ok({});
}

Outcome<Done> Backend::open_path(const std::string& path) {
    if (auto error = platform::open_path_with_default(path)) return Outcome<Done>::fail(*error);
    return Outcome<Done>::ok({});
}

void Backend::stop_after_failure(const std::string& what) {
    const std::string text = "Velmar · 环境检测 已停止：" + what;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    // Where standard error reaches no one, the text in a box as well, as a failed start shows
    // it. The box runs a loop of its own: after the webview's event that told of the failure.
    post([this, text] {
        platform::show_start_failure("Velmar · 环境检测", text);
        // exit ends the process with code 1 from inside the posted task, so the event loop that
        // ran it never returns.
        exit(1);
    });
}

int App::run() {
    return backend_->run();
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Outcome<std::unique_ptr<App>> Builder::build(AppContext context) {
    std::unique_ptr<App> app(new App());
    app->context_ = std::move(context);
    app->backend_ = make_backend();
    // host_ starts as the backend itself; automation builds point it at the doubles instead, and
    // the bridge and host() use whichever is set last.
    app->host_ = app->backend_.get();
#ifdef VELMAR_AUTOMATION
    app->doubles_ = with_test_doubles(*app->backend_);
    app->host_ = app->doubles_.get();
#endif
    std::vector<std::unique_ptr<Plugin>> plugins;
    // The window plug-in goes in first, so its actions are set up before any added one; plugins_
    // is emptied, so the builder keeps none of them.
    plugins.push_back(window_plugin());
    for (auto& p : plugins_) plugins.push_back(std::move(p));
    plugins_.clear();
    // The bridge holds a reference to *host_; App declares bridge_ after backend_ and doubles_, so
    // it is destroyed before both.
    app->bridge_ = std::make_unique<Bridge>(make_process_key(), app->context_.permissions,
                                            std::move(plugins), std::move(handler_), *app->host_);
    if (auto built = app->backend_->build(app->context_, *app->bridge_); !built) {
        return Outcome<std::unique_ptr<App>>::fail(built.error());
    }
    return Outcome<std::unique_ptr<App>>::ok(std::move(app));
}

}  // namespace velmar::shell
