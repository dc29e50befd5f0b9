#pragma once
// The machine's mail handler replaced by another command while a test runs.
#include <windows.h>

#include <string>

// The machine's mail handler replaced by `command` (a start of it from the program can then be
// seen), the one before put back when it goes.
class MailHandler {
  public:
    explicit MailHandler(const std::wstring& command) {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key, nullptr);
        wchar_t old[1024] = L"";
        DWORD bytes = sizeof old;
        if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                             &bytes) == ERROR_SUCCESS) {
            old_ = old;
        }
        set(command);
    }
    MailHandler(const MailHandler&) = delete;
    MailHandler& operator=(const MailHandler&) = delete;
    ~MailHandler() {
        set(old_);
        RegCloseKey(key);
    }

  private:
    void set(const std::wstring& value) {
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    static constexpr const wchar_t* key_ = L"Software\\Classes\\mailto\\shell\\open\\command";
    HKEY key = nullptr;
    std::wstring old_;
};
