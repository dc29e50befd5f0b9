#include "shell/webview2/window.hpp"

#include <dwmapi.h>
#include <shellapi.h>
#include <windowsx.h>

#include "platform/system_error.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/wide.hpp"
#include "platform/window_icon.hpp"
#include "shell/webview2/view_rules.hpp"

namespace velmar::shell::webview2 {
namespace {

constexpr wchar_t class_name[] = L"VelmarWindow";
constexpr wchar_t edges_class_name[] = L"VelmarWindowEdges";
constexpr UINT run_tasks_message = WM_APP + 1;

// Calls of Windows 10 1607 and later, looked up so that an older system still starts.
template <class F>
F user32_call(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

unsigned dpi_of_window(HWND hwnd) {
    static const auto get = user32_call<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (get && hwnd) return get(hwnd);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

int frame_metric(int index, unsigned dpi) {
    static const auto get = user32_call<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return get ? get(index, dpi) : GetSystemMetrics(index);
}

Rect to_rect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

MONITORINFO monitor_of(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    return info;
}

// The edge of `monitor` where a taskbar (or another application bar) hides itself, if any.
std::optional<ScreenEdge> hidden_taskbar_edge(const RECT& monitor) {
#ifndef ABM_GETAUTOHIDEBAREX
    constexpr UINT ABM_GETAUTOHIDEBAREX = 0x0000000b;
#endif
    const std::pair<UINT, ScreenEdge> edges[] = {{ABE_BOTTOM, ScreenEdge::bottom},
                                                 {ABE_LEFT, ScreenEdge::left},
                                                 {ABE_TOP, ScreenEdge::top},
                                                 {ABE_RIGHT, ScreenEdge::right}};
    for (const auto& [edge, ours] : edges) {
        APPBARDATA bar{};
        bar.cbSize = sizeof bar;
        bar.uEdge = edge;
        bar.rc = monitor;
        if (SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar)) return ours;
    }
    return std::nullopt;
}

LRESULT hit_code(Hit hit) {
    switch (hit) {
        case Hit::left:
            return HTLEFT;
        case Hit::right:
            return HTRIGHT;
        case Hit::top:
            return HTTOP;
        case Hit::bottom:
            return HTBOTTOM;
        case Hit::top_left:
            return HTTOPLEFT;
        case Hit::top_right:
            return HTTOPRIGHT;
        case Hit::bottom_left:
            return HTBOTTOMLEFT;
        case Hit::bottom_right:
            return HTBOTTOMRIGHT;
        case Hit::client:
            break;
    }
    return HTCLIENT;
}

// The pointer over an edge shows which way it sizes the window.
LPCWSTR cursor_for(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM:
            return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            return IDC_SIZENESW;
        default:
            return IDC_ARROW;
    }
}

bool register_class(const WNDCLASSEXW& wc) {
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void set_icons(HWND hwnd) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    const int big = GetSystemMetrics(SM_CXICON), small = GetSystemMetrics(SM_CXSMICON);
    // A system that reports no icon size gets the 32-pixel one.
    const int big_size = big > 0 ? big : 32, small_size = small > 0 ? small : 16;
    auto load = [&](int size) {
        return static_cast<HICON>(LoadImageW(self, MAKEINTRESOURCEW(platform::kAppIconId),
                                             IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    };
    // Without the icon the window simply has none of its own.
    if (HICON icon = load(big_size))
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    if (HICON icon = load(small_size))
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

}  // namespace

void FramelessWindow::use_per_monitor_dpi() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    if (const auto set = user32_call<SetContext>("SetProcessDpiAwarenessContext")) {
        set(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // per monitor, version 2
    }
}

FramelessWindow::~FramelessWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
}

Outcome<Done> FramelessWindow::create(const WindowConfig& config) {
    HINSTANCE self = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &FramelessWindow::procedure;
    wc.hInstance = self;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Shown until the webview is there; the page itself is always light.
    wc.hbrBackground =
        CreateSolidBrush(RGB(page_background.red, page_background.green, page_background.blue));
    wc.lpszClassName = class_name;
    if (!register_class(wc)) {
        return Outcome<Done>::fail("无法注册窗口类：" + platform::last_system_error_text());
    }
    min_size_ = {config.min_width, config.min_height};

    // Centred on the primary monitor's work area, at that monitor's DPI, and no larger.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    const Rect at =
        centred(to_rect(info.rcWork), {config.width, config.height}, dpi_of_window(nullptr));

    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!config.resizable) style &= ~WS_THICKFRAME;
    if (!config.maximizable) style &= ~WS_MAXIMIZEBOX;
    if (!config.minimizable) style &= ~WS_MINIMIZEBOX;
    const auto title = platform::win32::to_wide(config.title).value_or(L"");
    hwnd_ = CreateWindowExW(0, class_name, title.c_str(), style, at.left, at.top, at.width(),
                            at.height(), nullptr, nullptr, self, this);
    if (!hwnd_) {
        return Outcome<Done>::fail("无法创建窗口：" + platform::last_system_error_text());
    }
    // Created on the primary monitor's DPI guess; the window's own DPI decides from now on.
    const unsigned dpi = dpi_of_window(hwnd_);
    const Rect sized = centred(to_rect(info.rcWork), {config.width, config.height}, dpi);
    SetWindowPos(hwnd_, nullptr, sized.left, sized.top, sized.width(), sized.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // A sliver of frame kept in the client area keeps the system's shadow on a frameless window.
    // dwmapi is no known DLL: taken from System32, and without it the window has no shadow.
    static const auto extend_frame =
        platform::win32::system_call<decltype(&DwmExtendFrameIntoClientArea)>(
            L"dwmapi.dll", "DwmExtendFrameIntoClientArea");
    const MARGINS shadow{0, 0, 0, 1};
    if (extend_frame) extend_frame(hwnd_, &shadow);
    set_icons(hwnd_);
    if (config.resizable) {
        if (auto edges = create_edges(); !edges) return edges;
    }
    return Outcome<Done>::ok({});
}

// The webview's own window takes every pointer event over it, also along the border, so the
// frameless window's hit test never sees them there. A child window of ours over the webview,
// shaped to the border band, takes them instead: layered without a redirection surface, it is an
// input-only window that draws nothing, and the page shows through it.
Outcome<Done> FramelessWindow::create_edges() {
    HINSTANCE self = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &FramelessWindow::edge_procedure;
    wc.hInstance = self;
    wc.lpszClassName = edges_class_name;
    if (!register_class(wc)) {
        return Outcome<Done>::fail("无法注册窗口边框的窗口类：" +
                                   platform::last_system_error_text());
    }
    edges_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_NOREDIRECTIONBITMAP, edges_class_name, L"",
                             WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd_, nullptr, self, this);
    if (!edges_) {
        return Outcome<Done>::fail("无法创建窗口边框：" + platform::last_system_error_text());
    }
    layout();
    return Outcome<Done>::ok({});
}

void FramelessWindow::layout() {
    if (edges_) {
        RECT client{};
        GetClientRect(hwnd_, &client);
        const Band band = resize_band({client.right, client.bottom}, dpi(), maximized());
        if (band.outer.width() <= 0) {
            ShowWindow(edges_, SW_HIDE);
        } else {
            HRGN shape =
                CreateRectRgn(band.outer.left, band.outer.top, band.outer.right, band.outer.bottom);
            HRGN inside =
                CreateRectRgn(band.inner.left, band.inner.top, band.inner.right, band.inner.bottom);
            CombineRgn(shape, shape, inside, RGN_DIFF);
            DeleteObject(inside);
            SetWindowRgn(edges_, shape, FALSE);  // the system owns the region from here
            // A layered window takes no input until it has its attributes; opaque, it still
            // draws nothing, having no surface of its own.
            SetLayeredWindowAttributes(edges_, 0, 255, LWA_ALPHA);
            SetWindowPos(edges_, HWND_TOP, 0, 0, band.outer.width(), band.outer.height(),
                         SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
    }
    if (on_resized) on_resized();
}

void FramelessWindow::raise_edges() {
    if (edges_) {
        SetWindowPos(edges_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void FramelessWindow::show(bool focus) {
    ShowWindow(hwnd_, focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
    if (focus) SetForegroundWindow(hwnd_);
    UpdateWindow(hwnd_);
}

unsigned FramelessWindow::dpi() const {
    return dpi_of_window(hwnd_);
}

RECT FramelessWindow::webview_rect() const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client;
}

void FramelessWindow::post(std::function<void()> task) {
    std::lock_guard lock(tasks_lock_);
    if (gone_) return;
    tasks_.push_back(std::move(task));
    PostMessageW(hwnd_, run_tasks_message, 0, 0);
}

void FramelessWindow::run_posted() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(tasks_lock_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

LRESULT CALLBACK FramelessWindow::procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<FramelessWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<FramelessWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, w, l);
    return self->handle_message(message, w, l);
}

LRESULT CALLBACK FramelessWindow::edge_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(
            hwnd, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
    }
    auto* self = reinterpret_cast<FramelessWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !self->hwnd_) return DefWindowProcW(hwnd, message, w, l);
    return self->handle_edge_message(hwnd, message, w, l);
}

LRESULT FramelessWindow::handle_edge_message(HWND edges, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_NCHITTEST: {
            RECT window{};
            GetWindowRect(hwnd_, &window);
            const Hit hit =
                hit_test(to_rect(window), GET_X_LPARAM(l), GET_Y_LPARAM(l), dpi(), maximized());
            return hit == Hit::client ? HTTRANSPARENT : hit_code(hit);
        }
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, cursor_for(LOWORD(l))));
            return TRUE;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // The window's own handling of its frame: a press sizes it, a double click on the
            // top or bottom edge stretches it to the height of the screen.
            return SendMessageW(hwnd_, message, w, l);
        case WM_PAINT:
            ValidateRect(edges, nullptr);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            break;
    }
    return DefWindowProcW(edges, message, w, l);
}

LRESULT FramelessWindow::handle_message(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_NCCALCSIZE:
            if (w == TRUE) {
                // The whole window is client area. A maximised window reaches past the monitor
                // by its frame: keep the client on the work area.
                if (maximized()) {
                    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
                    const unsigned d = dpi();
                    const int fx = frame_metric(SM_CXFRAME, d) + frame_metric(SM_CXPADDEDBORDER, d);
                    const int fy = frame_metric(SM_CYFRAME, d) + frame_metric(SM_CXPADDEDBORDER, d);
                    RECT& r = params->rgrc[0];
                    const RECT monitor = monitor_of(hwnd_).rcMonitor;
                    const Rect client =
                        maximised_client({r.left + fx, r.top + fy, r.right - fx, r.bottom - fy},
                                         to_rect(monitor), hidden_taskbar_edge(monitor));
                    r = RECT{client.left, client.top, client.right, client.bottom};
                }
                return 0;
            }
            break;
        case WM_NCHITTEST: {
            RECT window{};
            GetWindowRect(hwnd_, &window);
            if (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_THICKFRAME) {
                return hit_code(hit_test(to_rect(window), GET_X_LPARAM(l), GET_Y_LPARAM(l), dpi(),
                                         maximized()));
            }
            return HTCLIENT;
        }
        case WM_NCACTIVATE:
            // No caption is drawn: let the system not paint one over the client.
            return DefWindowProcW(hwnd_, message, w, -1);
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            const Size min =
                landing_ ? min_track_size(min_size_, landing_->dpi, landing_->work_area)
                         : min_track_size(min_size_, dpi(), to_rect(monitor_of(hwnd_).rcWork));
            info->ptMinTrackSize = POINT{min.width, min.height};
            return 0;
        }
        case WM_DPICHANGED: {
            // Fitted to the work area of the monitor it lands on, as at opening. While it is
            // moved there it is still on the one it came from: the least size follows the new
            // monitor's DPI and work area, or it would push the window past the new work area.
            const auto* suggested = reinterpret_cast<const RECT*>(l);
            MONITORINFO landing{};
            landing.cbSize = sizeof landing;
            GetMonitorInfoW(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST), &landing);
            const unsigned new_dpi = LOWORD(w) ? LOWORD(w) : dpi();
            landing_ = Landing{new_dpi, to_rect(landing.rcWork)};
            const Rect at = fitted_after_dpi_change(to_rect(*suggested), landing_->work_area);
            SetWindowPos(hwnd_, nullptr, at.left, at.top, at.width(), at.height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            landing_.reset();
            layout();
            return 0;
        }
        case WM_SIZE: {
            // The webview is a child window: it hears nothing of minimising unless told.
            if (const auto visible = page_visible_after(static_cast<unsigned>(w))) {
                if (on_page_visible) on_page_visible(*visible);
            }
            if (w != SIZE_MINIMIZED) layout();
            return 0;
        }
        case WM_MOVE:
            if (on_moved) on_moved();
            return 0;
        case WM_SETFOCUS:
            if (on_focused) on_focused();
            return 0;
        case run_tasks_message:
            run_posted();
            return 0;
        case WM_DESTROY: {
            std::deque<std::function<void()>> dropped;
            {
                std::lock_guard lock(tasks_lock_);
                gone_ = true;
                dropped.swap(tasks_);
            }
            // Outside the lock: a dropped call's answer posts again, and is dropped then.
            dropped.clear();
            if (on_destroyed) on_destroyed();
            SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            edges_ = nullptr;  // destroyed with its parent
            PostQuitMessage(exit_code);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd_, message, w, l);
}

}  // namespace velmar::shell::webview2
