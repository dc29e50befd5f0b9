// The window's own actions, and the drag strip of the page that starts them.
#include <string>

#include "shell/plugins/answer.hpp"

namespace velmar::shell {
namespace {

using plugins::answer;
using report::JsonValue;

// A press of the primary button on an element marked as drag region starts a move; a second
// press within 500 ms toggles maximise instead. Counted here rather than from dblclick because
// the window manager may swallow the second click once a move has begun.
constexpr std::string_view window_script = R"JS((() => {
  const bridge = window.__velmarBridge;
  if (!bridge) return;
  const marker = "data-drag-region";
  let last = -1;
  window.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element) || !e.target.hasAttribute(marker)) return;
    e.preventDefault();
    const now = performance.now();
    if (e.detail === 2 || (last >= 0 && now - last < 500)) {
      last = -1;
      bridge.invoke("plugin:window|internal_toggle_maximize", {}).catch(() => {});
    } else {
      last = now;
      bridge.invoke("plugin:window|start_dragging", {}).catch(() => {});
    }
  }, true);
})();)JS";

class WindowPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "window"; }
    std::string page_script() const override { return std::string(window_script); }
    bool handle(std::string_view op, const JsonValue&, Responder respond,
                WindowHost& host) override {
        if (op == "minimize") {
            answer(respond, host.minimize());
        } else if (op == "toggle_maximize" || op == "internal_toggle_maximize") {
            answer(respond, host.toggle_maximize());
        } else if (op == "close") {
            answer(respond, host.close());
        } else if (op == "start_dragging") {
            answer(respond, host.start_dragging());
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> window_plugin() {
    return std::make_unique<WindowPlugin>();
}

}  // namespace velmar::shell
