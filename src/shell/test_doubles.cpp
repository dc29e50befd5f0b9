// Only in automation builds: stand-ins for the parts of the window system a WebDriver test
// cannot operate.
#include <fstream>

#include "platform/environment.hpp"
#include "shell/app.hpp"

namespace velmar::shell {
namespace {

// Hands posting, exit, window actions, the message dialog and the clipboard to the real host.
// Instead of the save dialog and the calls that open URLs, paths and folders, it reads or writes
// files that a test sets up through environment variables.
class TestDoubles final : public WindowHost {
  public:
    explicit TestDoubles(WindowHost& real) : real_(real) {}

    void post(std::function<void()> task) override { real_.post(std::move(task)); }
    bool on_main_thread() const override { return real_.on_main_thread(); }
    void exit(int code) override { real_.exit(code); }
    Outcome<Done> minimize() override { return real_.minimize(); }
    Outcome<Done> toggle_maximize() override { return real_.toggle_maximize(); }
    Outcome<Done> close() override { return real_.close(); }
    Outcome<Done> start_dragging() override { return real_.start_dragging(); }
    void message_dialog(const MessageOptions& o, std::function<void(bool)> a) override {
        real_.message_dialog(o, std::move(a));
    }
    Outcome<Done> write_clipboard_text(const std::string& t) override {
        return real_.write_clipboard_text(t);
    }

    // Answers at once without a dialog. An unset or empty VELMAR_TEST_SAVE_PATH yields no path,
    // which callers see as a cancelled choice.
    void save_dialog(const SaveDialogOptions&, SaveAnswer answer) override {
        auto path = platform::get_env("VELMAR_TEST_SAVE_PATH");
        if (path && path->empty()) path.reset();
        answer(Outcome<std::optional<std::string>>::ok(path));
    }
    Outcome<Done> open_url(const std::string& url) override { return record(url); }
    Outcome<Done> open_path(const std::string& path) override { return record(path); }
    Outcome<Done> reveal_item(const std::string& path) override { return record(path); }

  private:
    // Appends each URL or path as one line to the file named by VELMAR_TEST_OPENED, or writes
    // nothing if that variable is unset; it reports success in both cases.
    static Outcome<Done> record(const std::string& line) {
        if (auto file = platform::get_env("VELMAR_TEST_OPENED")) {
            std::ofstream(*file, std::ios::app) << line << '\n';
        }
        return Outcome<Done>::ok({});
    }
    // Not owned: the real host must outlive this wrapper.
    WindowHost& real_;
};

}  // namespace

std::unique_ptr<WindowHost> with_test_doubles(WindowHost& real) {
    return std::make_unique<TestDoubles>(real);
}

}  // namespace velmar::shell
