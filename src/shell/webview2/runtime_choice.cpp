/*
 * Turns registry records of installed WebView2 runtimes into candidate version folders, picks the
 * first usable client library, and explains in a message why none was usable.
 * choose_installed_runtime orders the records by channel and expands each with version_folders. It
 * then tests each folder in turn: a version read from its name, the library's existence through
 * the caller's callback, the elevated-run rules, and the minimum version. refusal_text turns a
 * failed choice into text. The path helpers (beside_program, under_program_files) and
 * resource_file_version serve the caller's fixed-version path as well.
 */
#include "shell/webview2/runtime_choice.hpp"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/win32/wide.hpp"

namespace velmar::shell::webview2 {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Strips every trailing separator, so "C:\" becomes "C:" and joined() still yields "C:\name".
std::wstring_view without_trailing_separators(std::wstring_view path) {
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    return path;
}

// Exactly one backslash separates the parts whatever the folder ended with; an empty folder gives
// "\name".
std::wstring joined(std::wstring_view folder, std::wstring_view name) {
    return std::wstring(without_trailing_separators(folder)) + L"\\" + std::wstring(name);
}

// The folder of a channel's versions under Program Files (x86) or the user's local application
// data, as each channel installs itself.
const wchar_t* channel_folder(Channel channel) {
    switch (channel) {
        case Channel::runtime:
            return L"Microsoft\\EdgeWebView\\Application";
        case Channel::beta:
            return L"Microsoft\\Edge Beta\\Application";
        case Channel::dev:
            return L"Microsoft\\Edge Dev\\Application";
        case Channel::canary:
            return L"Microsoft\\Edge SxS\\Application";
    }
    // Only reached for a value outside the enum; joining the empty folder then adds nothing but a
    // separator that the next join trims.
    return L"";
}

// The version folders a record may mean, in the loader's order: the one the ClientState value
// names, else the recorded version inside the recorded location, else inside the channel's
// standard folder (many installs record no location at all).
std::vector<std::wstring> version_folders(const RuntimeRecord& r, const Folders& folders) {
    std::vector<std::wstring> out;
    // Taken as recorded, without checking it against the recorded version; folder_version later
    // drops it if its last part is not a version.
    if (!r.version_folder.empty()) out.emplace_back(without_trailing_separators(r.version_folder));
    const auto version = read_version(r.version);
    // 0.0.0.0 is what an uninstalled runtime leaves behind.
    if (version && *version != Version{}) {
        if (!r.location.empty()) out.push_back(joined(r.location, r.version));
        // Per-user records use local app data and machine ones Program Files (x86); an empty base,
        // from a failed known-folder lookup, skips this guess.
        const std::wstring& base = r.per_user ? folders.local_app_data : folders.program_files_x86;
        if (!base.empty())
            out.push_back(joined(joined(base, channel_folder(r.channel)), r.version));
    }
    return out;
}

// An installed runtime's version folder is named by its version.
std::optional<Version> folder_version(std::wstring_view folder) {
    const auto cut = folder.find_last_of(L"\\/");
    return read_version(cut == std::wstring_view::npos ? folder : folder.substr(cut + 1));
}

// Case-insensitive comparison of equal-length text, one character at a time, for Windows paths.
bool same_letters(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

std::string narrow(const std::wstring& text) {
    return platform::win32::to_utf8(text);
}

}  // namespace

// Accepts exactly four dot-separated parts of 1 to 9 digits. Nine digits keep each part below 2^32
// (999999999 fits). "1.2.3" fails at the end check, "1..2.3" at the empty part, and "1.2.3.4.5" at
// its fourth dot.
std::optional<Version> read_version(std::wstring_view text) {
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
    // Rejects a trailing dot and text with fewer than four parts; an empty string fails here too.
    if (digits == 0 || part != v.size() - 1) return std::nullopt;
    return v;
}

std::wstring version_text(const Version& v) {
    return std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]) + L"." + std::to_wstring(v[2]) +
           L"." + std::to_wstring(v[3]);
}

InstalledChoice choose_installed_runtime(
    const InstalledSearch& search, const std::function<bool(const std::wstring&)>& library_exists) {
    // Sorts pointers, leaving search.records as it is; the stable sort keeps the hive order within
    // one channel, and least_stable_first reverses only the channel order.
    std::vector<const RuntimeRecord*> order;
    for (const RuntimeRecord& r : search.records) order.push_back(&r);
    std::stable_sort(
        order.begin(), order.end(), [&](const RuntimeRecord* a, const RuntimeRecord* b) {
            return search.least_stable_first ? a->channel > b->channel : a->channel < b->channel;
        });

    InstalledChoice choice;
    // Each flag remembers that some candidate was skipped for that reason, for the refusal below.
    bool too_old = false, for_user = false, outside = false;
    for (const RuntimeRecord* r : order) {
        for (const std::wstring& folder : version_folders(*r, search.folders)) {
            const auto version = folder_version(folder);
            // A folder not named by a version is skipped without setting any flag.
            if (!version) continue;
            const std::wstring library = client_library(folder);
            // A record left by a runtime that is gone, or not yet complete: the next may do.
            if (!library_exists(library)) {
                // Read by refusal_text only when no other refusal applies.
                choice.records_stale = true;
                continue;
            }
            // Checked after existence, so a per-user runtime that is present gives only_for_user
            // rather than a stale record.
            if (search.elevated && r->per_user) {
                for_user = true;
                continue;
            }
            if (search.elevated && !under_program_files(library, search.folders)) {
                outside = true;
                continue;
            }
            if (*version < minimum_runtime_version) {
                // Keeps the highest of the too-old versions for the message.
                if (!too_old || *version > choice.newest_too_old) choice.newest_too_old = *version;
                too_old = true;
                continue;
            }
            choice.library = library;
            choice.version = *version;
            return choice;
        }
    }
    // Too old wins over every other reason, even when other candidates were skipped as per-user or
    // outside Program Files.
    choice.refusal = too_old    ? Refusal::too_old
                     : for_user ? Refusal::only_for_user
                     : outside  ? Refusal::outside_program_files
                                : Refusal::none_installed;
    return choice;
}

