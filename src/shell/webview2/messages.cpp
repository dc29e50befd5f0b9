#include "shell/webview2/messages.hpp"

#include <cmath>

#include "report/json.hpp"
#include "shell/bridge.hpp"

namespace velmar::shell::webview2 {

std::optional<Envelope> read_envelope(std::string_view json) {
    auto parsed = report::parse_json(json);
    if (!parsed || !parsed.value().is_object()) return std::nullopt;
    const report::JsonValue& m = parsed.value();
    const report::JsonValue* seq = m.find("seq");
    const std::string* text = m.find_string("text");
    if (!seq || !seq->is_number() || !text) return std::nullopt;
    const double n = seq->as_number();
    constexpr double largest = 9007199254740992.0;  // 2^53: every smaller whole number is exact
    if (!(n >= 0 && n <= largest) || std::floor(n) != n) return std::nullopt;
    return Envelope{static_cast<std::uint64_t>(n), *text};
}

std::string answer_message(std::uint64_t seq, const Reply& reply) {
    std::string out = "{\"seq\":" + std::to_string(seq) +
                      ",\"ok\":" + (reply.ok ? "true" : "false") + ",\"text\":";
    report::append_json_string(out, reply.text);
    out += "}";
    return out;
}

std::string_view transport_script() {
    // Everything a call uses is taken at injection, before any page script runs: page code that
    // later replaces postMessage, Reflect.apply, Promise, Object.freeze or the Map methods never
    // sees a message text, which holds the bridge's key. Each posted message has no prototype,
    // so no toJSON the page adds to Object.prototype runs while the webview serializes it, and is
    // frozen; the calls waiting for their answers sit in a table without a prototype too.
    return R"JS(((webview, post, listen, apply, Promise, create, freeze) => {
  const pending = create(null);
  let seq = 0;
  apply(listen, webview, ["message", (e) => {
    const m = e.data;
    if (!m || typeof m.seq !== "number" || !(m.seq in pending)) return;
    const call = pending[m.seq];
    delete pending[m.seq];
    if (m.ok === true) call.resolve(m.text); else call.reject(String(m.text));
  }]);
  return freeze((text) => new Promise((resolve, reject) => {
    seq += 1;
    pending[seq] = freeze({ resolve, reject });
    const message = create(null);
    message.seq = seq;
    message.text = text;
    apply(post, webview, [freeze(message)]);
  }));
})(window.chrome.webview, window.chrome.webview.postMessage,
   window.chrome.webview.addEventListener, Reflect.apply, Promise, Object.create,
   Object.freeze))JS";
}

std::string top_frame_only(std::string_view script) {
    std::string prefix;
    report::append_json_string(prefix, std::string(page_origin) + "/");
    return "if (window === window.top && window.location.href.startsWith(" + prefix +
           ") && window.chrome && window.chrome.webview) {\n" + std::string(script) + "\n}\n";
}

}  // namespace velmar::shell::webview2
