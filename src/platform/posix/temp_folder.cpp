#include "platform/temp_folder.hpp"

#include <cstdlib>

namespace velmar::platform {

Outcome<std::string> temp_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir != nullptr && *tmpdir != '\0') return Outcome<std::string>::ok(tmpdir);
    return Outcome<std::string>::ok("/tmp");
}

}  // namespace velmar::platform
