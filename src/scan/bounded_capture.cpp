#include "scan/bounded_capture.hpp"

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
    // A character split by the limit would make the kept text undecodable: drop its start.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
        const std::size_t length = sequence_length(lead);
        if (length == 0) continue;
        if (length > back) bytes.resize(bytes.size() - back);
        break;
    }
}

}  // namespace velmar::scan
