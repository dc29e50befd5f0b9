// Our scheme's answers: the page files from memory, 404 for anything else.
#include <optional>
#include <string>

#include "shell/gtk/parts.hpp"

#ifdef VELMAR_AUTOMATION
#include <fstream>
#include <string_view>

#include "platform/environment.hpp"
#endif

namespace velmar::shell::gtk {
namespace {

constexpr char scheme[] = "velmar";

#ifdef VELMAR_AUTOMATION
// Tests of the page's recovery: during the first page load (until the start page is asked for
// again) a file whose path starts with VELMAR_TEST_FAIL_FIRST_LOAD gets only its first half, as
// a broken read would.
bool fails_in_first_load(const char* path) {
    static int page_loads = 0;
    const std::string_view file(path);
    if (file == "/index.html") ++page_loads;
    auto prefix = platform::get_env("VELMAR_TEST_FAIL_FIRST_LOAD");
    return page_loads <= 1 && prefix && !prefix->empty() && file.starts_with(*prefix);
}
#endif

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const AssetTable*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Asset> asset;
    if (uri && path && is_page_url(uri)) asset = assets->lookup(path);
#ifdef VELMAR_AUTOMATION
    if (asset && fails_in_first_load(path)) asset->bytes.resize(asset->bytes.size() / 2);
#endif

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
