#pragma once
// What administrators set for every WebView2 app, as the SDK's loader reads it: an environment
// variable first, then a policy of the machine, then one of the user; each policy named for the
// program (its file name) before the one for all programs ("*"). An elevated instance takes the
// machine's policies only: the environment and the user's hive are the signed-in user's to write.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::shell::webview2 {

enum class Setting {
    browser_folder,      // a fixed-version runtime's folder
    user_data_folder,    // the webview's data folder
    arguments,           // further browser arguments
    channel_preference,  // "1": the least stable channel first
    channel_search_kind  // the same preference under the SDK's newer name
};
constexpr std::size_t setting_count = 5;

struct SettingName {
    Setting setting;
    const wchar_t* variable;  // environment variable
    const wchar_t* policy;    // key under Software\Policies\Microsoft\Edge\WebView2
};
inline constexpr std::array<SettingName, setting_count> setting_names{{
    {Setting::browser_folder, L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"BrowserExecutableFolder"},
    {Setting::user_data_folder, L"WEBVIEW2_USER_DATA_FOLDER", L"UserDataFolder"},
    {Setting::arguments, L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"AdditionalBrowserArguments"},
    {Setting::channel_preference, L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
     L"ReleaseChannelPreference"},
    {Setting::channel_search_kind, L"WEBVIEW2_CHANNEL_SEARCH_KIND", L"ChannelSearchKind"},
}};

// One policy key's values; a number (REG_DWORD) is given as its decimal text.
struct PolicyValues {
    std::optional<std::wstring> program;  // the value named after our file
    std::optional<std::wstring> all;      // the value "*"
};

// Where one setting may come from.
struct SettingSources {
    std::optional<std::wstring> variable;
    PolicyValues machine, user;
};
using OverrideSources = std::array<SettingSources, setting_count>;

struct Overrides {
    std::optional<std::wstring> browser_folder;
    std::wstring browser_folder_source;  // the variable or policy that named it, for messages
    std::optional<std::wstring> user_data_folder;
    std::optional<std::wstring> arguments;
    bool least_stable_first = false;
};

// Whether an environment variable of `name` is one the runtime reads: "WEBVIEW2_" in any case.
bool is_runtime_variable(std::wstring_view name);

// Empty values count as unset.
Overrides resolve_overrides(const OverrideSources& sources, bool elevated);

}  // namespace velmar::shell::webview2
