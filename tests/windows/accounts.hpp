#pragma once
// Accounts of access lists as their text form ("S-1-5-32-544" for the administrators).
#include <windows.h>
// After windows.h, which it builds on.
#include <sddl.h>

#include <string>

inline std::string sid_text(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string out = text;
    LocalFree(text);
    return out;
}

// The user this process runs as.
inline std::string own_user_sid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "?";
    BYTE buffer[512];
    DWORD size = 0;
    const bool ok = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    return ok ? sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : "?";
}

inline constexpr const char* kAdministrators = "S-1-5-32-544";
inline constexpr const char* kSystem = "S-1-5-18";
