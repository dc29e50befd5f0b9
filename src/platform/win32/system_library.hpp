#pragma once
// Functions of the system libraries that are not known DLLs (dwmapi, iphlpapi, powrprof and
// the like). Windows looks for a static import of such a library in the program's own folder
// first, where a planted copy would load, also into the elevated restart; so the program imports
// only known DLLs, which always come from System32, and takes the others from System32 itself.

namespace velmar::platform::win32 {

// `name` of `library` loaded from System32, or null when either is missing.
void* system_function(const wchar_t* library, const char* name);

// The same, typed: `system_call<decltype(&GetIfTable2)>(L"iphlpapi.dll", "GetIfTable2")`. A
// declaration named only inside decltype makes no import.
template <class F>
F system_call(const wchar_t* library, const char* name) {
    return reinterpret_cast<F>(system_function(library, name));
}

}  // namespace velmar::platform::win32
