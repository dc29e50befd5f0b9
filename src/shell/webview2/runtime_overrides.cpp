/*
 * Resolves each WebView2 setting from its sources in the loader's order and gathers the results
 * into one Overrides for the start. pick reads one setting from its environment variable, then the
 * machine's policy, then the user's. resolve_overrides calls pick once per setting, and lets the
 * channel preference fall back to its newer-named twin.
 */
#include "shell/webview2/runtime_overrides.hpp"

#include <utility>

#include "platform/win32/environment_block.hpp"

namespace velmar::shell::webview2 {
namespace {

struct Picked {
    std::wstring value;
    std::wstring source;
};

// Answers the first set value along the loader's order, with a source naming the variable or the
// policy for messages. Example: not elevated, variable empty, machine program value unset, machine
// "*" value "D:\rt": the result is {"D:\rt", policy label}.
std::optional<Picked> pick(const OverrideSources& sources, Setting setting, bool elevated) {
    const auto index = static_cast<std::size_t>(setting);
    const SettingSources& s = sources[index];
    const SettingName& name = setting_names[index];
    auto set = [](const std::optional<std::wstring>& v) { return v && !v->empty(); };
    // A data folder is one app's own: the loader takes no "*" value for it.
    const bool for_all = setting != Setting::user_data_folder;
    const std::wstring policy = std::wstring(L"策略 ") + name.policy;
    // An empty variable counts as unset, so it falls through to the policies rather than
    // overriding them.
    if (!elevated && set(s.variable)) return Picked{*s.variable, name.variable};
    // When elevated the second entry is null and is skipped, so only the machine's key is read.
    for (const PolicyValues* root : {&s.machine, elevated ? nullptr : &s.user}) {
        if (!root) continue;
        if (set(root->program)) return Picked{*root->program, policy};
        if (for_all && set(root->all)) return Picked{*root->all, policy};
    }
    return std::nullopt;
}

}  // namespace

bool is_runtime_variable(std::wstring_view name) {
    constexpr std::wstring_view prefix = L"WEBVIEW2_";
    return name.size() >= prefix.size() &&
           platform::win32::same_variable_name(name.substr(0, prefix.size()), prefix);
}

Overrides resolve_overrides(const OverrideSources& sources, bool elevated) {
    Overrides out;
    if (auto folder = pick(sources, Setting::browser_folder, elevated)) {
        out.browser_folder = std::move(folder->value);
        out.browser_folder_source = std::move(folder->source);
    }
    if (auto folder = pick(sources, Setting::user_data_folder, elevated))
        out.user_data_folder = std::move(folder->value);
    if (auto arguments = pick(sources, Setting::arguments, elevated))
        out.arguments = std::move(arguments->value);
    auto preference = pick(sources, Setting::channel_preference, elevated);
    // The newer name is read only when the older one gives nothing. Only the text "1" selects
    // least stable first; a REG_DWORD of 1 arrives as "1", and "0" or "2" keep the most stable
    // first.
    if (!preference) preference = pick(sources, Setting::channel_search_kind, elevated);
    out.least_stable_first = preference && preference->value == L"1";
    return out;
}

}  // namespace velmar::shell::webview2
