// A stand-in for the WebView2 runtime's client library: it appends which copy of it was loaded,
// what the program's loader handed it and the WEBVIEW2_* variables of its environment to the file
// named by VELMAR_TEST_RUNTIME_LOG, then fails as VELMAR_TEST_RUNTIME_FAIL says: "at-once" refuses
// the call, "invalid-state" answers the completion handler as a browser process running with other
// options would, anything else answers it with another failure.
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "WebView2.h"
#include "stand_in_texts.hpp"

namespace {

// Calls `get` for a text and takes it over.
template <class Get>
std::string taken(Get get) {
    LPWSTR text = nullptr;
    if (FAILED(get(&text))) return "(failed)";
    std::string out = utf8(text);
    CoTaskMemFree(text);
    return out;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    std::ofstream log(std::filesystem::path(env(L"VELMAR_TEST_RUNTIME_LOG")),
                      std::ios::binary | std::ios::app);
    HMODULE self = nullptr;
    wchar_t path[MAX_PATH] = L"";
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&CreateWebViewEnvironmentWithOptionsInternal), &self);
    GetModuleFileNameW(self, path, MAX_PATH);
    log << "library " << utf8(path) << "\nreuse " << check_running_instance << "\nkind " << runtime_kind << "\nfolder "
        << utf8(user_data_folder) << "\n";
    ICoreWebView2EnvironmentOptions* base = nullptr;
    if (options && SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions,
                                                     reinterpret_cast<void**>(&base)))) {
        log << "arguments "
            << taken([&](LPWSTR* t) { return base->get_AdditionalBrowserArguments(t); }) << "\n";
        log << "target "
            << taken([&](LPWSTR* t) { return base->get_TargetCompatibleBrowserVersion(t); })
            << "\n";
        base->Release();
    }
    ICoreWebView2EnvironmentOptions4* schemes = nullptr;
    if (options && SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4,
                                                     reinterpret_cast<void**>(&schemes)))) {
        UINT32 count = 0;
        ICoreWebView2CustomSchemeRegistration** list = nullptr;
        if (SUCCEEDED(schemes->GetCustomSchemeRegistrations(&count, &list))) {
            for (UINT32 i = 0; i < count; ++i) {
                BOOL secure = FALSE, authority = FALSE;
                UINT32 origins = 99;
                LPWSTR* allowed = nullptr;
                list[i]->get_TreatAsSecure(&secure);
                list[i]->get_HasAuthorityComponent(&authority);
                list[i]->GetAllowedOrigins(&origins, &allowed);
                log << "scheme " << taken([&](LPWSTR* t) { return list[i]->get_SchemeName(t); })
                    << " secure " << secure << " authority " << authority << " origins " << origins;
                for (UINT32 o = 0; allowed && o < origins; ++o) {
                    log << " " << utf8(allowed[o]);
                    CoTaskMemFree(allowed[o]);
                }
                CoTaskMemFree(allowed);
                log << "\n";
                list[i]->Release();
            }
            CoTaskMemFree(list);
        }
        schemes->Release();
    }
    // The runtime's own variables in the environment it was loaded into, sorted.
    std::vector<std::string> variables;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
            if (_wcsnicmp(entry, L"WEBVIEW2_", 9) == 0) variables.push_back(utf8(entry));
        }
        FreeEnvironmentStringsW(block);
    }
    std::sort(variables.begin(), variables.end());
    log << "variables";
    for (const std::string& v : variables) log << " " << v;
    log << "\n";
    log.close();
    const std::wstring fail = env(L"VELMAR_TEST_RUNTIME_FAIL");
    if (fail == L"at-once") return E_ACCESSDENIED;
    if (handler) {
        handler->Invoke(fail == L"invalid-state" ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
                                                 : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                        nullptr);
    }
    return S_OK;
}
