// A stand-in for the WebView2 runtime that does make a webview: an environment, a controller with
// a child window where the page would be, the webview and its settings. It writes down what the
// program asks of them, a line each, to the file named by VELMAR_TEST_WEBVIEW_LOG, and once the
// start page is opened plays what VELMAR_TEST_WEBVIEW_PLAY names:
//   page-crash        the page's render process crashes once
//   page-crash-twice  it crashes, and again right after the program reloads the page (in the
//                     first environment only)
//   browser-exit      the browser process ends (in the first environment only)
//   browser-exit-always     it ends in every environment
//   browser-exit-for-good   it ends, and no environment can be made after it
//   gpu-exit          the GPU process ends
//   dpi-change        the window hears of a change to 144 dpi with the system's suggested
//                     rectangle for it, 1770 x 1200 at the window's place
//   opener            the page calls open_url, open_path and the opener plug-in's open_url and
//                     reveal_item_in_dir
//   scan              the page calls scan_all
//   scan-relaunch     it calls scan_all, and relaunch_elevated once the file VELMAR_TEST_WAIT_FOR
//                     is there, in the first instance that writes to the log only
//   answers           the page calls for a message box, a new document loads (as on a reload),
//                     and the new page calls app_info; it notes when it sees the box, and once
//                     the box is gone (the test closes it), the new page calls app_info again.
//                     The box's answer is for no one.
//   relaunch          the page calls relaunch_elevated, in the first instance that writes to the
//                     log only (the one it starts plays nothing)
//   controller-fails-once     the first webview cannot be made; the next can
//   controller-invalid-state  no webview can be made: a browser process runs with other options
//   planted           the page calls write_text_file, open_url and open_path as another program
//                     of the user could, then the save dialog, and writes to the path it answers.
// Each call of the page is noted when the program's event handler has returned ("delivered"), as
// is each failure of a process ("handled").
// While the process VELMAR_TEST_PREVIOUS_BROWSER names (an id) runs, no environment can be made:
// a browser process runs for the data folder with other options.
// Every run first asks for a context menu on a plain target and on a text field, then notes that
// it has started.
//
// Built on the SDK's C interface: each object is a table of functions, where every entry the
// program does not use answers E_NOTIMPL.
#define CINTERFACE
#define DECLSPEC_XFGVIRT(base, member)
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "WebView2.h"
#include "stand_in_texts.hpp"

