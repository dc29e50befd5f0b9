/*
 * Serves the page files packed into the executable by URL path. content_type_for picks a content
 * type from the path's extension. AssetTable::lookup finds the entry whose path matches exactly
 * and Brotli-decompresses it into a buffer sized from the recorded length.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace velmar::shell {

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".webp", "image/webp"},
        {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".ico", "image/x-icon"},
        {".jpg", "image/jpeg"},
        {".wasm", "application/wasm"},
        {".txt", "text/plain"},
        {".map", "application/json"},
    }};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot counts only after the last slash, so "/a.b/file" has no extension; matching is exact
    // and case-sensitive, so "/X.HTML" gets the default.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const auto ext = path.substr(dot);
        for (const auto& [e, type] : types) {
            if (e == ext) return type;
        }
    }
    return "application/octet-stream";
}

std::optional<Asset> AssetTable::lookup(std::string_view path) const {
    // Cut at the first ? or #, so "/app.js?v=2#top" looks up "/app.js".
    if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) {
        path = path.substr(0, end);
    }
    // Tested after the cut, so a bare "?x" also serves the start page.
    if (path == "/" || path.empty()) path = "/index.html";
    // Linear search; the first entry with the exact path is the one decoded.
    for (const auto& entry : entries_) {
        if (entry.path != path) continue;
        Asset asset{std::string(entry.size, '\0'), content_type_for(path)};
        // decoded goes in as the buffer's capacity and comes back as the bytes written; a stream
        // too long for it or too short to fill it gives nothing.
        std::size_t decoded = entry.size;
        const auto result = BrotliDecoderDecompress(
            entry.brotli.size(), reinterpret_cast<const std::uint8_t*>(entry.brotli.data()),
            &decoded, reinterpret_cast<std::uint8_t*>(asset.bytes.data()));
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
        return asset;
    }
    return std::nullopt;
}

}  // namespace velmar::shell
