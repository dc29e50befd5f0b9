// Our scheme's answers: the page files from memory, 404 for anything else.
#include <optional>
#include <string>

#include "shell/gtk/parts.hpp"

#ifdef VELMAR_AUTOMATION
#include <fstream>

#include "platform/environment.hpp"
#endif

namespace velmar::shell::gtk {
namespace {

constexpr char scheme[] = "velmar";

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const AssetTable*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Asset> asset;
    if (uri && path && is_page_url(uri)) asset = assets->lookup(path);

    GInputStream* stream;
    gint64 length = 0;
    if (asset) {
        length = static_cast<gint64>(asset->bytes.size());
        auto* bytes = new std::string(std::move(asset->bytes));
        GBytes* data = g_bytes_new_with_free_func(
            bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            bytes);
        stream = g_memory_input_stream_new_from_bytes(data);
        g_bytes_unref(data);
    } else {
        stream = g_memory_input_stream_new();
    }
#ifdef VELMAR_AUTOMATION
    // Tests check that the page asks for nothing outside its files.
    if (auto log = platform::get_env("VELMAR_TEST_REQUEST_LOG")) {
        std::ofstream(*log, std::ios::app)
            << (asset ? "200 " : "404 ") << (path ? path : "") << '\n';
    }
#endif
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    if (asset) {
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        webkit_uri_scheme_response_set_content_type(response,
                                                    std::string(asset->content_type).c_str());
    } else {
        webkit_uri_scheme_response_set_status(response, 404, "Not Found");
        webkit_uri_scheme_response_set_content_type(response, "text/plain");
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

}  // namespace

void serve_page_files(WebKitWebContext* context, const AssetTable& assets) {
    webkit_web_context_register_uri_scheme(context, scheme, &serve,
                                           const_cast<AssetTable*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

}  // namespace velmar::shell::gtk