namespace {

void note(const std::string& line) {
    std::ofstream log(std::filesystem::path(env(L"VELMAR_TEST_WEBVIEW_LOG")),
                      std::ios::binary | std::ios::app);
    log << line << "\n";
}

// Runs `task` later on this thread's message loop, as the runtime answers its callers.
std::map<UINT_PTR, std::function<void()>> later_tasks;
void CALLBACK run_later(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto found = later_tasks.find(id);
    if (found == later_tasks.end()) return;
    auto task = std::move(found->second);
    later_tasks.erase(found);
    task();
}
void later(UINT ms, std::function<void()> task) {
    later_tasks[SetTimer(nullptr, 0, ms, &run_later)] = std::move(task);
}

HRESULT STDMETHODCALLTYPE not_implemented() {
    return E_NOTIMPL;
}

// Every entry of `table` still empty answers E_NOTIMPL. The calling convention of x64 lets a
// function that takes nothing stand for one that takes anything.
template <class Table>
void fill(Table& table) {
    auto** slots = reinterpret_cast<void**>(&table);
    for (std::size_t i = 0; i < sizeof(Table) / sizeof(void*); ++i) {
        if (!slots[i]) slots[i] = reinterpret_cast<void*>(&not_implemented);
    }
}

template <class T>
ULONG STDMETHODCALLTYPE one(T*) {
    return 1;  // every object lives as long as the process
}

bool is_one_of(REFIID iid, std::initializer_list<const IID*> ids) {
    if (IsEqualIID(iid, IID_IUnknown)) return true;
    for (const IID* id : ids) {
        if (IsEqualIID(iid, *id)) return true;
    }
    return false;
}

template <class T>
HRESULT answer(T* self, bool known, void** out) {
    *out = known ? self : nullptr;
    return known ? S_OK : E_NOINTERFACE;
}

std::string play() {
    return utf8(env(L"VELMAR_TEST_WEBVIEW_PLAY").c_str());
}

// The program's handlers of the webview's events, as it registered them.
ICoreWebView2ProcessFailedEventHandler* failed_handler = nullptr;
ICoreWebView2ContextMenuRequestedEventHandler* menu_handler = nullptr;
ICoreWebView2WebMessageReceivedEventHandler* message_handler = nullptr;
ICoreWebView2ContentLoadingEventHandler* loading_handler = nullptr;
std::string bridge_key;      // read from the bridge's page script
HWND page_window = nullptr;  // where the page would be drawn
int reloads = 0;
int environments = 0;  // made so far

ICoreWebView2_11Vtbl view_table{};
ICoreWebView2_11 view{&view_table};
ICoreWebView2Controller2Vtbl controller_table{};
ICoreWebView2Controller2 controller{&controller_table};
ICoreWebView2Settings5Vtbl settings_table{};
ICoreWebView2Settings5 settings{&settings_table};
ICoreWebView2EnvironmentVtbl environment_table{};
ICoreWebView2Environment environment{&environment_table};

// One failure of a process, as the runtime reports it.
COREWEBVIEW2_PROCESS_FAILED_KIND failed_kind{};
ICoreWebView2ProcessFailedEventArgs2Vtbl failure_table{};
ICoreWebView2ProcessFailedEventArgs2 failure{&failure_table};

void fail(COREWEBVIEW2_PROCESS_FAILED_KIND kind, const char* name) {
    note(std::string("fail ") + name);
    failed_kind = kind;
    if (failed_handler) {
        failed_handler->lpVtbl->Invoke(
            failed_handler, reinterpret_cast<ICoreWebView2*>(&view),
            reinterpret_cast<ICoreWebView2ProcessFailedEventArgs*>(&failure));
    }
    note(std::string("handled ") + name);
}

// One request for a context menu.
BOOL menu_editable = FALSE, menu_handled = FALSE;
ICoreWebView2ContextMenuTargetVtbl target_table{};
ICoreWebView2ContextMenuTarget target{&target_table};
ICoreWebView2ContextMenuRequestedEventArgsVtbl menu_table{};
ICoreWebView2ContextMenuRequestedEventArgs menu{&menu_table};

void ask_for_menu(BOOL editable) {
    menu_editable = editable;
    menu_handled = FALSE;
    if (!menu_handler) return note("menu editable " + std::to_string(editable) + " unheard");
    menu_handler->lpVtbl->Invoke(menu_handler, reinterpret_cast<ICoreWebView2*>(&view), &menu);
    note("menu editable " + std::to_string(editable) + " handled " + std::to_string(menu_handled));
}

wchar_t* co_text(const std::wstring& text) {
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return out;
}

std::wstring wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    return out;
}

// One web message of the page, as the runtime hands it over.
std::string message_json;
ICoreWebView2WebMessageReceivedEventArgsVtbl message_table{};
ICoreWebView2WebMessageReceivedEventArgs message{&message_table};

// The page calls `command` with `args` as its call number `seq`.
void page_calls(int seq, const std::string& command, const std::string& args) {
    const std::string text = "{\"key\":\"" + bridge_key + "\",\"id\":" + std::to_string(seq) +
                             ",\"cmd\":\"" + command + "\",\"args\":" + args + "}";
    std::string quoted;
    for (char c : text) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    message_json = "{\"seq\":" + std::to_string(seq) + ",\"text\":\"" + quoted + "\"}";
    note("call " + std::to_string(seq) + " " + command);
    if (message_handler) {
        message_handler->lpVtbl->Invoke(message_handler, reinterpret_cast<ICoreWebView2*>(&view),
                                        &message);
    }
    note("delivered " + std::to_string(seq));
}

void new_document() {
    note("new document");
    if (loading_handler) {
        loading_handler->lpVtbl->Invoke(loading_handler, reinterpret_cast<ICoreWebView2*>(&view),
                                        nullptr);
    }
}

// Waits for the program's message box to come and go; then the box's answer has been given (its
// window is destroyed just before the call that showed it returns).
void after_the_box(HWND box) {
    if (box && !IsWindow(box)) {
        note("box gone");
        page_calls(2, "app_info", "{}");
        return;
    }
    if (!box) {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND hwnd, LPARAM found) {
                wchar_t name[16] = {};
                GetClassNameW(hwnd, name, 16);
                if (std::wstring(name) != L"#32770") return TRUE;
                *reinterpret_cast<HWND*>(found) = hwnd;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (box) note("box seen");
    }
    later(50, [box] { after_the_box(box); });
}

