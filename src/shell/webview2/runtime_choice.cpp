#include "shell/webview2/runtime_choice.hpp"

#include <array>
#include <cstdint>

namespace velmar::shell::webview2 {
namespace {

using Version = std::array<std::uint32_t, 4>;

std::optional<Version> read_version(const std::wstring& text) {
    Version v{};
    std::size_t part = 0, digits = 0;
    for (wchar_t c : text) {
        if (c == L'.') {
            if (digits == 0 || ++part == v.size()) return std::nullopt;
            digits = 0;
        } else if (c >= L'0' && c <= L'9') {
            if (++digits > 9) return std::nullopt;
            v[part] = v[part] * 10 + static_cast<std::uint32_t>(c - L'0');
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || part != v.size() - 1) return std::nullopt;
    return v;
}

}  // namespace

std::optional<RuntimeRecord> choose_runtime(const std::vector<RuntimeRecord>& records) {
    std::optional<RuntimeRecord> best;
    Version best_version{};
    for (const RuntimeRecord& r : records) {
        const auto v = read_version(r.version);
        if (!v || *v == Version{} || r.location.empty()) continue;
        if (!best || *v > best_version) {
            best = r;
            best_version = *v;
        }
    }
    return best;
}

std::wstring client_library_path(const RuntimeRecord& record) {
    std::wstring path = record.location;
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    return path + record.version + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

}  // namespace velmar::shell::webview2
