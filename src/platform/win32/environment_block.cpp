/*
 * Walks this process's environment block and extracts variable names, comparing them the way
 * Windows does. for_each_variable takes the block, steps through its NUL-terminated entries until
 * the empty entry that ends it, hands each entry that has a name to the visitor, and then frees
 * the block.
 */
#include "platform/win32/environment_block.hpp"

#include <windows.h>

#include <cwchar>

namespace velmar::platform::win32 {

int compare_variable_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

bool same_variable_name(std::wstring_view a, std::wstring_view b) {
    return compare_variable_names(a, b) == CSTR_EQUAL;
}

std::optional<std::wstring_view> variable_name(std::wstring_view entry) {
    // The search starts at index 1 so that a leading "=" belongs to the name ("=C:=C:\x" gives
    // "=C:"). An empty entry finds nothing.
    const std::size_t equals = entry.find(L'=', 1);
    if (equals == std::wstring_view::npos) return std::nullopt;
    return entry.substr(0, equals);
}

void for_each_variable(
    const std::function<void(std::wstring_view name, std::wstring_view entry)>& visit) {
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) return;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (const auto name = variable_name(entry)) visit(*name, entry);
    }
    FreeEnvironmentStringsW(block);
}

}  // namespace velmar::platform::win32
