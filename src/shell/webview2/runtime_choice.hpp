#pragma once
// Which installed WebView2 runtime to use, from what its installer records of itself: a version
// ("pv") and the folder it installed into ("location"), once machine-wide and once for the user.
#include <optional>
#include <string>
#include <vector>

namespace velmar::shell::webview2 {

struct RuntimeRecord {
    std::wstring version;   // four dotted numbers, such as "120.0.2210.91"
    std::wstring location;  // the folder holding one folder per version
};

// The newest usable record: one whose version reads as four numbers other than 0.0.0.0 (which an
// uninstalled runtime leaves behind) and whose location is not empty; nothing when none is.
std::optional<RuntimeRecord> choose_runtime(const std::vector<RuntimeRecord>& records);

// The runtime's client library for 64-bit programs inside the chosen record's folders.
std::wstring client_library_path(const RuntimeRecord& record);

}  // namespace velmar::shell::webview2
