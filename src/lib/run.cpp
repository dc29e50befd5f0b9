#include "lib/run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "commands/handler.hpp"
#include "lib/context.hpp"
#include "platform/library_search.hpp"
#include "platform/relaunch.hpp"
#include "platform/stack_thread.hpp"
#include "scan/active_runs.hpp"
#include "shell/app.hpp"

namespace velmar::lib {
namespace {

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;
// How long the end waits for a scan under way to remove its run folder once its collector has
// been killed; the removal itself takes a moment.
constexpr std::chrono::milliseconds collector_end_limit{3000};

[[noreturn]] void fail_start(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    platform::show_start_failure("Velmar · 环境检测", text);
    std::_Exit(1);
}

// What the commands may ask of the shell; opening goes through the shell's opener, so a build
// with test doubles replaces it there too.
class Port final : public commands::ShellPort {
  public:
    void exit_app(int code) override {
        if (app) app->host().exit(code);
    }
    std::optional<std::string> open_url(std::string_view url) override {
        return cause(app->host().open_url(std::string(url)));
    }
    std::optional<std::string> open_path(std::string_view path) override {
        return cause(app->host().open_path(std::string(path)));
    }
    std::optional<std::string> reveal_path(std::string_view path) override {
        return cause(app->host().reveal_item(std::string(path)));
    }
    void post_with_window(std::function<void(std::uintptr_t)> task) override {
        shell::WindowHost& host = app->host();
        host.post([&host, task = std::move(task)] { task(host.native_window()); });
    }
    std::optional<std::string> elevated_start_refusal() override {
        return app->host().elevated_start_refusal();
    }
    shell::App* app = nullptr;  // set before the event loop runs, when commands can arrive

  private:
    static std::optional<std::string> cause(const Outcome<Done>& done) {
        return done ? std::nullopt : std::optional<std::string>(done.error());
    }
};

}  // namespace

void run() {
    // Before anything could load a library by name.
    platform::restrict_library_search();
    static Port port;
    shell::Builder builder;
    builder.plugin(shell::opener_plugin())
        .plugin(shell::dialog_plugin())
        .plugin(shell::clipboard_manager_plugin())
        .invoke_handler(
            [](std::string_view cmd, const report::JsonValue& args, shell::Responder respond) {
                return commands::invoke_handler(cmd, args, std::move(respond), port);
            });

    std::optional<Outcome<shell::AppContext>> context;
    auto thread = platform::run_on_thread_with_stack(context_stack_bytes,
                                                     [&] { context.emplace(build_app_context()); });
    if (!thread) fail_start("unable to create thread with 8MiB stack: " + thread.error());
    if (!context || !context->has_value()) {
        // The compiled-in context is broken: an internal fault.
        std::fprintf(stderr, "internal fault while building the application context: %s\n",
                     context ? context->error().c_str() : "no result");
        std::abort();
    }

    auto app = builder.build(std::move(*context).value());
    if (!app) fail_start("启动 Velmar · 环境检测 失败: " + app.error());
    port.app = app.value().get();
    const int code = app.value()->run();
    // A scan still under way is not waited for, but nothing of it is left behind: neither its
    // collector nor its run folder with the script. The same when the elevated restart ends
    // this instance.
    scan::end_active_runs(collector_end_limit);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace velmar::lib
