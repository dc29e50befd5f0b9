#pragma once
// Which installed WebView2 runtime to start, decided on what was read of this Windows: the
// records the runtime's updater keeps of each channel, the folders runtimes install into, and
// whether a client library is where a record points. The search is the SDK loader's own, so the
// window opens wherever an app using that loader would find a runtime.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmar::shell::webview2 {

using Version = std::array<std::uint32_t, 4>;

// Four dotted numbers such as "120.0.2210.91"; nothing for any other text.
std::optional<Version> read_version(std::wstring_view text);
std::wstring version_text(const Version& version);

// The oldest runtime that registers custom schemes, which our page's origin is. The interface
// came with the SDK 1.0.1587.40, and an SDK 1.0.B.P is served by runtimes from N.0.B.P on, here
// 110.0.1587.40. An older runtime would start but never serve the page.
constexpr Version minimum_runtime_version{110, 0, 1587, 40};

// The channels the loader searches, most stable first: the WebView2 Runtime, then the preview
// channels of Microsoft Edge, which carry the same client library.
enum class Channel { runtime, beta, dev, canary };

// What the updater records of one channel, in the user's hive or the machine's.
struct RuntimeRecord {
    Channel channel = Channel::runtime;
    bool per_user = false;
    std::wstring version_folder;  // ClientState value "EBWebView": the folder of one version
    std::wstring version;         // Clients value "pv"
    std::wstring location;        // Clients value "location": the folder of the version folders
};

// Folders as the system names them (known folders, never environment variables).
struct Folders {
    std::wstring program_files;      // the 64-bit programs' folder
    std::wstring program_files_x86;  // where the machine-wide runtime installs itself
    std::wstring local_app_data;     // where a per-user runtime installs itself
};

struct InstalledSearch {
    // Every record read, in the loader's order within a channel: per user, then per machine.
    std::vector<RuntimeRecord> records;
    Folders folders;
    bool least_stable_first = false;  // the channel preference: Canary first, the Runtime last
    // An elevated instance trusts nothing the signed-in user can change: no per-user record, and
    // only a library under a Program Files folder, which only administrators can write.
    bool elevated = false;
};

// Why no installed runtime is usable, the most telling reason first.
enum class Refusal { too_old, only_for_user, outside_program_files, none_installed };

struct InstalledChoice {
    std::wstring library;  // the client library to load; empty when refused
    Version version{};
    Refusal refusal = Refusal::none_installed;
    bool records_stale = false;  // for Refusal::none_installed: records name folders without it
    Version newest_too_old{};    // for Refusal::too_old
};

// The first record, by channel and then in the records' order, whose client library exists,
// whose version is one and not older than the minimum, and which the run may trust.
// `library_exists` answers for a client library's path.
InstalledChoice choose_installed_runtime(
    const InstalledSearch& search, const std::function<bool(const std::wstring&)>& library_exists);

// The start-failure cause for a refusal.
std::string refusal_text(const InstalledChoice& choice);

// The client library for 64-bit programs inside a runtime's version folder, or inside the
// folder of a fixed-version runtime.
std::wstring client_library(std::wstring_view runtime_folder);

// `path` when it is absolute (a drive's root or a network share), otherwise taken relative to
// `program_folder`, as the loader takes the folders an app names.
std::wstring beside_program(std::wstring_view path, std::wstring_view program_folder);

// Whether `path` lies under one of the Program Files folders, written plainly: no "." or ".."
// part, no short (8.3) name, no stream name, no other form of the folder than the system's.
bool under_program_files(std::wstring_view path, const Folders& folders);

// The file version in a version resource (the bytes of RT_VERSION 1): what a fixed-version
// runtime's client library says it is. Nothing when the resource has no fixed part.
std::optional<Version> resource_file_version(std::string_view resource);

}  // namespace velmar::shell::webview2
