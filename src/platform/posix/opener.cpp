// Opens through GIO, which picks the desktop's default application for the address's scheme or
// the file's type.
#include <gio/gio.h>

#include <filesystem>
#include <system_error>

#include "platform/opener.hpp"

namespace velmar::platform {
namespace {

// No launch context is passed; when GError is set, its message is copied before it is freed.
std::optional<std::string> launch_default(const char* uri) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri, nullptr, &error)) return std::nullopt;
    std::string cause = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return cause;
}

}  // namespace

std::optional<std::string> open_url_with_default(std::string_view url) {
    // The temporary string lives to the end of the full expression, so its pointer stays valid
    // through the launch.
    return launch_default(std::string(url).c_str());
}

std::optional<std::string> open_path_with_default(std::string_view path) {
    std::error_code ec;
    // g_filename_to_uri takes only absolute filenames, so the path is resolved against the current
    // folder; if that fails, the path is passed as given.
    std::filesystem::path absolute = std::filesystem::absolute(std::string(path), ec);
    if (ec) absolute = std::string(path);
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &error);
    if (!uri) {
        std::string cause = error && error->message ? error->message : "unknown error";
        if (error) g_error_free(error);
        return cause;
    }
    auto result = launch_default(uri);
    g_free(uri);
    return result;
}

}  // namespace velmar::platform
