#pragma once
// Just enough COM for WebView2: an owning pointer, and handler objects made from lambdas.
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <utility>

#include "WebView2.h"

namespace velmar::shell::webview2 {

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
    template <class U>
    Com<U> as(const IID& iid) const {
        Com<U> out;
        if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
        return out;
    }

  private:
    T* p_ = nullptr;
};

// The interface identifier of each handler interface we implement.
template <class I>
const IID& iid_of();
#define VELMAR_WEBVIEW2_IID(I)      \
    template <>                     \
    inline const IID& iid_of<I>() { \
        return IID_##I;             \
    }
VELMAR_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2WebResourceRequestedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2NavigationStartingEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2NewWindowRequestedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2WebMessageReceivedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2PermissionRequestedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2WindowCloseRequestedEventHandler)
#undef VELMAR_WEBVIEW2_IID

// A handler object of interface I whose Invoke calls `fn`; the caller holds the first reference.
template <class I, class... Args>
class Handler final : public I {
  public:
    explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_of<I>())) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

  private:
    std::function<HRESULT(Args...)> fn_;
    std::atomic<ULONG> refs_{1};
};

template <class I, class... Args>
Com<I> make_handler(std::function<HRESULT(Args...)> fn) {
    return Com<I>(new Handler<I, Args...>(std::move(fn)));
}

// A text WebView2 handed over, freed with CoTaskMemFree.
class CoText {
  public:
    CoText() = default;
    CoText(const CoText&) = delete;
    CoText& operator=(const CoText&) = delete;
    ~CoText() { CoTaskMemFree(p_); }
    LPWSTR* put() { return &p_; }
    const wchar_t* get() const { return p_ ? p_ : L""; }

  private:
    LPWSTR p_ = nullptr;
};

}  // namespace velmar::shell::webview2
