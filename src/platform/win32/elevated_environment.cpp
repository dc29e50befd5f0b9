#include "platform/elevated_environment.hpp"

namespace velmar::platform {

bool narrows_elevated_environment() {
    return true;
}

}  // namespace velmar::platform
