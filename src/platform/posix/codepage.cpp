/*
 * Converts CP936 bytes to UTF-8 through iconv; any sequence that does not convert fails the whole
 * text.
 */
#include "platform/codepage.hpp"

#include <iconv.h>

#include <cerrno>

namespace velmar::platform {

std::optional<std::string> decode_cp936(std::string_view bytes) {
    iconv_t cd = ::iconv_open("UTF-8", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    std::string input(bytes);
    char* in = input.data();
    std::size_t in_left = input.size();
    char buf[1024];
    bool ok = true;
    while (in_left > 0) {
        char* dst = buf;
        std::size_t dst_left = sizeof buf;
        const std::size_t r = ::iconv(cd, &in, &in_left, &dst, &dst_left);
        out.append(buf, static_cast<std::size_t>(dst - buf));
        // E2BIG only means the 1 KiB buffer filled: its output is already appended, and the loop
        // goes on with a fresh buffer from where iconv stopped.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or an incomplete sequence at the end
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace velmar::platform
