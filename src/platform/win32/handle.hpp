#pragma once
// An owned Windows handle, closed when destroyed.
#include <windows.h>

#include <utility>

namespace velmar::platform::win32 {

class Handle {
  public:
    Handle() = default;
    // Both null and INVALID_HANDLE_VALUE count as no handle.
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle& operator=(Handle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    explicit operator bool() const { return h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset() {
        if (h_ != nullptr) CloseHandle(std::exchange(h_, nullptr));
    }
    // Closes now and tells whether that worked (last error set otherwise).
    bool close() { return h_ == nullptr || CloseHandle(std::exchange(h_, nullptr)) != FALSE; }

  private:
    HANDLE h_ = nullptr;
};

}  // namespace velmar::platform::win32
