#include "platform/elevation.hpp"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include "platform/win32/administrators.hpp"
#include "platform/win32/handle.hpp"

namespace velmar::platform {

namespace {

// An unreadable token counts as elevated: the run then trusts as little as an elevated one.
bool token_elevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return true;
    const win32::Handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD bytes = 0;
    return !GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation,
                                &bytes) ||
           elevation.TokenIsElevated != 0;
}

}  // namespace

namespace win32 {

// What IsUserAnAdmin asks, asked as it asks it: whether the token holds the Administrators group
// enabled. (Wine's IsUserAnAdmin also counts the group where a limited token holds it for
// denying only.) A failed question counts as holding it.
bool holds_administrators() {
    unsigned char sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    return !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
           !CheckTokenMembership(nullptr, sid, &member) || member != FALSE;
}

}  // namespace win32

bool is_admin() {
    return IsUserAnAdmin() != FALSE;
}

bool runs_elevated() {
    return token_elevated() || win32::holds_administrators();
}

bool elevated_over_user() {
    return runs_elevated();
}

}  // namespace velmar::platform
