#include "platform/library_search.hpp"

#include <windows.h>

namespace velmar::platform {

void restrict_library_search() {
    // Every Windows 10 has it; should it fail, the libraries we load ourselves still name
    // System32 on each call (system_library.hpp).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace velmar::platform
