#include "platform/elevation.hpp"

#include <unistd.h>

namespace velmar::platform {

bool is_admin() {
    return ::geteuid() == 0;
}

}  // namespace velmar::platform