// The play "planted": once the save dialog has answered a path, the page writes its export
// there. The answer's text is the JSON of that path, itself inside a JSON string.
void export_to_chosen_path(const std::string& answer) {
    const std::string marker = "{\"seq\":4,\"ok\":true,\"text\":\"";
    if (play() != "planted" || answer.rfind(marker, 0) != 0) return;
    std::string path_json;
    for (std::size_t i = marker.size(); i < answer.size() && answer[i] != '"'; ++i) {
        if (answer[i] == '\\' && i + 1 < answer.size()) ++i;
        path_json += answer[i];
    }
    if (path_json == "null") return;
    later(10, [path_json] {
        page_calls(5, "write_text_file",
                   "{\"path\":" + path_json + ",\"content\":\"<p>export</p>\"}");
    });
}

void set_up_message() {
    message_table.QueryInterface = [](ICoreWebView2WebMessageReceivedEventArgs* self, REFIID iid,
                                      void** out) {
        return answer(self, is_one_of(iid, {&IID_ICoreWebView2WebMessageReceivedEventArgs}), out);
    };
    message_table.AddRef = &one<ICoreWebView2WebMessageReceivedEventArgs>;
    message_table.Release = &one<ICoreWebView2WebMessageReceivedEventArgs>;
    message_table.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs*, LPWSTR* source) {
        *source = co_text(L"velmar://localhost/index.html");
        return S_OK;
    };
    message_table.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs*,
                                            LPWSTR* json) {
        *json = co_text(wide(message_json));
        return S_OK;
    };
    fill(message_table);
}

std::string log_text() {
    std::ifstream log(std::filesystem::path(env(L"VELMAR_TEST_WEBVIEW_LOG")), std::ios::binary);
    return {std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
}

// The play "scan-relaunch": the restart is asked for once the collector runs.
void relaunch_once_scanning() {
    if (GetFileAttributesW(env(L"VELMAR_TEST_WAIT_FOR").c_str()) == INVALID_FILE_ATTRIBUTES)
        return later(50, &relaunch_once_scanning);
    page_calls(2, "relaunch_elevated", "{}");
}

void play_after_start() {
    ask_for_menu(FALSE);
    ask_for_menu(TRUE);
    note("started");
    const std::string what = play();
    if (what == "page-crash" || (what == "page-crash-twice" && environments == 1)) {
        later(50, [] { fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, "page"); });
    } else if ((what == "browser-exit" && environments == 1) || what == "browser-exit-always" ||
               what == "browser-exit-for-good") {
        later(50, [] { fail(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, "browser"); });
    } else if (what == "dpi-change") {
        later(50, [] {
            RECT at{};
            GetWindowRect(GetParent(page_window), &at);
            RECT suggested{at.left, at.top, at.left + 1770, at.top + 1200};
            SendMessageW(GetParent(page_window), WM_DPICHANGED, MAKEWPARAM(144, 144),
                         reinterpret_cast<LPARAM>(&suggested));
            note("dpi changed");
        });
    } else if (what == "opener") {
        page_calls(1, "open_url", R"({"url":"mailto:someone@example.com"})");
        page_calls(2, "open_path", R"({"path":"C:\\velmar-nowhere"})");
        page_calls(3, "plugin:opener|open_url", R"({"url":"mailto:someone@example.com"})");
        page_calls(4, "plugin:opener|reveal_item_in_dir", R"({"path":"C:\\velmar-nowhere"})");
    } else if (what == "scan") {
        page_calls(1, "scan_all", "{}");
    } else if (what == "scan-relaunch") {
        if (log_text().find("call 2 relaunch_elevated") != std::string::npos) return;
        page_calls(1, "scan_all", "{}");
        relaunch_once_scanning();
    } else if (what == "gpu-exit") {
        later(50, [] { fail(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, "gpu"); });
    } else if (what == "planted") {
        // What another program of the user can send an elevated instance's page: a write to the
        // system folder, an address and a folder to open, none of them asked for through the
        // program's own dialog. Then an export through the save dialog (which the test answers).
        page_calls(1, "write_text_file",
                   R"({"path":"C:\\windows\\system32\\velmar-planted.cmd","content":"@echo planted"})");
        page_calls(2, "open_url", R"({"url":"mailto:someone@example.com"})");
        page_calls(3, "open_path", R"({"path":"C:\\windows"})");
        page_calls(4, "plugin:dialog|save", R"({"defaultPath":"export.html"})");
    } else if (what == "answers") {
        page_calls(1, "plugin:dialog|message", "{\"message\":\"first\"}");
        new_document();
        page_calls(1, "app_info", "{}");
        after_the_box(nullptr);
    } else if (what == "relaunch") {
        if (log_text().find("call 1 relaunch_elevated") == std::string::npos)
            page_calls(1, "relaunch_elevated", "{}");
    }
}

