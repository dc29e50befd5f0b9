#pragma once
// Whether an elevated run keeps its environment from its children.

namespace velmar::platform {

// Whether an elevated run starts its children with only the system's own variables of its
// environment. Windows: yes, since an elevated process carries the signed-in user's variables,
// which any program of that user can set. POSIX, the development shell: no, its children inherit
// everything (its tests run as root, and its fake PowerShell launcher needs HOME, XDG_* and
// VELMAR_FAKE_*).
bool narrows_elevated_environment();

}  // namespace velmar::platform
