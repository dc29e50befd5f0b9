#pragma once
// The page files, stored Brotli-compressed in the executable and served by URL path.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmar::shell {

// One packed file, as the build step writes it.
struct PackedAsset {
    std::string_view path;    // URL path on the page's origin, such as "/assets/index-abc.js"
    std::string_view brotli;  // raw Brotli stream of the file
    std::size_t size;         // the file's size before compression
};

struct Asset {
    std::string bytes;
    std::string_view content_type;
};

// The content type that fits a path's extension; "application/octet-stream" when none does.
std::string_view content_type_for(std::string_view path);

class AssetTable {
  public:
    AssetTable() = default;
    explicit AssetTable(std::span<const PackedAsset> entries) : entries_(entries) {}

    std::span<const PackedAsset> entries() const { return entries_; }

    // The decompressed file at `path` ("/" means "/index.html"; a query or fragment is ignored),
    // or nothing when the path is not in the table or its stream does not decode to the size
    // recorded for it.
    std::optional<Asset> lookup(std::string_view path) const;

  private:
    std::span<const PackedAsset> entries_;
};

}  // namespace velmar::shell
