#pragma once
// Assembling the application: plug-ins, the command handler and the context go in; out comes
// an application with its event loop, window main and webview, or the reason it could not be.
#include <memory>
#include <vector>

#include "shell/bridge.hpp"
#include "shell/context.hpp"
#include "shell/host.hpp"
#include "shell/plugin.hpp"

namespace velmar::shell {

// One webview backend (GTK + WebKitGTK here; a WebView2 one would implement the same).
class Backend : public WindowHost {
  public:
    // Creates the event loop and window main with its webview, which injects the bridge's page
    // scripts, sends the page's messages to `bridge` and loads the start page from the context's
    // page files.
    virtual Outcome<Done> build(const AppContext& context, Bridge& bridge) = 0;
    // Runs the event loop on the calling thread until the application exits; the exit code.
    virtual int run() = 0;
    // Both backends hand addresses and folders to the system's default handler.
    Outcome<Done> open_url(const std::string& url) override;
    Outcome<Done> open_path(const std::string& path) override;

  protected:
    // Ends the program after a failure of the webview it cannot recover from: "Velmar · 环境检测
    // 已停止：" and `what` on standard error, and in a message box where that reaches no one (as
    // a failed start), then exit code 1. From inside an event of the webview too.
    void stop_after_failure(const std::string& what);
};

// The backend this build carries.
std::unique_ptr<Backend> make_backend();

class App {
  public:
    WindowHost& host() { return *host_; }
    // Runs the event loop until the application exits; the exit code. The caller ends the
    // process without running any more application code.
    int run();

  private:
    friend class Builder;
    App() = default;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<WindowHost> doubles_;  // test doubles in automation builds
    WindowHost* host_ = nullptr;
    std::unique_ptr<Bridge> bridge_;
    AppContext context_;
};

class Builder {
  public:
    // Plug-ins are set up in the order added, after the window's own actions.
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& invoke_handler(CommandHandler handler);
    Outcome<std::unique_ptr<App>> build(AppContext context);

  private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
};

#ifdef VELMAR_AUTOMATION
// Replaces the save dialog and the opener, which WebDriver cannot drive: the dialog answers the
// path in VELMAR_TEST_SAVE_PATH (cancel when unset or empty); opened addresses and paths are
// appended as lines to the file VELMAR_TEST_OPENED when it is set.
std::unique_ptr<WindowHost> with_test_doubles(WindowHost& real);
#endif

}  // namespace velmar::shell
