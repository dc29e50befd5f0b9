/*
 * Carries calls from the page to native code. make_process_key makes a per-process secret.
 * page_script injects a frozen window.__velmarBridge that starts every message with that key.
 * handle checks the frame, origin, JSON shape and key before routing a call, either to a plug-in
 * after the permission check or to the application's handler. Every path answers through
 * answer_once: its shared Once state lets the first reply through and drops later ones. It also
 * sends an error when the responder is destroyed unused, and moves each delivery onto the main
 * thread.
 */
#include "shell/bridge.hpp"

#include <atomic>
#include <random>

#include "util/text.hpp"

namespace velmar::shell {

using report::JsonValue;

std::string make_process_key() {
    std::random_device random;
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (int i = 0; i < 4; ++i) {
        // Takes the low 32 bits of each of four draws, lowest hex digit first: a draw of
        // 0x1234abcd adds "dcba4321".
        auto word = random();
        for (int j = 0; j < 8; ++j, word >>= 4) key += digits[word & 0xf];
    }
    return key;
}

bool is_page_url(std::string_view url) {
    return url.size() > page_origin.size() && url.substr(0, page_origin.size()) == page_origin &&
           url[page_origin.size()] == '/';
}

namespace {

// One instance is shared by every copy of a wrapped responder; the atomic flag lets exactly one
// reply through even when threads race.
struct Once {
    Responder respond;
    WindowHost& host;
    std::atomic<bool> answered{false};

    Once(Responder r, WindowHost& h) : respond(std::move(r)), host(h) {}
    // Runs once the last copy of the wrapper is gone; if nothing was answered by then, the page
    // still gets an error, so its promise settles.
    ~Once() {
        if (!answered.exchange(true)) {
            deliver(respond, host, reply_error("the call ended without an answer"));
        }
    }
    static void deliver(const Responder& respond, WindowHost& host, Reply reply) {
        // Off the main thread, copies of the responder and the reply are posted to the host, so
        // the page's responder runs only on the main thread.
        if (host.on_main_thread()) {
            respond(std::move(reply));
        } else {
            host.post([respond, reply = std::move(reply)]() mutable { respond(std::move(reply)); });
        }
    }
};

}  // namespace

Responder answer_once(Responder respond, WindowHost& host) {
    auto once = std::make_shared<Once>(std::move(respond), host);
    // Each copy of the returned function holds the shared Once, keeping it alive until the last
    // copy is dropped.
    return [once](Reply reply) {
        if (once->answered.exchange(true)) return;
        Once::deliver(once->respond, once->host, std::move(reply));
    };
}

Bridge::Bridge(std::string key, PermissionSet permissions,
               std::vector<std::unique_ptr<Plugin>> plugins, CommandHandler handler,
               WindowHost& host)
    : key_(std::move(key)),
      permissions_(std::move(permissions)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      host_(host) {}

std::string Bridge::page_script(std::string_view transport) const {
    // The message text starts with the key as a JSON string; the script holds that text as a
    // string literal of its own.
    std::string key_json;
    // For key ab the message text begins {"key":"ab","id": and prefix_literal is that text encoded
    // again as a JSON string, so the script can hold it as a literal.
    report::append_json_string(key_json, key_);
    std::string prefix_literal;
    report::append_json_string(prefix_literal, "{\"key\":" + key_json + ",\"id\":");
    // The key lives only in this closure, injected into our own top frame before any page
    // script runs. Everything the call path uses is taken now and the message text is joined
    // from primitives, so page code that later wraps JSON.stringify, toJSON, postMessage or
    // Reflect never sees the key.
    std::string script = R"JS((() => {
  if (window.__velmarBridge) return;
  const prefix = )JS" + prefix_literal +
                         R"JS(;
  const send = )JS" + std::string(transport) +
                         R"JS(;
  const stringify = JSON.stringify;
  const resolve = Promise.resolve.bind(Promise);
  let next = 0;
  const invoke = (cmd, args) => {
    next += 1;
    const message = prefix + next + ",\"cmd\":" + stringify(cmd) + ",\"args\":" +
      stringify(args === undefined ? {} : args) + "}";
    return resolve(send(message)).catch((e) => {
      throw e && typeof e.message === "string" ? e.message : String(e);
    });
  };
  Object.defineProperty(window, "__velmarBridge", {
    value: Object.freeze({ invoke: Object.freeze(invoke) }),
    enumerable: false, configurable: false, writable: false,
  });
})();
)JS";
    // Plug-in scripts follow in plug-in order, each ended by a newline; an empty script adds
    // nothing.
    for (const auto& plugin : plugins_) {
        const std::string s = plugin->page_script();
        if (!s.empty()) script += s + "\n";
    }
    return script;
}

