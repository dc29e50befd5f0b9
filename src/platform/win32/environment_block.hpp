#pragma once
// This process's environment block, and variable names as Windows compares them.
#include <functional>
#include <optional>
#include <string_view>

namespace velmar::platform::win32 {

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN: by code unit, ignoring case, as Windows
// compares variable names (CompareStringOrdinal).
int compare_variable_names(std::wstring_view a, std::wstring_view b);
bool same_variable_name(std::wstring_view a, std::wstring_view b);

// The name of an environment entry "NAME=value". A hidden per-drive entry ("=C:=C:\\x") is named
// by what stands before its second "=". Nothing for an entry without "=" after its first
// character: it names no variable, and no variable of that name can be read or set.
std::optional<std::wstring_view> variable_name(std::wstring_view entry);

// Calls `visit` with the name and the whole entry of each variable of this process's
// environment, in the block's order; entries that name no variable are left out.
void for_each_variable(
    const std::function<void(std::wstring_view name, std::wstring_view entry)>& visit);

}  // namespace velmar::platform::win32
