#include "platform/elevated_environment.hpp"

namespace velmar::platform {

bool narrows_elevated_environment() {
    return false;
}

}  // namespace velmar::platform
