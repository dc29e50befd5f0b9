#pragma once
// Just enough COM for WebView2: the owning pointer, and handler objects made from lambdas.
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>

#include <atomic>
#include <functional>
#include <utility>

#include "WebView2.h"
#include "platform/system_error.hpp"
#include "platform/win32/com.hpp"
#include "platform/win32/wide.hpp"
#include "util/outcome.hpp"

namespace velmar::shell::webview2 {

// The platform's owning pointer and COM scope, under the names the shell uses.
using platform::win32::Com;
using platform::win32::ComScope;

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
VELMAR_WEBVIEW2_IID(ICoreWebView2ProcessFailedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2ContextMenuRequestedEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2ContentLoadingEventHandler)
VELMAR_WEBVIEW2_IID(ICoreWebView2EnvironmentOptions)
VELMAR_WEBVIEW2_IID(ICoreWebView2EnvironmentOptions4)
VELMAR_WEBVIEW2_IID(ICoreWebView2CustomSchemeRegistration)
#undef VELMAR_WEBVIEW2_IID

// Reference counting and QueryInterface for an object of ours that implements `Interfaces`;
// IUnknown is answered with the first. It starts with one reference, its creator's.
template <class First, class... More>
class ComObject : public First, public More... {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_of<First>())) {
            *out = static_cast<First*>(this);
        }
        ((!*out && IsEqualIID(iid, iid_of<More>()) ? void(*out = static_cast<More*>(this))
                                                   : void()),
         ...);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

  protected:
    virtual ~ComObject() = default;

  private:
    std::atomic<ULONG> refs_{1};
};

// A handler object of interface I whose Invoke calls `fn`.
template <class I, class... Args>
class Handler final : public ComObject<I> {
  public:
    explicit Handler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

  private:
    std::function<HRESULT(Args...)> fn_;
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

inline std::wstring wide(std::string_view text) {
    return platform::win32::to_wide(text).value_or(L"");
}

// Done, or the failed step with the system's text for `hr`.
inline Outcome<Done> checked(HRESULT hr, std::string_view step) {
    if (SUCCEEDED(hr)) return Outcome<Done>::ok({});
    return Outcome<Done>::fail(std::string(step) + "：" +
                               platform::system_error_text(static_cast<int>(hr)));
}

}  // namespace velmar::shell::webview2
