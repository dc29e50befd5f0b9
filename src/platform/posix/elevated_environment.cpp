/*
 * On this platform the elevated environment is never narrowed, and there is no PowerShell program
 * and no system variables.
 */
#include "platform/elevated_environment.hpp"

namespace velmar::platform {

bool narrows_elevated_environment() {
    return false;
}

std::string system_powershell_program() {
    return {};
}

std::vector<std::pair<std::string, std::string>> system_variables() {
    return {};
}

}  // namespace velmar::platform
