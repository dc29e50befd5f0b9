#pragma once
// The command bridge: the page posts {key, id, cmd, args} as JSON text; each accepted or refused
// call is answered exactly once. Plug-in calls ("plugin:<name>|<operation>") are checked against
// the window's grants; every other name goes to the application's command handler.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/json.hpp"
#include "shell/host.hpp"
#include "shell/permissions.hpp"
#include "shell/plugin.hpp"
#include "shell/reply.hpp"

namespace velmar::shell {

// The origin of our page; nothing else may call the bridge.
inline constexpr std::string_view page_origin = "velmar://localhost";

// Returns false when it knows no command `cmd`; otherwise it calls `respond` exactly once.
using CommandHandler =
    std::function<bool(std::string_view cmd, const report::JsonValue& args, Responder respond)>;

// Where a message came from, as the webview tells it.
struct MessageSource {
    std::string url;  // the document's address
    bool top_frame;
};

// 32 hex digits from the system's random source, new for every process.
std::string make_process_key();

// True for addresses on our page's origin ("velmar://localhost/...").
bool is_page_url(std::string_view url);

// Wraps `respond` so that it runs at most once and always on the main thread, and so that a
// call whose responder is dropped unanswered still gets an error.
Responder answer_once(Responder respond, WindowHost& host);

class Bridge {
  public:
    Bridge(std::string key, PermissionSet permissions, std::vector<std::unique_ptr<Plugin>> plugins,
           CommandHandler handler, WindowHost& host);

    const std::string& key() const { return key_; }

    // The page scripts, in order: the bridge itself (sending with the JavaScript function
    // expression `transport`, which takes the message text and returns a promise of the
    // answer's text), then each plug-in's script in the order the plug-ins were added.
    std::string page_script(std::string_view transport) const;

    // Handles one message. Called on the main thread.
    void handle(std::string_view message, const MessageSource& source, Responder respond);

  private:
    void dispatch_plugin(std::string_view cmd, const report::JsonValue& args, Responder respond);

    std::string key_;
    PermissionSet permissions_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
    WindowHost& host_;
};

}  // namespace velmar::shell
