#pragma once
// Legacy code page decoding.
#include <optional>
#include <string>
#include <string_view>

namespace velmar::platform {

// Decodes bytes of code page 936 (GBK) to UTF-8. Strict: any invalid or incomplete sequence
// gives nothing.
std::optional<std::string> decode_cp936(std::string_view bytes);

}  // namespace velmar::platform
