#pragma once
// Plug-ins: named groups of shell operations the page can call as "plugin:<name>|<operation>",
// each with an optional page script injected into the top frame before the page runs.
#include <memory>
#include <string>
#include <string_view>

#include "report/json.hpp"
#include "shell/host.hpp"
#include "shell/reply.hpp"

namespace velmar::shell {

struct AppConfig;

class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // Script text run at document start; it may call window.__velmarBridge.invoke.
    virtual std::string page_script() const { return {}; }
    // False when the plug-in has no such operation; otherwise `respond` is called exactly once.
    virtual bool handle(std::string_view operation, const report::JsonValue& args,
                        Responder respond, WindowHost& host) = 0;
};

// The window's own actions; always present, like the bridge.
std::unique_ptr<Plugin> window_plugin();

std::unique_ptr<Plugin> opener_plugin();
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> clipboard_manager_plugin();

}  // namespace velmar::shell
