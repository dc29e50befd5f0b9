#pragma once
// The application context from what the build compiled in.
#include "shell/context.hpp"

namespace velmar::lib {

Outcome<shell::AppContext> build_app_context();

}  // namespace velmar::lib
