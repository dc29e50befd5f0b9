// The save dialog, and the native boxes that replace the page's alert and confirm.
#include <optional>
#include <string>

#include "platform/page_file.hpp"
#include "shell/plugins/answer.hpp"

namespace velmar::shell {
namespace {

using plugins::answer;
using report::JsonValue;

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

// Maps save to the host's save dialog and message to its message box; both answer through the
// host's callback, so respond is moved, not used at once.
class DialogPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "dialog"; }
    std::string page_script() const override { return std::string(dialog_script); }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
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
    // title and defaultPath are optional; a missing one becomes an empty string, and a title error
    // is reported before a path error.
    static void save(const JsonValue& args, Responder respond, WindowHost& host) {
        constexpr std::string_view call = "dialog.save";
        SaveDialogOptions options;
        auto title = report::text_argument(args, call, "title", false);
        auto path = report::text_argument(args, call, "defaultPath", false);
        if (title.error || path.error) {
            return respond(reply_error(title.error ? *title.error : *path.error));
        }
        options.title = title.value ? *title.value : "";
        options.default_path = path.value ? *path.value : "";
        // Absent or null filters mean none. Otherwise each entry must be an object with a string
        // name and a list of string extensions, or the whole call is refused with one message
        // before any dialog opens.
        if (const JsonValue* filters = args.is_object() ? args.find("filters") : nullptr;
            filters && !filters->is_null()) {
            const std::string bad =
                std::string(call) + ": argument filters is not a list of {name, extensions}";
            if (!filters->is_array()) return respond(reply_error(bad));
            for (const JsonValue& f : filters->as_array()) {
                const std::string* name = f.is_object() ? f.find_string("name") : nullptr;
                const JsonValue* exts = f.is_object() ? f.find("extensions") : nullptr;
                if (!name || !exts || !exts->is_array()) return respond(reply_error(bad));
                // Extensions are kept exactly as the page sent them.
                FileFilter filter{*name, {}};
                for (const JsonValue& e : exts->as_array()) {
                    if (!e.is_string()) return respond(reply_error(bad));
                    filter.extensions.push_back(e.as_string());
                }
                options.filters.push_back(std::move(filter));
            }
        }
        // The callback keeps its own copy of respond, since the host calls it only after the user
        // has answered the dialog.
        host.save_dialog(options, [respond](Outcome<std::optional<std::string>> chosen) {
            // The one path an elevated instance will write for its page; none after a cancel.
            platform::note_save_dialog_path(chosen && chosen.value()
                                                ? std::optional<std::string_view>(*chosen.value())
                                                : std::nullopt);
            // The path is noted before the page is answered, so it is on record once the page has
            // it; an error or a cancel is noted as nullopt. A cancel then answers null, and a path
            // answers as a JSON string.
            if (!chosen) return respond(reply_error(chosen.error()));
            respond(reply_value(chosen.value() ? plugins::json_string(*chosen.value()) : "null"));
        });
    }

    // message is required; title defaults to empty and buttons to "ok", the only other accepted
    // value being "ok_cancel".
    static void message(const JsonValue& args, Responder respond, WindowHost& host) {
        constexpr std::string_view call = "dialog.message";
        auto text = report::text_argument(args, call, "message");
        auto title = report::text_argument(args, call, "title", false);
        auto buttons = report::text_argument(args, call, "buttons", false);
        // The first error in the order message, title, buttons is the one reported.
        if (text.error || title.error || buttons.error) {
            return respond(reply_error(*(text.error    ? text.error
                                         : title.error ? title.error
                                                       : buttons.error)));
        }
        const std::string kind = buttons.value ? *buttons.value : "ok";
        if (kind != "ok" && kind != "ok_cancel") {
            return respond(reply_error(std::string(call) + ": buttons must be ok or ok_cancel"));
        }
        // ok_cancel asks the host for OK and Cancel buttons instead of OK alone.
        MessageOptions options{title.value ? *title.value : "", *text.value, kind == "ok_cancel"};
        // The answer is always JSON true or false, which the page's confirm reads with JSON.parse;
        // alert ignores it.
        host.message_dialog(options,
                            [respond](bool ok) { respond(reply_value(ok ? "true" : "false")); });
    }
};

}  // namespace

// Returns a new instance each call; the plug-in holds no state.
std::unique_ptr<Plugin> dialog_plugin() {
    return std::make_unique<DialogPlugin>();
}

}  // namespace velmar::shell
