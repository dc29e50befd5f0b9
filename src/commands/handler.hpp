#pragma once
// The command handler: the seven commands the page can call, answered exactly once each.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "report/json.hpp"
#include "report/model.hpp"
#include "util/outcome.hpp"

namespace velmar::commands {

class LiveCell;

struct Reply {
    bool ok;           // true: `text` is the JSON text of the value
    std::string text;  // otherwise: the error message
};
using Responder = std::function<void(Reply)>;  // called exactly once, possibly from a worker thread

// What the commands need from the shell.
struct ShellPort {
    virtual ~ShellPort() = default;
    // Ask the application to end (after an elevated restart).
    virtual void exit_app(int code) = 0;
    // The shell's URL opener: opens `url` / `path` with the system's default handler. Empty on
    // success, otherwise the opener's description of the failure. By default the platform's own
    // opener; a shell that routes opening through its plug-in (or a test double) overrides them.
    virtual std::optional<std::string> open_url(std::string_view url);
    virtual std::optional<std::string> open_path(std::string_view path);
};

// Returns false when `cmd` is not one of the seven commands: the shell then answers its own
// not-found message. Otherwise `respond` is called exactly once.
bool invoke_handler(std::string_view cmd, const report::JsonValue& args, Responder respond,
                    ShellPort& shell);

// The system services behind the commands; tests replace them.
struct Services {
    std::function<Outcome<report::ScanResult>()> collect;  // a collector run
    LiveCell* live = nullptr;                              // the sampler state
    std::function<Outcome<std::string>()> executable_path;
    std::function<std::int64_t(const std::string&)> start_elevated;
    std::function<std::optional<std::string>(std::string_view, std::string_view)> write_file;
};

// The product's services: run_collector, LIVE_STATE and the platform layer.
Services default_services();

bool invoke_handler(std::string_view cmd, const report::JsonValue& args, Responder respond,
                    ShellPort& shell, const Services& services);

}  // namespace velmar::commands
