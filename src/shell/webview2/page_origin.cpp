#include "shell/webview2/page_origin.hpp"

#include "shell/bridge.hpp"

namespace velmar::shell::webview2 {

std::optional<std::string> asset_key_for(std::string_view uri) {
    if (!is_page_url(uri)) return std::nullopt;
    std::string_view path = uri.substr(page_origin.size());
    path = path.substr(0, path.find_first_of("?#"));
    return std::string(path);
}

std::string response_headers(std::string_view content_type) {
    if (content_type.empty()) return "Content-Type: text/plain\r\nCache-Control: no-store";
    // The files change only with the program; nothing may be kept beside another build's.
    return "Content-Type: " + std::string(content_type) + "\r\nCache-Control: no-store";
}

std::string start_address(std::string_view start_page) {
    return std::string(page_origin) + "/" + std::string(start_page);
}

}  // namespace velmar::shell::webview2
