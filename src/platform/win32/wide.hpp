#pragma once
// UTF-8 <-> UTF-16 for the wide-character APIs. Windows paths and texts never pass through the
// ANSI code page.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform::win32 {

// Strict: nothing when `text` is not well-formed UTF-8.
std::optional<std::wstring> to_wide(std::string_view text);

// UTF-16 to UTF-8. `faithful` (when given) tells whether every unit had a Unicode form; an
// unpaired surrogate becomes U+FFFD and clears it.
std::string to_utf8(std::wstring_view text, bool* faithful = nullptr);

}  // namespace velmar::platform::win32
