#pragma once
// COM for the length of a scope, and an owning interface pointer.
#include <windows.h>
// After windows.h, which it builds on.
#include <objbase.h>

#include <utility>

namespace velmar::platform::win32 {

// COM (a single-threaded apartment) on this thread until the scope ends; a thread that has it
// already keeps it as it was.
class ComScope {
  public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(hr_)) CoUninitialize();
    }
    HRESULT result() const { return hr_; }

  private:
    HRESULT hr_;
};

// Owns one reference.
template <class T>
class Com {
  public:
    Com() = default;
    explicit Com(T* owned) : p_(owned) {}
    Com(const Com& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    Com& operator=(Com o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Com() {
        if (p_) p_->Release();
    }
    // Takes a new reference to a borrowed pointer.
    static Com borrow(T* p) {
        if (p) p->AddRef();
        return Com(p);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out parameters: releases what is held first.
    T** put() {
        *this = Com();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    template <class U>
    Com<U> as(const IID& iid) const {
        Com<U> out;
        if (p_) p_->QueryInterface(iid, out.put_void());
        return out;
    }

  private:
    T* p_ = nullptr;
};

}  // namespace velmar::platform::win32
