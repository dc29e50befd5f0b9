// Opens through the Windows shell, which picks the default handler for the address's scheme or
// the file's type.
#include "platform/opener.hpp"

#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>
#include <shellapi.h>

#include "platform/system_error.hpp"
#include "platform/win32/wide.hpp"

namespace velmar::platform {
namespace {

std::optional<std::string> shell_open(std::string_view target) {
    const auto file = win32::to_wide(target);
    if (!file) return system_error_text(ERROR_NO_UNICODE_TRANSLATION);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No verb: the handler's default action. NOASYNC: the request is handed over before we return.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpFile = file->c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool ok = ShellExecuteExW(&info) != FALSE;
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (ok) return std::nullopt;
    return system_error_text(static_cast<int>(error));
}

}  // namespace

std::optional<std::string> open_url_with_default(std::string_view url) {
    return shell_open(url);
}

std::optional<std::string> open_path_with_default(std::string_view path) {
    return shell_open(path);
}

}  // namespace velmar::platform
