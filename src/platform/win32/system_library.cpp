#include "platform/win32/system_library.hpp"

#include <windows.h>

namespace velmar::platform::win32 {

void* system_function(const wchar_t* library, const char* name) {
    // The loader keeps one copy per library: a repeated load only counts a reference, and the
    // program never unloads them.
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace velmar::platform::win32