void set_up_failure() {
    failure_table.QueryInterface = [](ICoreWebView2ProcessFailedEventArgs2* self, REFIID iid,
                                      void** out) {
        return answer(self,
                      is_one_of(iid, {&IID_ICoreWebView2ProcessFailedEventArgs,
                                      &IID_ICoreWebView2ProcessFailedEventArgs2}),
                      out);
    };
    failure_table.AddRef = &one<ICoreWebView2ProcessFailedEventArgs2>;
    failure_table.Release = &one<ICoreWebView2ProcessFailedEventArgs2>;
    failure_table.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs2*,
                                             COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
        *kind = failed_kind;
        return S_OK;
    };
    failure_table.get_Reason = [](ICoreWebView2ProcessFailedEventArgs2*,
                                  COREWEBVIEW2_PROCESS_FAILED_REASON* reason) {
        *reason = failed_kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                      ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED
                      : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
        return S_OK;
    };
    fill(failure_table);
}

void set_up_menu() {
    target_table.QueryInterface = [](ICoreWebView2ContextMenuTarget* self, REFIID iid, void** out) {
        return answer(self, is_one_of(iid, {&IID_ICoreWebView2ContextMenuTarget}), out);
    };
    target_table.AddRef = &one<ICoreWebView2ContextMenuTarget>;
    target_table.Release = &one<ICoreWebView2ContextMenuTarget>;
    target_table.get_IsEditable = [](ICoreWebView2ContextMenuTarget*, BOOL* value) {
        *value = menu_editable;
        return S_OK;
    };
    fill(target_table);
    menu_table.QueryInterface = [](ICoreWebView2ContextMenuRequestedEventArgs* self, REFIID iid,
                                   void** out) {
        return answer(self, is_one_of(iid, {&IID_ICoreWebView2ContextMenuRequestedEventArgs}), out);
    };
    menu_table.AddRef = &one<ICoreWebView2ContextMenuRequestedEventArgs>;
    menu_table.Release = &one<ICoreWebView2ContextMenuRequestedEventArgs>;
    menu_table.get_ContextMenuTarget = [](ICoreWebView2ContextMenuRequestedEventArgs*,
                                          ICoreWebView2ContextMenuTarget** out) {
        *out = &target;
        return S_OK;
    };
    menu_table.put_Handled = [](ICoreWebView2ContextMenuRequestedEventArgs*, BOOL value) {
        menu_handled = value;
        return S_OK;
    };
    fill(menu_table);
}

void set_up_settings() {
    settings_table.QueryInterface = [](ICoreWebView2Settings5* self, REFIID iid, void** out) {
        return answer(self,
                      is_one_of(iid, {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                                      &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                      &IID_ICoreWebView2Settings5}),
                      out);
    };
    settings_table.AddRef = &one<ICoreWebView2Settings5>;
    settings_table.Release = &one<ICoreWebView2Settings5>;
    settings_table.put_AreDevToolsEnabled = [](ICoreWebView2Settings5*, BOOL on) {
        note("setting dev-tools " + std::to_string(on));
        return S_OK;
    };
    settings_table.put_IsZoomControlEnabled = [](ICoreWebView2Settings5*, BOOL on) {
        note("setting zoom " + std::to_string(on));
        return S_OK;
    };
    settings_table.put_AreDefaultContextMenusEnabled = [](ICoreWebView2Settings5*, BOOL on) {
        note("setting context-menus " + std::to_string(on));
        return S_OK;
    };
    settings_table.put_AreBrowserAcceleratorKeysEnabled = [](ICoreWebView2Settings5*, BOOL on) {
        note("setting browser-keys " + std::to_string(on));
        return S_OK;
    };
    settings_table.put_IsPinchZoomEnabled = [](ICoreWebView2Settings5*, BOOL on) {
        note("setting pinch-zoom " + std::to_string(on));
        return S_OK;
    };
    auto ok = [](ICoreWebView2Settings5*, BOOL) { return S_OK; };
    settings_table.put_IsScriptEnabled = ok;
    settings_table.put_IsWebMessageEnabled = ok;
    settings_table.put_AreHostObjectsAllowed = ok;
    settings_table.put_IsStatusBarEnabled = ok;
    fill(settings_table);
}

