#include "scan/bounded_capture.hpp"

#include "util/utf8.hpp"

namespace velmar::scan {

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a continuation byte.
std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Where the bytes end without a UTF-8 sequence they cut short.
std::size_t utf8_cut(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const std::size_t length =
            sequence_length(static_cast<unsigned char>(bytes[bytes.size() - back]));
        if (length == 0) continue;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

// Where the bytes end without a code page 936 character they cut short. Its characters are
// one byte, or a lead byte 0x81 to 0xFE and one more; a second byte can look like a lead, so
// they are counted from the start.
std::size_t cp936_cut(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        if (at + length > bytes.size()) break;
        at += length;
    }
    return at;
}

}  // namespace

void BoundedCapture::append(std::string_view chunk) {
    std::string& bytes = output_.bytes;
    if (output_.cut) return;
    const std::size_t room = limit_ - bytes.size();
    if (chunk.size() <= room) {
        bytes.append(chunk);
        return;
    }
    bytes.append(chunk.substr(0, room));
    output_.cut = true;
    // A character split by the limit would make the kept text undecodable: drop its start, by
    // the rules of the encoding the text will be decoded in (UTF-8 when the rest is UTF-8).
    const std::size_t utf8_end = utf8_cut(bytes);
    bytes.resize(util::is_valid_utf8(std::string_view(bytes).substr(0, utf8_end))
                     ? utf8_end
                     : cp936_cut(bytes));
}

}  // namespace velmar::scan