std::string refusal_text(const InstalledChoice& choice) {
    switch (choice.refusal) {
        case Refusal::too_old:
            return "WebView2 运行时 " + narrow(version_text(choice.newest_too_old)) +
                   " 版本过旧：需要 " + narrow(version_text(minimum_runtime_version)) +
                   " 或更新的版本（请更新 Microsoft Edge WebView2 Runtime）";
        case Refusal::only_for_user:
            return "WebView2 运行时只为当前用户安装，而以管理员身份运行时只使用为整台计算机"
                   "安装的运行时（请为所有用户安装 Microsoft Edge WebView2 Runtime，或不以管理员"
                   "身份启动）";
        case Refusal::outside_program_files:
            return "本机的 WebView2 运行时位于 Program Files 文件夹之外，而以管理员身份运行时"
                   "不从其他位置加载运行时";
        case Refusal::none_installed:
            break;
    }
    if (choice.records_stale) {
        return "未安装 WebView2 运行时（Microsoft Edge WebView2 Runtime 的记录所指的文件夹中"
               "没有它）";
    }
    return "未安装 WebView2 运行时（本机和当前用户均无 Microsoft Edge WebView2 Runtime 的"
           "记录）";
}

std::wstring client_library(std::wstring_view runtime_folder) {
    return joined(runtime_folder, L"EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

// "D:\rt" and "\\server\share" are kept as they are. Anything else is joined to the program
// folder, including "D:rt" and "\rt": "rt" with "C:\app" gives "C:\app\rt".
std::wstring beside_program(std::wstring_view path, std::wstring_view program_folder) {
    const bool drive_root =
        path.size() >= 3 && path[1] == L':' && is_separator(path[2]) && std::iswalpha(path[0]);
    const bool share = path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
    if (drive_root || share) return std::wstring(path);
    return joined(program_folder, path);
}

// The root must be at least three characters and be followed by a backslash and more text. Every
// later part must be non-empty, not "." or "..", and free of "~", ":" and "/". So "C:\Program
// Files\..\x" fails, and an empty known folder never matches.
bool under_program_files(std::wstring_view path, const Folders& folders) {
    for (std::wstring_view root :
         {std::wstring_view(folders.program_files), std::wstring_view(folders.program_files_x86)}) {
        root = without_trailing_separators(root);
        if (root.size() < 3 || path.size() <= root.size() + 1 || path[root.size()] != L'\\' ||
            !same_letters(path.substr(0, root.size()), root)) {
            continue;
        }
        bool plain = true;
        std::wstring_view rest = path.substr(root.size() + 1);
        while (plain) {
            const auto cut = rest.find(L'\\');
            const std::wstring_view part = rest.substr(0, cut);
            plain = !part.empty() && part != L"." && part != L".." &&
                    part.find_first_of(L"~:/") == std::wstring_view::npos;
            // The last part was just checked with the others; breaking here keeps `rest` from
            // being cut past its end.
            if (cut == std::wstring_view::npos) break;
            rest.remove_prefix(cut + 1);
        }
        if (plain) return true;
    }
    return false;
}

// Needs at least 56 bytes. The file version's high and low words sit 8 and 12 bytes after the
// signature; a high word of 0x00780000 gives 120.0.
std::optional<Version> resource_file_version(std::string_view resource) {
    // VS_VERSIONINFO: three 16-bit fields, the key "VS_VERSION_INFO" with its end (32 bytes),
    // padding to 32 bits, then VS_FIXEDFILEINFO, which opens with its signature.
    constexpr std::size_t fixed = 40;
    constexpr std::uint32_t signature = 0xFEEF04BD;
    auto dword = [&](std::size_t offset) {
        std::uint32_t v = 0;
        std::memcpy(&v, resource.data() + offset, sizeof v);
        return v;
    };
    if (resource.size() < fixed + 16 || dword(fixed) != signature) return std::nullopt;
    const std::uint32_t high = dword(fixed + 8), low = dword(fixed + 12);
    return Version{high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF};
}

}  // namespace velmar::shell::webview2
