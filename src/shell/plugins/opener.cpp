// Links meant for outside, handed to the system's default handler.
#include <string>

#include "shell/plugins/answer.hpp"

namespace velmar::shell {
namespace {

using plugins::answer;
using report::JsonValue;

// A click on a link meant for a new window (target _blank, or Ctrl or Shift held) with a web,
// mail or phone address goes to the default handler instead of the webview. Runs last (bubble
// phase on window), so clicks the page handled itself are left alone.
constexpr std::string_view opener_script = R"JS((() => {
  const bridge = window.__velmarBridge;
  if (!bridge) return;
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest("a[href]") : null;
    if (!link) return;
    if (!(link.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try { url = new URL(link.href, window.location.href); } catch { return; }
    if (!schemes.includes(url.protocol)) return;
    e.preventDefault();
    bridge.invoke("plugin:opener|open_url", { url: url.href }).catch(() => {});
  });
})();)JS";

class OpenerPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "opener"; }
    std::string page_script() const override { return std::string(opener_script); }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
        if (op == "open_url") {
            auto url = report::text_argument(args, "opener.open_url", "url");
            if (url.error) return respond(reply_error(*url.error)), true;
            later(host, std::move(respond),
                  [url = *url.value](WindowHost& h) { return h.open_url(url); });
        } else if (op == "reveal_item_in_dir") {
            auto path = report::text_argument(args, "opener.reveal_item_in_dir", "path");
            if (path.error) return respond(reply_error(*path.error)), true;
            later(host, std::move(respond),
                  [path = *path.value](WindowHost& h) { return h.reveal_item(path); });
        } else {
            return false;
        }
        return true;
    }

  private:
    // The system's shell may be busy or hung: it is asked on the main loop, never inside the
    // webview's event that brought the call, and the call is answered when it returns.
    template <class Open>
    static void later(WindowHost& host, Responder respond, Open open) {
        host.post([&host, respond = std::move(respond), open = std::move(open)]() mutable {
            answer(respond, open(host));
        });
    }
};

}  // namespace

std::unique_ptr<Plugin> opener_plugin() {
    return std::make_unique<OpenerPlugin>();
}

}  // namespace velmar::shell
