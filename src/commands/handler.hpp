#pragma once
// The command handler: the seven commands the page can call, answered exactly once each.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/json.hpp"
#include "commands/scan_run.hpp"
#include "report/model.hpp"
#include "util/outcome.hpp"
#include "util/reply.hpp"

namespace velmar::commands {

class LiveCell;

using util::Reply;
using util::Responder;  // called exactly once, possibly from a worker thread

// What the commands need from the shell.
struct ShellPort {
    virtual ~ShellPort() = default;
    // Ask the application to end (after an elevated restart).
    virtual void exit_app(int code) = 0;
    // The shell's URL opener: opens `url` / the folder `path` with the system's default handler,
    // or shows the file `path` in its folder without starting it. Empty on success, otherwise
    // the opener's description of the failure.
    virtual std::optional<std::string> open_url(std::string_view url) = 0;
    virtual std::optional<std::string> open_path(std::string_view path) = 0;
    virtual std::optional<std::string> reveal_path(std::string_view path) = 0;
    // Runs `task` on the main thread soon, outside the event that delivered the call, with the
    // main window's native handle (0 for none): the system's modal prompts must not run inside
    // the webview's events, and belong in front of the window. The default runs it at once.
    virtual void post_with_window(std::function<void(std::uintptr_t window)> task) { task(0); }
    // Why an instance of this program with administrator rights could not open its window on
    // this system (its webview runtime would not do for it); nothing when it could.
    virtual std::optional<std::string> elevated_start_refusal() { return std::nullopt; }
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
    // Why this instance may not ask for an elevated restart at all; nothing when it may.
    std::function<std::optional<std::string>()> restart_refusal;
    // The ShellExecuteW code, or why no elevated restart is offered here; the prompt belongs to
    // the window given.
    std::function<std::int64_t(const std::string&, std::uintptr_t window)> start_elevated;
    std::function<std::optional<std::string>(std::string_view, std::string_view)> write_file;
    // The collector run in progress, which a scan that arrives meanwhile joins.
    std::shared_ptr<ScanRun> scans = std::make_shared<ScanRun>();
};

// The product's services: run_collector, LIVE_STATE and the platform layer.
Services default_services();

bool invoke_handler(std::string_view cmd, const report::JsonValue& args, Responder respond,
                    ShellPort& shell, const Services& services);

}  // namespace velmar::commands
