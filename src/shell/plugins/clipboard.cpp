// The clipboard service; window main is granted none of it.
#include "shell/plugins/answer.hpp"

namespace velmar::shell {
namespace {

using plugins::answer;
using report::JsonValue;

// Offers only write_text, whose text argument reaches the host's clipboard unchanged; the answer
// is null or the host's error.
class ClipboardPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "clipboard-manager"; }
    bool handle(std::string_view op, const JsonValue& args, Responder respond,
                WindowHost& host) override {
        // Any other operation returns false and leaves respond uncalled.
        if (op != "write_text") return false;
        auto text = report::text_argument(args, "clipboard-manager.write_text", "text");
        // An argument error is answered here and still counts as handled.
        if (text.error) return respond(reply_error(*text.error)), true;
        answer(respond, host.write_clipboard_text(*text.value));
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> clipboard_manager_plugin() {
    return std::make_unique<ClipboardPlugin>();
}

}  // namespace velmar::shell
