/*
 * Implements the window, opener, dialog and clipboard-manager plug-ins, each a thin mapping from
 * operation names to WindowHost calls. handle reads and checks the arguments first and answers an
 * argument error through the Responder without touching the host. Otherwise the host's result
 * becomes the answer. The window, opener and dialog plug-ins also supply page scripts that call
 * back into them through the bridge, while the clipboard plug-in has none. An unknown operation
 * makes handle return false without responding.
 */
#include <optional>
#include <string>

#include "shell/plugin.hpp"

namespace velmar::shell {
namespace {

using report::JsonValue;

// Turns text into a quoted JSON string, since reply_value takes JSON text, as with "null" and
// "true".
std::string json_string(std::string_view text) {
    std::string out;
    report::append_json_string(out, text);
    return out;
}

// A finished host call answers JSON null; a failed one answers its error text.
void answer(Responder& respond, const Outcome<Done>& done) {
    respond(done ? reply_value("null") : reply_error(done.error()));
}

// ---- window -------------------------------------------------------------------------------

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

// Arguments are ignored; internal_toggle_maximize is the name the drag script uses and does the
// same as toggle_maximize.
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
            // Returning false leaves respond uncalled, as the Plugin contract requires for an
            // operation that does not exist.
            return false;
        }
        return true;
    }
};

// ---- opener -------------------------------------------------------------------------------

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

// Both operations take one text argument and pass it to the host unchanged.
class OpenerPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "opener"; }
    std::string page_script() const override { return std::string(opener_script); }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
        if (op == "open_url") {
            auto url = report::text_argument(args, "opener.open_url", "url");
            // The comma expression answers the argument error and still returns true, since the
            // operation exists and has been answered.
            if (url.error) return respond(reply_error(*url.error)), true;
            answer(respond, host.open_url(*url.value));
        } else if (op == "reveal_item_in_dir") {
            auto path = report::text_argument(args, "opener.reveal_item_in_dir", "path");
            if (path.error) return respond(reply_error(*path.error)), true;
            answer(respond, host.reveal_item(*path.value));
        } else {
            return false;
        }
        return true;
    }
};

// ---- dialog -------------------------------------------------------------------------------

// alert shows a native box and returns at once; confirm returns a promise of the answer.
constexpr std::string_view dialog_script = R"JS((() => {
  const bridge = window.__velmarBridge;
  if (!bridge) return;
  const text = (m) => (m === undefined ? "" : String(m));
  window.alert = (message) => {
    bridge.invoke("plugin:dialog|message", { message: text(message), buttons: "ok" }).catch(() => {});
  };
  window.confirm = (message) =>
    bridge.invoke("plugin:dialog|message", { message: text(message), buttons: "ok_cancel" })
      .then((text) => JSON.parse(text) === true);
})();)JS";

class DialogPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "dialog"; }
    std::string page_script() const override { return std::string(dialog_script); }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
        // respond moves into the helper, which answers either at once on bad arguments or later
        // from the host's callback.
        if (op == "save") {
            save(args, std::move(respond), host);
        } else if (op == "message") {
            message(args, std::move(respond), host);
        } else {
            return false;
        }
        return true;
    }

  private:
    // title and defaultPath are read as optional: a missing one leaves value empty and becomes an
    // empty string.
    static void save(const JsonValue& args, Responder respond, WindowHost& host) {
        constexpr std::string_view call = "dialog.save";
        SaveDialogOptions options;
        auto title = report::text_argument(args, call, "title", false);
        auto path = report::text_argument(args, call, "defaultPath", false);
        if (title.error || path.error) {
            // When both are wrong, the title error is reported.
            return respond(reply_error(title.error ? *title.error : *path.error));
        }
        options.title = title.value ? *title.value : "";
        options.default_path = path.value ? *path.value : "";
        // An absent or null filters argument means no filters. Anything else must be a list of
        // objects, each with a string name and a list of string extensions. Any break in that
        // shape refuses the whole call with one message before the dialog opens.
        if (const JsonValue* filters = args.is_object() ? args.find("filters") : nullptr;
            filters && !filters->is_null()) {
            const std::string bad =
                std::string(call) + ": argument filters is not a list of {name, extensions}";
            if (!filters->is_array()) return respond(reply_error(bad));
            for (const JsonValue& f : filters->as_array()) {
                const std::string* name = f.is_object() ? f.find_string("name") : nullptr;
                const JsonValue* exts = f.is_object() ? f.find("extensions") : nullptr;
                if (!name || !exts || !exts->is_array()) return respond(reply_error(bad));
                // Extensions are stored as given; nothing removes a leading dot.
                FileFilter filter{*name, {}};
                for (const JsonValue& e : exts->as_array()) {
                    if (!e.is_string()) return respond(reply_error(bad));
                    filter.extensions.push_back(e.as_string());
                }
                options.filters.push_back(std::move(filter));
            }
        }
        // respond is copied into the callback because the host answers once the dialog closes: an
        // error passes through, a cancel answers null, and a path answers as a JSON string.
        host.save_dialog(options, [respond](Outcome<std::optional<std::string>> chosen) {
            if (!chosen) return respond(reply_error(chosen.error()));
            respond(reply_value(chosen.value() ? json_string(*chosen.value()) : "null"));
        });
    }

    // Only message is required; title defaults to empty and buttons to "ok".
    static void message(const JsonValue& args, Responder respond, WindowHost& host) {
        constexpr std::string_view call = "dialog.message";
        auto text = report::text_argument(args, call, "message");
        auto title = report::text_argument(args, call, "title", false);
        auto buttons = report::text_argument(args, call, "buttons", false);
        if (text.error || title.error || buttons.error) {
            // Errors are reported in the order message, title, buttons.
            return respond(reply_error(*(text.error    ? text.error
                                         : title.error ? title.error
                                                       : buttons.error)));
        }
        const std::string kind = buttons.value ? *buttons.value : "ok";
        // Any other buttons value is refused before a box is shown.
        if (kind != "ok" && kind != "ok_cancel") {
            return respond(reply_error(std::string(call) + ": buttons must be ok or ok_cancel"));
        }
        MessageOptions options{title.value ? *title.value : "", *text.value, kind == "ok_cancel"};
        // The answer is always JSON true or false; the page's confirm parses it with JSON.parse.
        host.message_dialog(options,
                            [respond](bool ok) { respond(reply_value(ok ? "true" : "false")); });
    }
};

// ---- clipboard-manager --------------------------------------------------------------------

class ClipboardPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "clipboard-manager"; }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
        // write_text is the only operation; its text goes unchanged to the host's clipboard.
        if (op != "write_text") return false;
        auto text = report::text_argument(args, "clipboard-manager.write_text", "text");
        if (text.error) return respond(reply_error(*text.error)), true;
        // A host failure answers its error text; success answers null.
        answer(respond, host.write_clipboard_text(*text.value));
        return true;
    }
};

}  // namespace

// Each factory returns a new instance; the plug-ins hold no state of their own.
std::unique_ptr<Plugin> window_plugin() {
    return std::make_unique<WindowPlugin>();
}
std::unique_ptr<Plugin> opener_plugin() {
    return std::make_unique<OpenerPlugin>();
}
std::unique_ptr<Plugin> dialog_plugin() {
    return std::make_unique<DialogPlugin>();
}
std::unique_ptr<Plugin> clipboard_manager_plugin() {
    return std::make_unique<ClipboardPlugin>();
}

}  // namespace velmar::shell