void set_up_view() {
    view_table.QueryInterface = [](ICoreWebView2_11* self, REFIID iid, void** out) {
        return answer(
            self,
            is_one_of(iid, {&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3,
                            &IID_ICoreWebView2_4, &IID_ICoreWebView2_5, &IID_ICoreWebView2_6,
                            &IID_ICoreWebView2_7, &IID_ICoreWebView2_8, &IID_ICoreWebView2_9,
                            &IID_ICoreWebView2_10, &IID_ICoreWebView2_11}),
            out);
    };
    view_table.AddRef = &one<ICoreWebView2_11>;
    view_table.Release = &one<ICoreWebView2_11>;
    view_table.get_Settings = [](ICoreWebView2_11*, ICoreWebView2Settings** out) {
        *out = reinterpret_cast<ICoreWebView2Settings*>(&settings);
        return S_OK;
    };
    view_table.add_ProcessFailed = [](ICoreWebView2_11*,
                                      ICoreWebView2ProcessFailedEventHandler* handler,
                                      EventRegistrationToken* token) {
        handler->lpVtbl->AddRef(handler);
        failed_handler = handler;
        token->value = 1;
        return S_OK;
    };
    view_table.add_ContextMenuRequested = [](ICoreWebView2_11*,
                                             ICoreWebView2ContextMenuRequestedEventHandler* handler,
                                             EventRegistrationToken* token) {
        handler->lpVtbl->AddRef(handler);
        menu_handler = handler;
        token->value = 2;
        return S_OK;
    };
    view_table.add_WebMessageReceived = [](ICoreWebView2_11*,
                                           ICoreWebView2WebMessageReceivedEventHandler* handler,
                                           EventRegistrationToken* token) {
        handler->lpVtbl->AddRef(handler);
        message_handler = handler;
        token->value = 3;
        return S_OK;
    };
    view_table.add_ContentLoading = [](ICoreWebView2_11*,
                                       ICoreWebView2ContentLoadingEventHandler* handler,
                                       EventRegistrationToken* token) {
        handler->lpVtbl->AddRef(handler);
        loading_handler = handler;
        token->value = 4;
        return S_OK;
    };
    view_table.PostWebMessageAsJson = [](ICoreWebView2_11*, LPCWSTR json) {
        note("answer " + utf8(json));
        export_to_chosen_path(utf8(json));
        return S_OK;
    };
    view_table.AddScriptToExecuteOnDocumentCreated =
        [](ICoreWebView2_11*, LPCWSTR script,
           ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
            note("script");
            // The key sits in the script as a JSON text inside a string: {\"key\":\"…\".
            const std::string text = utf8(script);
            const std::string marker = "{\\\"key\\\":\\\"";
            const auto at = text.find(marker);
            if (at != std::string::npos) bridge_key = text.substr(at + marker.size(), 32);
            handler->lpVtbl->AddRef(handler);
            later(10, [handler] {
                handler->lpVtbl->Invoke(handler, S_OK, L"1");
                handler->lpVtbl->Release(handler);
            });
            return S_OK;
        };
    view_table.Navigate = [](ICoreWebView2_11*, LPCWSTR uri) {
        note("navigate " + utf8(uri));
        later(10, &play_after_start);
        return S_OK;
    };
    view_table.Reload = [](ICoreWebView2_11*) {
        note("reload");
        if (++reloads == 1 && play() == "page-crash-twice") {
            later(50, [] { fail(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, "page"); });
        }
        return S_OK;
    };
    fill(view_table);
}