void Bridge::handle(std::string_view message, const MessageSource& source, Responder raw) {
    // Wrapped first, so each early return below still answers exactly once on the main thread.
    Responder respond = answer_once(std::move(raw), host_);
    // Frame and address are checked before the text is parsed, so a subframe or foreign page is
    // refused without its message being read.
    if (!source.top_frame || !is_page_url(source.url)) {
        return respond(reply_error("call refused: it does not come from the page's own frame"));
    }
    auto parsed = report::parse_json(message);
    if (!parsed || !parsed.value().is_object()) {
        return respond(reply_error("call refused: the message is not a JSON object"));
    }
    const JsonValue& m = parsed.value();
    const std::string* key = m.find_string("key");
    if (!key || *key != key_) return respond(reply_error("call refused: wrong or missing key"));
    const JsonValue* id = m.find("id");
    const std::string* cmd = m.find_string("cmd");
    if (!id || !id->is_number() || !cmd) {
        return respond(reply_error("call refused: id or cmd is missing"));
    }
    // A missing or null args becomes an empty object; any other value that is not an object is
    // refused.
    static const JsonValue no_args{JsonValue::Object{}};
    const JsonValue* args = m.find("args");
    if (!args || args->is_null()) args = &no_args;
    if (!args->is_object())
        return respond(reply_error("command " + *cmd + ": args is not an object"));

    // Every name with this prefix is settled by the plug-in route and never reaches the
    // application handler.
    if (cmd->starts_with("plugin:")) return dispatch_plugin(*cmd, *args, std::move(respond));
    // A handler that returns false has not answered, so the bridge reports not found, with the
    // name cut to 200 characters.
    if (!handler_ || !handler_(*cmd, *args, respond)) {
        respond(reply_error("command " + util::truncate_chars(*cmd, 200) + " not found"));
    }
}

void Bridge::dispatch_plugin(std::string_view cmd, const JsonValue& args, Responder respond) {
    const std::string_view rest = cmd.substr(std::string_view("plugin:").size());
    const auto bar = rest.find('|');
    // Needs a bar with text on both sides: "plugin:fs|read" gives name fs and operation read,
    // while "plugin:fs", "plugin:|read" and "plugin:fs|" are not found; the first bar splits, so
    // "a|b|c" gives operation "b|c".
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) {
        return respond(reply_error("command " + util::truncate_chars(cmd, 200) + " not found"));
    }
    const std::string_view name = rest.substr(0, bar), op = rest.substr(bar + 1);
    // The grant comes first: a refused call learns nothing about what exists.
    if (auto allowed = permissions_.check(name, op, args); !allowed) {
        return respond(reply_error(allowed.error()));
    }
    // Several plug-ins may share a name; the first whose handle accepts the operation answers, and
    // one that returns false has not answered.
    for (const auto& plugin : plugins_) {
        if (plugin->name() == name && plugin->handle(op, args, respond, host_)) return;
    }
    respond(reply_error("command " + util::truncate_chars(cmd, 200) + " not found"));
}

}  // namespace velmar::shell
