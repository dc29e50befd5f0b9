#pragma once
// Window main on Win32: frameless with the system's shadow, resizable by its edges and corners,
// its minimum size at the DPI of the monitor it is on, centred when created, maximised onto the
// work area (never over the taskbar). The webview fills its client area; the edges are a child
// window of its own over the webview's border, which draws nothing and hands a press on it to
// the window's own sizing. Runs tasks handed to it from any thread on its own thread.
#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "shell/config.hpp"
#include "shell/webview2/window_rules.hpp"
#include "util/outcome.hpp"

namespace velmar::shell::webview2 {

class FramelessWindow {
  public:
    FramelessWindow() = default;
    FramelessWindow(const FramelessWindow&) = delete;
    FramelessWindow& operator=(const FramelessWindow&) = delete;
    ~FramelessWindow();

    // Sizes follow each monitor's DPI; the system scales nothing for us. The manifest asks for
    // it already; this covers a system that did not take it from there. Before any window or
    // webview environment exists: the webview's own processes take the setting from then.
    static void use_per_monitor_dpi();

    // Creates the window hidden; `show` makes it visible once the webview is there.
    Outcome<Done> create(const WindowConfig& config);
    void show(bool focus);
    HWND handle() const { return hwnd_; }
    unsigned dpi() const;
    bool maximized() const { return hwnd_ && IsZoomed(hwnd_); }
    // Where the webview goes: the whole client area as it is now.
    RECT webview_rect() const;
    // Puts the edges back over the webview, whose window is created after them.
    void raise_edges();

    // Called on the window's thread when the webview has to follow: after a size or DPI change,
    // and after a move (the webview's popups are placed from the window's position).
    std::function<void()> on_resized;
    std::function<void()> on_moved;
    // Called with false when the window is minimised and with true when it is shown again: a
    // hidden page throttles its timers and the monitor tab stops sampling.
    std::function<void(bool)> on_page_visible;
    // Called when the window gets the keyboard focus, which belongs to the page inside.
    std::function<void()> on_focused;
    // Called once when the window is gone; then the loop ends with `exit_code`.
    std::function<void()> on_destroyed;
    int exit_code = 0;

    // Runs `task` on the window's thread, soon; from any thread. Dropped once the window is gone.
    void post(std::function<void()> task);

  private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK edge_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l);
    LRESULT handle_message(UINT message, WPARAM w, LPARAM l);
    LRESULT handle_edge_message(HWND edges, UINT message, WPARAM w, LPARAM l);
    Outcome<Done> create_edges();
    // After a size or DPI change: the edges' band, then the webview.
    void layout();
    void run_posted();

    HWND hwnd_ = nullptr;
    HWND edges_ = nullptr;  // none when the window is not resizable
    Size min_size_;
    // The monitor a change of DPI moves the window onto, while it is moved there.
    struct Landing {
        unsigned dpi;
        Rect work_area;
    };
    std::optional<Landing> landing_;
    std::mutex tasks_lock_;
    std::deque<std::function<void()>> tasks_;
    bool gone_ = false;  // under tasks_lock_
};

}  // namespace velmar::shell::webview2
