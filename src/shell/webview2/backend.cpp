// The WebView2 backend: window main (window.cpp) holding the webview (webview.cpp) from the
// runtime installed on this Windows (runtime.cpp), and the window services the plug-ins use.
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/relaunch.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/shell_open.hpp"
#include "platform/win32/wide.hpp"
#include "shell/app.hpp"
#include "shell/page_recovery.hpp"
#include "shell/webview2/runtime.hpp"
#include "shell/webview2/webview.hpp"
#include "shell/webview2/window.hpp"

namespace velmar::shell {
namespace {

using platform::win32::to_utf8;
using webview2::checked;
using webview2::Com;
using webview2::wide;

// The webview's own data (its cache and settings) in the user's local application data folder
// under the application's identifier: a portable program may sit in a folder it cannot write.
// An instance an elevated restart started takes the folder of the instance that started it.
Outcome<std::wstring> user_data_folder(const std::string& identifier) {
    if (const auto& handed = platform::received_hand_over().data_folder)
        return Outcome<std::wstring>::ok(wide(*handed));
    PWSTR local = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local);
    if (FAILED(hr)) {
        CoTaskMemFree(local);
        return Outcome<std::wstring>::fail("无法确定本地应用数据文件夹：" +
                                           platform::system_error_text(static_cast<int>(hr)));
    }
    std::wstring folder = std::wstring(local) + L"\\" + wide(identifier);
    CoTaskMemFree(local);
    return Outcome<std::wstring>::ok(std::move(folder));
}

// Runs this thread's message loop until `answered` holds: the runtime's callbacks come through
// it. A quit asked for meanwhile (the window was closed) is left for the program's own loop.
void pump_until(const std::function<bool()>& answered) {
    MSG msg;
    while (!answered()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        if (got <= 0) return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class WebView2Backend final : public Backend {
  public:
    Outcome<Done> build(const AppContext& context, Bridge& bridge) override;
    int run() override {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return window_.exit_code;
    }

    void post(std::function<void()> task) override { window_.post(std::move(task)); }
    bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

    // Deferred to the loop, so that the answer of the call asking for it reaches the page first.
    void exit(int code) override {
        post([this, code] {
            window_.exit_code = code;
            DestroyWindow(window_.handle());
        });
    }

    Outcome<Done> minimize() override {
        ShowWindow(window_.handle(), SW_MINIMIZE);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> toggle_maximize() override {
        ShowWindow(window_.handle(), window_.maximized() ? SW_RESTORE : SW_MAXIMIZE);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> close() override {
        PostMessageW(window_.handle(), WM_CLOSE, 0, 0);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> start_dragging() override {
        // The press the page saw; once it is released there is nothing to move with.
        const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
        if (!(GetAsyncKeyState(button) & 0x8000)) return Outcome<Done>::ok({});
        // The webview holds the pointer; the system's move loop takes it over as if the press
        // had been on a caption. Posted: the loop must not run inside the webview's event.
        ReleaseCapture();
        POINT at{};
        GetCursorPos(&at);
        PostMessageW(window_.handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
        return Outcome<Done>::ok({});
    }

    void save_dialog(const SaveDialogOptions& options, SaveAnswer answer) override {
        // Modal dialogs run their own message loop: never inside the webview's event.
        post([this, options, answer = std::move(answer)] { answer(run_save_dialog(options)); });
    }
    void message_dialog(const MessageOptions& options, std::function<void(bool)> answer) override {
        post([this, options, answer = std::move(answer)] {
            const std::wstring text = wide(options.message);
            const std::wstring title = wide(options.title.empty() ? title_ : options.title);
            const UINT kind =
                options.ok_cancel ? MB_OKCANCEL | MB_ICONQUESTION : MB_OK | MB_ICONINFORMATION;
            answer(MessageBoxW(window_.handle(), text.c_str(), title.c_str(), kind) == IDOK);
        });
    }

    Outcome<Done> reveal_item(const std::string& path) override {
        if (auto error = platform::win32::reveal_in_folder(path))
            return Outcome<Done>::fail(*error);
        return Outcome<Done>::ok({});
    }
    Outcome<Done> write_clipboard_text(const std::string& text) override;

    std::uintptr_t native_window() const override {
        return reinterpret_cast<std::uintptr_t>(window_.handle());
    }
    std::optional<std::string> elevated_start_refusal() const override {
        return webview2::Runtime::refusal_when_elevated();
    }

  private:
    Outcome<std::optional<std::string>> run_save_dialog(const SaveDialogOptions& options);
    Outcome<Done> make_window();
    Outcome<Done> start_webview(ICoreWebView2Environment* from);
    Outcome<Done> open_webview();
    void webview_lost(const std::string& what);

    // First, so that it ends last: COM outlives everything the window holds of it.
    std::optional<webview2::ComScope> com_;
    std::thread::id main_thread_;
    std::string title_;
    const WindowConfig* config_ = nullptr;
    const AppContext* context_ = nullptr;
    Bridge* bridge_ = nullptr;
    std::wstring data_folder_;
    webview2::FramelessWindow window_;
    webview2::Webview webview_;
    std::optional<webview2::Runtime> runtime_;
    PageRecovery webview_recovery_;
};

Outcome<Done> WebView2Backend::build(const AppContext& context, Bridge& bridge) {
    main_thread_ = std::this_thread::get_id();
    config_ = context.config.window("main");
    if (!config_) return Outcome<Done>::fail("未配置窗口 main");
    title_ = config_->title;
    context_ = &context;
    bridge_ = &bridge;
    // WebView2 wants a single-threaded apartment on the thread that owns its window.
    com_.emplace();
    if (FAILED(com_->result())) return checked(com_->result(), "无法在主线程上启动 COM");
    webview2::FramelessWindow::use_per_monitor_dpi();

    auto runtime = webview2::Runtime::find();
    if (!runtime) return Outcome<Done>::fail(runtime.error());
    runtime_.emplace(std::move(runtime).value());
    auto folder = user_data_folder(context.config.identifier);
    if (!folder) return Outcome<Done>::fail(folder.error());
    // The runtime reads the page's cream from here before its first paint; the controller's own
    // setting (webview.cpp) can still leave a white frame before it applies, as the SDK notes.
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR",
                            wide(webview2::opaque_hex(webview2::page_background)).c_str());
    data_folder_ = runtime_->data_folder(folder.value());
    platform::hand_over_data_folder(to_utf8(data_folder_));
    if (auto opened = open_webview(); !opened) return opened;
    window_.raise_edges();
    if (config_->visible) {
        window_.show(config_->focus);
        if (config_->focus) webview_.focus();
    }
    return Outcome<Done>::ok({});
}

Outcome<Done> WebView2Backend::make_window() {
    if (auto created = window_.create(*config_); !created) return created;
    window_.on_resized = [this] { webview_.fit(window_.webview_rect()); };
    window_.on_moved = [this] { webview_.window_moved(); };
    window_.on_focused = [this] { webview_.focus(); };
    window_.on_page_visible = [this](bool visible) { webview_.set_visible(visible); };
    window_.on_destroyed = [this] { webview_.close(); };
    webview_.on_close_requested = [this] { exit(0); };
    webview_.on_lost = [this](const std::string& what) { webview_lost(what); };
    return Outcome<Done>::ok({});
}

Outcome<Done> WebView2Backend::start_webview(ICoreWebView2Environment* from) {
    auto result = std::make_shared<std::optional<Outcome<Done>>>();
    webview_.start(from, window_, *context_, *bridge_, [result](Outcome<Done> ready) {
        if (!*result) *result = std::move(ready);
    });
    pump_until([&] { return result->has_value(); });
    if (!*result) return Outcome<Done>::fail("窗口在网页视图就绪之前已关闭");
    return std::move(*result).value();
}

// Each try makes a new environment, and the webview from it in the window, which is made once
// the runtime has made the first environment. The SDK asks for one more try from a new
// environment; an instance the elevated restart started keeps trying while the browser process
// of the instance before it still holds the data folder.
Outcome<Done> WebView2Backend::open_webview() {
    // Only the first opening makes the window; a later one (after a lost webview) whose window
    // was closed meanwhile ends, and does not keep a shown window waiting.
    const bool first = !window_.handle();
    Outcome<Done> opened = Outcome<Done>::ok({});
    auto attempt = [&]() -> std::optional<long> {
        Com<ICoreWebView2Environment> environment;
        const HRESULT made = runtime_->create_environment(data_folder_, pump_until, environment);
        if (FAILED(made)) {
            opened = checked(made, "无法创建 WebView2 环境");
            return made;
        }
        if (!window_.handle()) {
            opened = first ? make_window() : Outcome<Done>::fail("窗口已关闭");
            if (!opened) return std::nullopt;
        }
        opened = start_webview(environment.get());
        if (opened) return std::nullopt;
        return webview_.creation_failure();
    };
    const webview2::TryClock clock{std::chrono::steady_clock::now, [](std::chrono::milliseconds d) {
                                       Sleep(static_cast<DWORD>(d.count()));
                                   }};
    webview2::create_with_retries(attempt, first && platform::received_hand_over().restarted,
                                  clock);
    return opened;
}

// The webview is gone with its browser process, or with a page whose renderer keeps failing:
// the SDK's way back is a new one from a new environment, and the page loads anew (and scans
// again). Once: lost again within a minute, or not to be made again, the program ends with the
// cause. Not inside the runtime's event that told of the loss.
void WebView2Backend::webview_lost(const std::string& what) {
    if (webview_recovery_.after_end(PageRecovery::Clock::now()) == PageRecovery::Step::give_up)
        return stop_after_failure(what);
    post([this, what] {
        webview_.close();
        const auto reopened = open_webview();
        if (!window_.handle()) return;  // closed meanwhile: the program ends as asked
        if (!reopened) return stop_after_failure(what + "，且无法重新打开：" + reopened.error());
        window_.raise_edges();
        if (GetForegroundWindow() == window_.handle()) webview_.focus();
    });
}

Outcome<std::optional<std::string>> WebView2Backend::run_save_dialog(
    const SaveDialogOptions& options) {
    using Chosen = Outcome<std::optional<std::string>>;
    Com<IFileSaveDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFileSaveDialog, reinterpret_cast<void**>(dialog.put()));
    if (FAILED(hr)) return Chosen::fail(checked(hr, "无法打开保存对话框").error());

    // The page's filters, each as "name" with "*.a;*.b"; the texts must live until Show returns.
    std::vector<std::wstring> names, patterns;
    for (const FileFilter& f : options.filters) {
        std::wstring pattern;
        for (const auto& ext : f.extensions)
            pattern += (pattern.empty() ? L"*." : L";*.") + wide(ext);
        names.push_back(wide(f.name));
        patterns.push_back(pattern.empty() ? L"*.*" : pattern);
    }
    std::vector<COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i < names.size(); ++i)
        specs.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!specs.empty()) dialog->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
    if (!options.filters.empty() && !options.filters.front().extensions.empty()) {
        dialog->SetDefaultExtension(wide(options.filters.front().extensions.front()).c_str());
    }
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    dialog->SetOptions(flags | FOS_OVERWRITEPROMPT | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    if (!options.title.empty()) dialog->SetTitle(wide(options.title).c_str());
    if (!options.default_path.empty()) {
        const std::wstring path = wide(options.default_path);
        const auto cut = path.find_last_of(L"\\/");
        dialog->SetFileName((cut == std::wstring::npos ? path : path.substr(cut + 1)).c_str());
        if (cut != std::wstring::npos) {
            Com<IShellItem> folder;
            if (SUCCEEDED(SHCreateItemFromParsingName(path.substr(0, cut).c_str(), nullptr,
                                                      IID_IShellItem,
                                                      reinterpret_cast<void**>(folder.put())))) {
                dialog->SetFolder(folder.get());
            }
        }
    }
    hr = dialog->Show(window_.handle());
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return Chosen::ok(std::nullopt);
    if (FAILED(hr)) return Chosen::fail(checked(hr, "保存对话框出错").error());
    Com<IShellItem> item;
    PWSTR chosen = nullptr;
    hr = dialog->GetResult(item.put());
    if (SUCCEEDED(hr)) hr = item->GetDisplayName(SIGDN_FILESYSPATH, &chosen);
    if (FAILED(hr)) return Chosen::fail(checked(hr, "无法读取所选路径").error());
    std::string path = to_utf8(chosen);
    CoTaskMemFree(chosen);
    return Chosen::ok(std::move(path));
}

Outcome<Done> WebView2Backend::write_clipboard_text(const std::string& text) {
    const std::wstring w = wide(text);
    if (!OpenClipboard(window_.handle())) {
        return Outcome<Done>::fail("无法打开剪贴板：" + platform::last_system_error_text());
    }
    EmptyClipboard();
    const std::size_t bytes = (w.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory) {
        if (void* p = GlobalLock(memory)) {
            std::memcpy(p, w.c_str(), bytes);
            GlobalUnlock(memory);
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!placed) GlobalFree(memory);
    }
    const std::string error = placed ? "" : platform::last_system_error_text();
    CloseClipboard();
    if (!placed) return Outcome<Done>::fail("剪贴板无法写入文本：" + error);
    return Outcome<Done>::ok({});
}

}  // namespace

std::unique_ptr<Backend> make_backend() {
    return std::make_unique<WebView2Backend>();
}

}  // namespace velmar::shell
