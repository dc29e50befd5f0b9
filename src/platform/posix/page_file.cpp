// The development shell's page always speaks for its user (elevation.hpp): its writes are plain.
#include "platform/page_file.hpp"

#include "platform/text_file.hpp"

namespace velmar::platform {

void note_save_dialog_path(std::optional<std::string_view>) {}

std::optional<std::string> write_page_file(std::string_view path, std::string_view bytes) {
    return write_file_replacing(path, bytes);
}

}  // namespace velmar::platform