void set_up_controller() {
    controller_table.QueryInterface = [](ICoreWebView2Controller2* self, REFIID iid, void** out) {
        return answer(self,
                      is_one_of(iid, {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2}),
                      out);
    };
    controller_table.AddRef = &one<ICoreWebView2Controller2>;
    controller_table.Release = &one<ICoreWebView2Controller2>;
    controller_table.put_DefaultBackgroundColor = [](ICoreWebView2Controller2*,
                                                     COREWEBVIEW2_COLOR c) {
        char line[64];
        std::snprintf(line, sizeof line, "background %u %u %u %u", c.A, c.R, c.G, c.B);
        note(line);
        return S_OK;
    };
    controller_table.put_Bounds = [](ICoreWebView2Controller2*, RECT r) {
        note("bounds " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
             std::to_string(r.right) + " " + std::to_string(r.bottom));
        if (page_window) {
            MoveWindow(page_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        }
        return S_OK;
    };
    controller_table.put_IsVisible = [](ICoreWebView2Controller2*, BOOL visible) {
        note("visible " + std::to_string(visible));
        return S_OK;
    };
    controller_table.get_CoreWebView2 = [](ICoreWebView2Controller2*, ICoreWebView2** out) {
        *out = reinterpret_cast<ICoreWebView2*>(&view);
        return S_OK;
    };
    controller_table.Close = [](ICoreWebView2Controller2*) {
        note("close");
        if (page_window) DestroyWindow(page_window);
        page_window = nullptr;
        return S_OK;
    };
    auto ok = [](ICoreWebView2Controller2*) { return S_OK; };
    controller_table.NotifyParentWindowPositionChanged = ok;
    controller_table.MoveFocus = [](ICoreWebView2Controller2*, COREWEBVIEW2_MOVE_FOCUS_REASON) {
        return S_OK;
    };
    fill(controller_table);
}

void set_up_environment() {
    environment_table.QueryInterface = [](ICoreWebView2Environment* self, REFIID iid, void** out) {
        return answer(self, is_one_of(iid, {&IID_ICoreWebView2Environment}), out);
    };
    environment_table.AddRef = &one<ICoreWebView2Environment>;
    environment_table.Release = &one<ICoreWebView2Environment>;
    environment_table.CreateCoreWebView2Controller =
        [](ICoreWebView2Environment*, HWND parent,
           ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
            static int made = 0;
            const std::string what = play();
            const HRESULT refusal = what == "controller-invalid-state"
                                        ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
                                    : what == "controller-fails-once" && ++made == 1 ? E_ABORT
                                                                                     : S_OK;
            if (FAILED(refusal)) {
                note("controller refused");
                handler->lpVtbl->AddRef(handler);
                later(10, [handler, refusal] {
                    handler->lpVtbl->Invoke(handler, refusal, nullptr);
                    handler->lpVtbl->Release(handler);
                });
                return S_OK;
            }
            // The runtime's own window in the program's: it takes the pointer over the page.
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"StandInWebview";
            RegisterClassW(&wc);
            page_window = CreateWindowExW(0, L"StandInWebview", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0,
                                          0, parent, nullptr, wc.hInstance, nullptr);
            note("controller");
            handler->lpVtbl->AddRef(handler);
            later(10, [handler] {
                handler->lpVtbl->Invoke(handler, S_OK,
                                        reinterpret_cast<ICoreWebView2Controller*>(&controller));
                handler->lpVtbl->Release(handler);
            });
            return S_OK;
        };
    fill(environment_table);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool, int, PCWSTR, IUnknown*,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const DWORD previous = std::wcstoul(env(L"VELMAR_TEST_PREVIOUS_BROWSER").c_str(), nullptr, 10);
    HANDLE browser = previous ? OpenProcess(SYNCHRONIZE, FALSE, previous) : nullptr;
    const bool previous_lives = browser && WaitForSingleObject(browser, 0) == WAIT_TIMEOUT;
    if (browser) CloseHandle(browser);
    const bool refused = previous_lives || (play() == "browser-exit-for-good" && environments > 0);
    if (refused) {
        note(previous_lives ? "environment refused invalid-state" : "environment refused");
        handler->lpVtbl->AddRef(handler);
        later(10, [handler, previous_lives] {
            handler->lpVtbl->Invoke(
                handler, previous_lives ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : E_FAIL,
                nullptr);
            handler->lpVtbl->Release(handler);
        });
        return S_OK;
    }
    ++environments;
    set_up_failure();
    set_up_menu();
    set_up_message();
    set_up_settings();
    set_up_view();
    set_up_controller();
    set_up_environment();
    note("environment background-variable " +
         utf8(env(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR").c_str()));
    handler->lpVtbl->AddRef(handler);
    later(10, [handler] {
        handler->lpVtbl->Invoke(handler, S_OK, &environment);
        handler->lpVtbl->Release(handler);
    });
    return S_OK;
}
