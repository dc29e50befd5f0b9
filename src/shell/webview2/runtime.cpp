#include "shell/webview2/runtime.hpp"

#include <shlobj.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/relaunch.hpp"
#include "platform/system_error.hpp"
#include "platform/win32/environment_block.hpp"
#include "platform/win32/wide.hpp"
#include "shell/bridge.hpp"
#include "shell/webview2/runtime_choice.hpp"

namespace velmar::shell::webview2 {
namespace {

using platform::win32::to_utf8;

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
        // Our own page only: a request that names its origin (a module script, a font) is
        // refused unless that origin is allowed, and no other origin may load from our scheme.
        auto** list = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
        if (!list) return E_OUTOFMEMORY;
        if (FAILED(give_text(wide(std::string(page_origin)), &list[0]))) {
            CoTaskMemFree(list);
            return E_OUTOFMEMORY;
        }
        *count = 1;
        *origins = list;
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
    explicit Options(std::wstring arguments) : arguments_(std::move(arguments)) {}
    // Ours are none: only what an administrator's setting adds.
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give_text(arguments_, value);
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

  private:
    std::wstring arguments_;
};

// The client library's entry that creates an environment. Its first argument asks it to reuse a
// browser process already running for the same data folder; the second says how the runtime
// was found, as the SDK's loader tells it.
using CreateEnvironment = HRESULT(STDMETHODCALLTYPE*)(
    bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr int installed_kind = 0;      // an installed (evergreen) runtime of a channel
constexpr int fixed_version_kind = 1;  // the folder of a fixed-version runtime the app names
constexpr char create_entry[] = "CreateWebViewEnvironmentWithOptionsInternal";

// The updater's identifier of each channel; its records sit under Clients\{…} and
// ClientState\{…} of SOFTWARE\Microsoft\EdgeUpdate.
struct ChannelKey {
    Channel channel;
    const wchar_t* id;
};
constexpr ChannelKey channel_keys[] = {
    {Channel::runtime, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {Channel::beta, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {Channel::dev, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {Channel::canary, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
};

// A text value, or a number (REG_DWORD) as its decimal text; nothing when absent or of another
// type.
std::optional<std::wstring> registry_value(HKEY root, const std::wstring& key, const wchar_t* name,
                                           DWORD view = 0) {
    DWORD type = 0, bytes = 0;
    const DWORD kinds = RRF_RT_REG_SZ | RRF_RT_REG_DWORD | view;
    if (RegGetValueW(root, key.c_str(), name, kinds, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(root, key.c_str(), name, kinds, &type, data.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof number);
        return std::to_wstring(number);
    }
    return std::wstring(data.data(), wcsnlen(data.data(), data.size()));
}

std::wstring text_or_empty(std::optional<std::wstring> text) {
    return text ? std::move(*text) : std::wstring();
}

// Per user, then per machine in the 32-bit view, where the updater (a 32-bit program) keeps
// them, then in the 64-bit view; per channel.
std::vector<RuntimeRecord> installed_records() {
    struct Hive {
        HKEY root;
        DWORD view;
        bool per_user;
    };
    const Hive hives[] = {{HKEY_CURRENT_USER, 0, true},
                          {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY, false},
                          {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY, false}};
    const std::wstring updater = L"SOFTWARE\\Microsoft\\EdgeUpdate\\";
    std::vector<RuntimeRecord> records;
    for (const ChannelKey& c : channel_keys) {
        for (const Hive& h : hives) {
            RuntimeRecord r;
            r.channel = c.channel;
            r.per_user = h.per_user;
            const std::wstring state = updater + L"ClientState\\" + c.id;
            const std::wstring client = updater + L"Clients\\" + c.id;
            r.version_folder = text_or_empty(registry_value(h.root, state, L"EBWebView", h.view));
            r.version = text_or_empty(registry_value(h.root, client, L"pv", h.view));
            r.location = text_or_empty(registry_value(h.root, client, L"location", h.view));
            if (!r.version_folder.empty() || !r.version.empty()) records.push_back(std::move(r));
        }
    }
    return records;
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) out = path;
    CoTaskMemFree(path);
    return out;
}

// Known folders: Program Files comes from the machine's own settings, never from the user's
// environment variables.
Folders system_folders() {
    return {known_folder(FOLDERID_ProgramFiles), known_folder(FOLDERID_ProgramFilesX86),
            known_folder(FOLDERID_LocalAppData)};
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD n =
            GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return std::nullopt;
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);
    }
}

OverrideSources override_sources(const std::wstring& program_name) {
    const std::wstring policies = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\";
    OverrideSources sources;
    for (const SettingName& name : setting_names) {
        SettingSources& s = sources[static_cast<std::size_t>(name.setting)];
        s.variable = environment_variable(name.variable);
        const std::wstring key = policies + name.policy;
        s.machine = {registry_value(HKEY_LOCAL_MACHINE, key, program_name.c_str()),
                     registry_value(HKEY_LOCAL_MACHINE, key, L"*")};
        s.user = {registry_value(HKEY_CURRENT_USER, key, program_name.c_str()),
                  registry_value(HKEY_CURRENT_USER, key, L"*")};
    }
    return sources;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A fixed-version runtime's version, from its client library's version resource (read as
// data: nothing of the file runs).
std::optional<Version> library_version(const std::wstring& library) {
    HMODULE file = LoadLibraryExW(library.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!file) return std::nullopt;
    std::optional<Version> version;
    if (HRSRC found = FindResourceW(file, MAKEINTRESOURCEW(1), RT_VERSION)) {
        if (HGLOBAL loaded = LoadResource(file, found)) {
            version = resource_file_version(std::string_view(
                static_cast<const char*>(LockResource(loaded)), SizeofResource(file, found)));
        }
    }
    FreeLibrary(file);
    return version;
}

std::wstring file_name(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring parent_folder(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// The client library of the fixed-version runtime an administrator's setting names:
// administrators name it on purpose, so it is taken as it is or the start fails, and nothing
// installed is tried instead.
Outcome<std::wstring> fixed_runtime(const Overrides& overrides, const std::wstring& program_folder,
                                    bool elevated) {
    using Found = Outcome<std::wstring>;
    const std::wstring& folder = *overrides.browser_folder;
    std::wstring library = client_library(beside_program(folder, program_folder));
    if (!is_file(library)) {
        return Found::fail("由 " + to_utf8(overrides.browser_folder_source) +
                           " 指定的 WebView2 运行时文件夹 " + to_utf8(folder) + " 中没有 " +
                           to_utf8(library));
    }
    InstalledChoice refused;
    // Even a machine policy's folder: a relative one lies beside this program, which may sit in
    // the user's Downloads.
    if (elevated && !under_program_files(library, system_folders())) {
        refused.refusal = Refusal::outside_program_files;
        return Found::fail(refusal_text(refused));
    }
    const auto version = library_version(library);
    if (version && *version < minimum_runtime_version) {
        refused.refusal = Refusal::too_old;
        refused.newest_too_old = *version;
        return Found::fail(refusal_text(refused));
    }
    return Found::ok(std::move(library));
}

// The client library of the first installed runtime the loader would take.
Outcome<std::wstring> installed_runtime(const Overrides& overrides, bool elevated) {
    InstalledSearch search;
    search.records = installed_records();
    search.folders = system_folders();
    search.least_stable_first = overrides.least_stable_first;
    search.elevated = elevated;
    const InstalledChoice chosen = choose_installed_runtime(search, is_file);
    if (chosen.library.empty()) return Outcome<std::wstring>::fail(refusal_text(chosen));
    return Outcome<std::wstring>::ok(chosen.library);
}

// The runtime's client library this run would load, and what it was found by.
struct Located {
    Overrides overrides;
    std::wstring program_folder;
    int kind = installed_kind;
    std::wstring library;
};

Outcome<Located> locate(bool elevated) {
    Located out;
    const auto self = platform::current_executable_path();
    const std::wstring program =
        self ? platform::win32::to_wide(self.value()).value_or(L"") : std::wstring();
    out.program_folder = parent_folder(program);
    // The program's own policies are named after its file, whatever it was renamed to.
    out.overrides = resolve_overrides(override_sources(file_name(program)), elevated);
    const bool fixed = out.overrides.browser_folder.has_value();
    out.kind = fixed ? fixed_version_kind : installed_kind;
    auto found = fixed ? fixed_runtime(out.overrides, out.program_folder, elevated)
                       : installed_runtime(out.overrides, elevated);
    if (!found) return Outcome<Located>::fail(found.error());
    out.library = std::move(found).value();
    return Outcome<Located>::ok(std::move(out));
}

// The runtime reads the user's WEBVIEW2_* variables itself (further browser arguments such as a
// debugging port, another runtime folder): an elevated run removes them all from its own
// environment before the runtime loads.
void remove_runtime_variables() {
    std::vector<std::wstring> names;
    platform::win32::for_each_variable([&](std::wstring_view name, std::wstring_view) {
        if (is_runtime_variable(name)) names.emplace_back(name);
    });
    for (const std::wstring& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
}

}  // namespace

std::optional<std::string> Runtime::refusal_when_elevated() {
    const auto found = locate(true);
    if (found) return std::nullopt;
    return found.error();
}

Outcome<Runtime> Runtime::find() {
    const bool elevated = platform::runs_elevated();
    if (elevated) remove_runtime_variables();
    auto located = locate(elevated);
    if (!located) return Outcome<Runtime>::fail(located.error());
    Runtime runtime;
    runtime.overrides_ = std::move(located.value().overrides);
    runtime.program_folder_ = std::move(located.value().program_folder);
    runtime.kind_ = located.value().kind;
    const std::wstring& library = located.value().library;

    // Its own folder and the system's, never the current folder or PATH.
    runtime.library_ = LoadLibraryExW(
        library.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!runtime.library_) {
        return Outcome<Runtime>::fail("无法加载 WebView2 运行时 " + to_utf8(library) + "：" +
                                      platform::last_system_error_text());
    }
    if (!GetProcAddress(runtime.library_, create_entry)) {
        return Outcome<Runtime>::fail("WebView2 运行时 " + to_utf8(library) +
                                      " 没有创建环境的入口：" + platform::last_system_error_text());
    }
    return Outcome<Runtime>::ok(std::move(runtime));
}

std::wstring Runtime::data_folder(const std::wstring& ours) const {
    const auto& named = overrides_.user_data_folder;
    return named ? beside_program(*named, program_folder_) : ours;
}

HRESULT Runtime::create_environment(const std::wstring& user_data_folder, const Pump& pump,
                                    Com<ICoreWebView2Environment>& environment) const {
    auto create = reinterpret_cast<CreateEnvironment>(
        reinterpret_cast<void*>(GetProcAddress(library_, create_entry)));
    Com<ICoreWebView2EnvironmentOptions> options(
        new Options(overrides_.arguments.value_or(std::wstring())));
    auto made = std::make_shared<Com<ICoreWebView2Environment>>();
    auto answer = std::make_shared<std::optional<HRESULT>>();
    auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        std::function<HRESULT(HRESULT, ICoreWebView2Environment*)>(
            [answer, made](HRESULT result, ICoreWebView2Environment* env) {
                if (SUCCEEDED(result) && env) *made = Com<ICoreWebView2Environment>::borrow(env);
                *answer = result;
                return S_OK;
            }));
    HRESULT hr = create(true, kind_, user_data_folder.c_str(), options.get(), handler.get());
    if (SUCCEEDED(hr)) {
        pump([&] { return answer->has_value(); });
        hr = answer->value_or(E_ABORT);
    }
    if (!*made) return FAILED(hr) ? hr : E_FAIL;
    environment = *made;
    return S_OK;
}

}  // namespace velmar::shell::webview2
