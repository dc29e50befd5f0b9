#pragma once
// The WebView2 runtime of this Windows, found as the SDK's loader finds it, and the creation of a
// webview environment from it: our own small loader, so that the program needs no loader library
// beside it. What it reads of the system is here; what it decides is in runtime_choice and
// runtime_overrides.
#include <functional>
#include <optional>
#include <string>

#include "shell/webview2/com.hpp"
#include "shell/webview2/runtime_overrides.hpp"
#include "util/outcome.hpp"

namespace velmar::shell::webview2 {

class Runtime {
  public:
    // Finds the runtime an administrator's settings name, or else the first installed one the
    // loader would take, and loads its client library; an error when there is none this run may
    // use, or it cannot be loaded.
    static Outcome<Runtime> find();
    // Why an instance with administrator rights would find no runtime it may use on this
    // system, by the same rule as find() there; nothing when it would find one.
    static std::optional<std::string> refusal_when_elevated();

    // The data folder the environment will use: the one an administrator's setting names, else
    // `ours`.
    std::wstring data_folder(const std::wstring& ours) const;

    // Runs this thread's message loop until `answered` holds (or the loop ends).
    using Pump = std::function<void(const std::function<bool()>& answered)>;
    // Creates an environment whose data lives in `user_data_folder` and which serves our own
    // URL scheme, running `pump` while the runtime answers: S_OK with `environment` set, or the
    // runtime's failure (tried once; view_rules decides about another try).
    HRESULT create_environment(const std::wstring& user_data_folder, const Pump& pump,
                               Com<ICoreWebView2Environment>& environment) const;

  private:
    HMODULE library_ = nullptr;  // kept loaded for the life of the process
    int kind_ = 0;               // what the client library is told of how it was found
    Overrides overrides_;
    std::wstring program_folder_;
};

}  // namespace velmar::shell::webview2
