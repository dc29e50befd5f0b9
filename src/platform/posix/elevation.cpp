/*
 * Effective user id 0 counts as administrator and elevated, never as elevated over a user.
 */
#include "platform/elevation.hpp"

#include <unistd.h>

namespace velmar::platform {

bool is_admin() {
    return ::geteuid() == 0;
}

bool runs_elevated() {
    return is_admin();
}

bool elevated_over_user() {
    return false;
}

}  // namespace velmar::platform
