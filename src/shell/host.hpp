#pragma once
// What the plug-ins need of the window system: one implementation per webview backend.
// Every member except `post` is called on the main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/outcome.hpp"

namespace velmar::shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct SaveDialogOptions {
    std::string title;
    std::string default_path;  // a file name, or a path whose last part is the offered name
    std::vector<FileFilter> filters;
};

struct MessageOptions {
    std::string title;
    std::string message;
    bool ok_cancel = false;  // OK and Cancel buttons instead of OK alone
};

class WindowHost {
  public:
    virtual ~WindowHost() = default;

    // Runs `task` on the main thread, soon; callable from any thread.
    virtual void post(std::function<void()> task) = 0;
    virtual bool on_main_thread() const = 0;
    // Closes the window and ends the event loop with `code`.
    virtual void exit(int code) = 0;

    virtual Outcome<Done> minimize() = 0;
    virtual Outcome<Done> toggle_maximize() = 0;
    virtual Outcome<Done> close() = 0;
    // Starts a move of the window with the pointer press that is under way.
    virtual Outcome<Done> start_dragging() = 0;

    // Answers the chosen path, nothing when the user cancelled, or an error.
    using SaveAnswer = std::function<void(Outcome<std::optional<std::string>>)>;
    virtual void save_dialog(const SaveDialogOptions& options, SaveAnswer answer) = 0;
    // Answers true for OK; a box with OK alone answers when it is closed.
    virtual void message_dialog(const MessageOptions& options,
                                std::function<void(bool)> answer) = 0;

    virtual Outcome<Done> open_url(const std::string& url) = 0;
    virtual Outcome<Done> open_path(const std::string& path) = 0;
    virtual Outcome<Done> reveal_item(const std::string& path) = 0;
    virtual Outcome<Done> write_clipboard_text(const std::string& text) = 0;

    // The main window's native handle, for the system's prompts to belong to; 0 for none.
    virtual std::uintptr_t native_window() const { return 0; }
    // Why an instance of this program with administrator rights could not open its window on
    // this system; nothing when it could, or when this system has no such instance.
    virtual std::optional<std::string> elevated_start_refusal() const { return std::nullopt; }
};

}  // namespace velmar::shell
