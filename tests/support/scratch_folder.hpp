/*
 * Gives each test a temporary folder and scoped changes to environment variables. ScratchFolder
 * picks a random name under the platform's temp folder when it is built and creates that folder.
 * It hands out paths inside the folder as UTF-8 text, and its destructor deletes the whole tree.
 * ScopedEnv records a variable's prior value, then sets or removes the variable, and on
 * destruction puts the prior value back or removes it again; two instances on one variable restore
 * correctly only when destroyed in reverse order.
 */
#pragma once
// A fresh folder of its own for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "platform/temp_folder.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmar::testing {

// Goes through std::u8string so the bytes are read as UTF-8, not in the narrow code page that a
// std::string path would use on Windows.
inline std::filesystem::path fs_path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& tag = "t") {
        std::random_device rd;
        // value() throws when the platform gives no temp folder; two random_device draws make a
        // name clash between concurrent tests unlikely.
        path_ = fs_path(platform::temp_folder().value()) /
                fs_path("velmar-test-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string str() const { return utf8_of(path_); }
    std::string file(const std::string& name) const { return utf8_of(path_ / fs_path(name)); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

#ifdef _WIN32
// Sets an environment variable (or removes it, given nothing) for one scope. The process's own
// block, which children inherit and GetEnvironmentVariableW reads.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(wide(name)) {
        std::wstring buffer(32768, L'\0');
        const DWORD n = GetEnvironmentVariableW(name_.c_str(), buffer.data(), 32768);
        // Zero means unset or empty, and a value too long for the buffer makes n the needed size;
        // in both cases old_ stays empty, so the destructor removes the variable.
        if (n > 0 && n < 32768) old_ = buffer.substr(0, n);
        set(value ? std::optional<std::wstring>(wide(*value)) : std::nullopt);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    static std::wstring wide(const std::string& utf8) { return fs_path(utf8).wstring(); }
    void set(const std::optional<std::wstring>& value) {
        SetEnvironmentVariableW(name_.c_str(), value ? value->c_str() : nullptr);
    }
    std::wstring name_;
    std::optional<std::wstring> old_;
};
#else
// Sets an environment variable (or removes it, given nothing) for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name passed in must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};
#endif

}  // namespace velmar::testing
