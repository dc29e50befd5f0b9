#pragma once
// Which addresses belong to our page: the files it may load and the documents the webview may
// show, on our own origin only.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::shell::webview2 {

// The asset key a request asks for ("/index.html" for "velmar://localhost/index.html?x#y"), or
// nothing for an address on any other origin (another scheme, host, port or a user part).
std::optional<std::string> asset_key_for(std::string_view uri);

// The headers of an answer with a page file of `content_type`, or of a refusal (empty type).
std::string response_headers(std::string_view content_type);

// The address the window opens first: the start page on our origin.
std::string start_address(std::string_view start_page);

}  // namespace velmar::shell::webview2
