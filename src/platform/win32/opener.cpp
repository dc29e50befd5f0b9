// Opens through the Windows shell, which picks the default handler for the address's scheme or
// the file's type. An elevated instance starts no handler itself: the signed-in user's desktop
// shell does, with that user's rights, as the user's own click there would.
#include "platform/opener.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <exdisp.h>
#include <objbase.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/elevation.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/full_path.hpp"
#include "platform/win32/shell_open.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

constexpr char no_desktop_shell[] =
    "以管理员身份运行时只经由已登录用户的桌面外壳打开，而桌面外壳不可用";
constexpr char names_no_folder[] =
    "以管理员身份运行时只打开完整路径所在的文件夹，而这段文字没有指明文件夹";

using win32::Com;
using win32::ComScope;

std::optional<std::string> shell_open(const std::wstring& file) {
    const ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No verb: the handler's default action. NOASYNC: the request is handed over before we return.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) return std::nullopt;
    return last_system_error_text();
}

std::string without_desktop_shell(HRESULT hr) {
    return std::string(no_desktop_shell) + "（" + system_error_text(static_cast<int>(hr)) + "）";
}

// The desktop shell's own dispatch object, found the documented way: the shell's windows, its
// desktop window, the view in it, and the application of that view.
std::optional<std::string> desktop_shell_open(const std::wstring& file) {
    const ComScope com;
    Com<IShellWindows> windows;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER,
                                  IID_IShellWindows, windows.put_void());
    if (FAILED(hr)) return without_desktop_shell(hr);
    VARIANT desktop;
    VariantInit(&desktop);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT empty;
    VariantInit(&empty);
    long window = 0;
    Com<IDispatch> found;
    hr = windows->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                               found.put());
    if (FAILED(hr)) return without_desktop_shell(hr);
    if (hr == S_FALSE || !found.get()) return std::string(no_desktop_shell);
    Com<IServiceProvider> services;
    Com<IShellBrowser> browser;
    Com<IShellView> view;
    Com<IDispatch> background;
    Com<IShellFolderViewDual> folder_view;
    Com<IDispatch> application;
    Com<IShellDispatch2> shell;
    hr = found->QueryInterface(IID_IServiceProvider, services.put_void());
    if (SUCCEEDED(hr)) {
        hr = services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void());
    }
    if (SUCCEEDED(hr)) hr = browser->QueryActiveShellView(view.put());
    if (SUCCEEDED(hr)) {
        hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void());
    }
    if (SUCCEEDED(hr)) {
        hr = background->QueryInterface(IID_IShellFolderViewDual, folder_view.put_void());
    }
    if (SUCCEEDED(hr)) hr = folder_view->get_Application(application.put());
    if (SUCCEEDED(hr)) hr = application->QueryInterface(IID_IShellDispatch2, shell.put_void());
    if (FAILED(hr)) return without_desktop_shell(hr);

    BSTR target = SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
    if (!target) return system_error_text(ERROR_OUTOFMEMORY);
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // No arguments, no folder, no verb: the handler's default action, as ShellExecuteExW above.
    hr = shell->ShellExecute(target, empty, empty, empty, show);
    SysFreeString(target);
    if (FAILED(hr)) return system_error_text(static_cast<int>(hr));
    return std::nullopt;
}

std::optional<std::string> open_with_default(std::string_view target) {
    const auto file = win32::to_wide(target);
    if (!file) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    return elevated_over_user() ? desktop_shell_open(*file) : shell_open(*file);
}

}  // namespace

std::optional<std::string> open_url_with_default(std::string_view url) {
    return open_with_default(url);
}

std::optional<std::string> open_path_with_default(std::string_view path) {
    return open_with_default(path);
}

namespace win32 {

std::optional<std::string> reveal_in_folder(std::string_view path) {
    const auto item = to_wide(path);
    if (!item) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    if (elevated_over_user()) {
        // The folder that holds it, opened by the user's shell; selecting the item there would
        // mean starting a program by name. Only a folder that exists: whatever else the text
        // names (a program, a protocol) the shell would start. And only one the text names
        // itself: a relative path or a protocol's text ("mailto:x") names the current folder.
        std::wstring text = *item;
        std::replace(text.begin(), text.end(), L'/', L'\\');
        const auto full = root_length(text) == std::wstring::npos ? std::nullopt : full_path(text);
        const auto found = full ? folder_of(*full) : std::nullopt;
        if (!found) return std::string(names_no_folder);
        const std::wstring& folder = *found;
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return last_system_error_text();
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return system_error_text(ERROR_DIRECTORY);
        return desktop_shell_open(folder);
    }
    const ComScope com;
    PIDLIST_ABSOLUTE list = nullptr;
    HRESULT hr = SHParseDisplayName(item->c_str(), nullptr, &list, 0, nullptr);
    if (SUCCEEDED(hr)) {
        hr = SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
        CoTaskMemFree(list);
    }
    if (FAILED(hr)) {
        return "无法在文件夹中显示该项：" + system_error_text(static_cast<int>(hr));
    }
    return std::nullopt;
}

}  // namespace win32
}  // namespace velmar::platform
