#pragma once
// The tokens the signed-in user's programs run with.
#include <windows.h>

// A primary token as `token` is, with the Administrators group for denying only, as Windows'
// own limited token holds it (wine's holds it enabled); nothing when it cannot be made. `token`
// is closed.
inline HANDLE without_administrators(HANDLE token) {
    if (token == nullptr) return nullptr;
    unsigned char administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    HANDLE restricted = nullptr;
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
        SID_AND_ATTRIBUTES deny_only{administrators, 0};
        CreateRestrictedToken(token, 0, 1, &deny_only, 0, nullptr, 0, nullptr, &restricted);
    }
    CloseHandle(token);
    return restricted;
}

// The limited token linked to ours, as the signed-in user starts the program (wine, like Windows,
// gives an administrator a limited token linked to the full one); nothing when ours is not
// elevated, which is then the standard one already.
inline HANDLE standard_user_token() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return nullptr;
    TOKEN_ELEVATION elevation{};
    TOKEN_LINKED_TOKEN linked{};
    DWORD bytes = 0;
    HANDLE primary = nullptr;
    if (GetTokenInformation(own, TokenElevation, &elevation, sizeof elevation, &bytes) &&
        elevation.TokenIsElevated &&
        GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &bytes)) {
        DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation,
                         TokenPrimary, &primary);
        CloseHandle(linked.LinkedToken);
    }
    CloseHandle(own);
    return without_administrators(primary);
}

// Our own full token with the Administrators group for denying only: the elevated token of a
// member of Backup Operators, whom UAC splits too, and whom IsUserAnAdmin calls standard.
inline HANDLE split_elevated_token() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY,
                          &own))
        return nullptr;
    return without_administrators(own);
}
