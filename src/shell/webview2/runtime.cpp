#include "shell/webview2/runtime.hpp"

#include <cstring>
#include <vector>

#include "platform/system_error.hpp"
#include "platform/win32/wide.hpp"
#include "shell/bridge.hpp"
#include "shell/webview2/runtime_choice.hpp"

namespace velmar::shell::webview2 {
namespace {

// The client of the WebView2 runtime (the Evergreen channel), as its updater records it.
constexpr wchar_t client_key[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::wstring registry_text(HKEY root, DWORD flags, const wchar_t* name) {
    DWORD bytes = 0;
    if (RegGetValueW(root, client_key, name, RRF_RT_REG_SZ | flags, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return {};
    }
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, client_key, name, RRF_RT_REG_SZ | flags, nullptr, text.data(), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

RuntimeRecord record(HKEY root, DWORD flags) {
    return {registry_text(root, flags, L"pv"), registry_text(root, flags, L"location")};
}

wchar_t* co_text(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* out = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (out) std::memcpy(out, text.c_str(), bytes);
    return out;
}

HRESULT give_text(const std::wstring& text, LPWSTR* out) {
    if (!out) return E_POINTER;
    *out = co_text(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Our URL scheme: a secure origin with a host part, so "velmar://localhost" is an origin of its
// own that modules and fetches of the page may use.
class SchemeRegistration final : public ComObject<ICoreWebView2CustomSchemeRegistration> {
  public:
    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
        const std::string_view origin = page_origin;
        return give_text(std::wstring(origin.begin(), origin.begin() + origin.find(':')), name);
    }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
        if (!count || !origins) return E_POINTER;
        // No other origin may load from our scheme.
        *count = 0;
        *origins = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
        if (!value) return E_POINTER;
        *value = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }
};

class Options final
    : public ComObject<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
  public:
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give_text(L"", value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give_text(L"", value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    // The oldest runtime that offers every interface of the SDK we were built with.
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give_text(VELMAR_WEBVIEW2_TARGET_VERSION, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (!allow) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
        UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override {
        if (!count || !registrations) return E_POINTER;
        auto** list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            CoTaskMemAlloc(sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (!list) return E_OUTOFMEMORY;
        list[0] = new SchemeRegistration();  // the caller takes this reference
        *count = 1;
        *registrations = list;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return E_NOTIMPL;
    }
};

// The client library's entry that creates an environment. Its first argument asks it to reuse a
// browser process already running for the same data folder; the second names the kind of
// runtime, 1 for the WebView2 runtime (as opposed to a browser channel).
using CreateEnvironment = HRESULT(STDMETHODCALLTYPE*)(
    bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr int webview2_runtime_kind = 1;

}  // namespace

Outcome<Runtime> Runtime::find() {
    // The 32-bit view first: the machine-wide runtime is a 32-bit program's install on 64-bit
    // Windows. Then the same key in the 64-bit view, then the user's own install.
    const std::vector<RuntimeRecord> records{record(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY),
                                             record(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY),
                                             record(HKEY_CURRENT_USER, 0)};
    const auto chosen = choose_runtime(records);
    if (!chosen) {
        return Outcome<Runtime>::fail(
            "no WebView2 runtime is installed (the Microsoft Edge WebView2 Runtime is recorded "
            "neither for this machine nor for this user)");
    }
    const std::wstring path = client_library_path(*chosen);
    Runtime runtime;
    // Its own folder and System32 for what it needs: the program's folder is never searched.
    runtime.library_ = LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!runtime.library_) {
        return Outcome<Runtime>::fail("the WebView2 runtime " + platform::win32::to_utf8(path) +
                                      " cannot be loaded: " + platform::last_system_error_text());
    }
    return Outcome<Runtime>::ok(std::move(runtime));
}

Outcome<Done> Runtime::create_environment(const std::wstring& user_data_folder,
                                          Created created) const {
    auto create = reinterpret_cast<CreateEnvironment>(reinterpret_cast<void*>(
        GetProcAddress(library_, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) {
        return Outcome<Done>::fail("the WebView2 runtime has no environment entry: " +
                                   platform::last_system_error_text());
    }
    Com<ICoreWebView2EnvironmentOptions> options(new Options());
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        std::function<HRESULT(HRESULT, ICoreWebView2Environment*)>(
            [created = std::move(created)](HRESULT result, ICoreWebView2Environment* env) {
                created(result, env);
                return S_OK;
            }));
    const HRESULT hr =
        create(true, webview2_runtime_kind, user_data_folder.c_str(), options.get(), handler.get());
    if (FAILED(hr)) {
        return Outcome<Done>::fail("the WebView2 environment cannot be created: " +
                                   platform::system_error_text(static_cast<int>(hr)));
    }
    return Outcome<Done>::ok({});
}

}  // namespace velmar::shell::webview2
