#pragma once
// The WebView2 runtime installed on this Windows, found as its installer records itself, and the
// creation of a webview environment from it: our own small loader, so that the program needs no
// loader library beside it.
#include <functional>
#include <string>

#include "shell/webview2/com.hpp"
#include "util/outcome.hpp"

namespace velmar::shell::webview2 {

class Runtime {
  public:
    // Finds the newest runtime recorded machine-wide or for the user and loads its client
    // library; an error when none is installed or it cannot be loaded.
    static Outcome<Runtime> find();

    using Created = std::function<void(HRESULT, ICoreWebView2Environment*)>;
    // Starts creating an environment whose data lives in `user_data_folder` and which serves our
    // own URL scheme; `created` runs later on this thread's message loop. An error when the
    // runtime refuses to start.
    Outcome<Done> create_environment(const std::wstring& user_data_folder, Created created) const;

  private:
    HMODULE library_ = nullptr;  // kept loaded for the life of the process
};

}  // namespace velmar::shell::webview2
