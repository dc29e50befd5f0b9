#include "platform/library_search.hpp"

namespace velmar::platform {

// The dynamic loader takes its paths from the system and the program's own run path.
void restrict_library_search() {}

}  // namespace velmar::platform
