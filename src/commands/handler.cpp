#include "commands/handler.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

#include "commands/app_info.hpp"
#include "commands/live_sampler.hpp"
#include "commands/messages.hpp"
#include "platform/files.hpp"
#include "platform/page_file.hpp"
#include "platform/relaunch.hpp"
#include "report/writer.hpp"
#include "scan/runner.hpp"
#include "util/url.hpp"

namespace velmar::commands {
namespace {

Reply value(std::string json) {
    return util::reply_value(std::move(json));
}
Reply error(std::string message) {
    return util::reply_error(std::move(message));
}
Reply null_value() {
    return util::reply_value("null");
}

// Runs the collector on a thread of its own and answers from there; the handler keeps no handle.
// A scan that arrives while one runs joins it: one collector at a time, however often the page
// asks.
void scan_all(Responder respond, const Services& services) {
    if (!services.scans->join(std::move(respond))) return;
    auto job = [collect = services.collect, scans = services.scans]() {
        Reply reply{false, {}};
        try {
            Outcome<report::ScanResult> result = collect();
            reply = result.has_value() ? value(report::write_report(result.value()))
                                       : error(result.error());
        } catch (const std::exception& e) {
            reply = error(scan_aborted_message(e.what()));
        } catch (...) {
            reply = error(scan_aborted_message("未知异常"));
        }
        scans->finish(reply);
    };
    try {
        std::thread(std::move(job)).detach();
    } catch (const std::system_error& e) {
        // Without a thread the call could never be answered: an internal fault.
        std::fprintf(stderr, "scan_all: cannot start a thread: %s\n", e.what());
        std::abort();
    }
}

Reply live_snapshot(const Services& services) {
    Outcome<std::string> snapshot = services.live->take_snapshot();
    return snapshot.has_value() ? value(std::move(snapshot.value())) : error(snapshot.error());
}

Reply write_text_file(const std::string& path, const std::string& content,
                      const Services& services) {
    if (auto cause = services.write_file(path, content)) {
        return error(write_failed_message(*cause, path));
    }
    return null_value();
}

// Answers once the user has answered the elevation prompt, which is asked for outside the
// webview's event.
void relaunch_elevated(ShellPort& shell, const Services& services, Responder respond) {
    Outcome<std::string> exe = services.executable_path();
    if (!exe.has_value()) return respond(error(executable_path_message(exe.error())));
    if (auto refusal = services.restart_refusal())
        return respond(error(elevation_unavailable_message(*refusal)));
    // The window closes once the new instance has started; one that then cannot open its own
    // window would leave the user with no program at all.
    if (auto refusal = shell.elevated_start_refusal())
        return respond(error(elevation_unavailable_message(*refusal)));
    shell.post_with_window([&shell, start = services.start_elevated, exe = std::move(exe).value(),
                            respond = std::move(respond)](std::uintptr_t window) {
        const std::int64_t code = start(exe, window);
        if (code >= 33) {
            shell.exit_app(0);
            return respond(null_value());
        }
        respond(error(elevation_failed_message(code)));
    });
}

enum class Command {
    ScanAll,
    LiveSnapshot,
    AppInfo,
    WriteTextFile,
    RelaunchElevated,
    OpenUrl,
    OpenPath
};

// Exact, case-sensitive match; the length decides which names are compared at all.
std::optional<Command> find_command(std::string_view name) {
    switch (name.size()) {
        case 8:
            if (name == "scan_all") return Command::ScanAll;
            if (name == "app_info") return Command::AppInfo;
            if (name == "open_url") return Command::OpenUrl;
            return std::nullopt;
        case 9:
            if (name == "open_path") return Command::OpenPath;
            return std::nullopt;
        case 13:
            if (name == "live_snapshot") return Command::LiveSnapshot;
            return std::nullopt;
        case 15:
            if (name == "write_text_file") return Command::WriteTextFile;
            return std::nullopt;
        case 17:
            if (name == "relaunch_elevated") return Command::RelaunchElevated;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The opener's scope: the schemes a page may hand to the system. Decided on the parsed URL, so
// that no second address can ride along after a line break or a blank.
std::optional<std::string> url_outside_scope(std::string_view url) {
    auto parsed = util::parse_url(url);
    if (!parsed) return parsed.error();
    for (std::string_view scheme : {"http", "https", "mailto", "tel"}) {
        if (parsed.value().scheme == scheme) return std::nullopt;
    }
    return "只能打开 http、https、mailto 或 tel 链接";
}

Reply open_url(ShellPort& shell, const std::string& url) {
    if (auto refused = url_outside_scope(url)) return error(open_url_failed_message(*refused, url));
    auto cause = shell.open_url(url);
    return cause ? error(open_url_failed_message(*cause, url)) : null_value();
}

// A folder opens; a file is only shown in its folder, never started (the page can write files).
Reply open_path(ShellPort& shell, const std::string& path) {
    std::optional<std::string> cause;
    if (platform::is_folder(path)) {
        cause = shell.open_path(path);
    } else if (platform::is_regular_file(path)) {
        cause = shell.reveal_path(path);
    } else {
        cause = "路径不存在，或不是文件夹或文件";
    }
    return cause ? error(open_path_failed_message(*cause, path)) : null_value();
}

}  // namespace

Services default_services() {
    Services s;
    s.collect = [] { return scan::run_collector(); };
    s.live = &LIVE_STATE;
    s.executable_path = platform::current_executable_path;
    s.restart_refusal = platform::elevated_restart_refusal;
    s.start_elevated = platform::start_elevated;
    s.write_file = platform::write_page_file;
    return s;
}

bool invoke_handler(std::string_view cmd, const report::JsonValue& args, Responder respond,
                    ShellPort& shell) {
    static const Services services = default_services();
    return invoke_handler(cmd, args, std::move(respond), shell, services);
}

bool invoke_handler(std::string_view cmd, const report::JsonValue& args, Responder respond,
                    ShellPort& shell, const Services& services) {
    const std::optional<Command> command = find_command(cmd);
    if (!command) return false;

    // String arguments by key, in the command's order; the first one missing or not a string
    // rejects the call before the body runs.
    auto argument = [&](std::string_view key) -> const std::string* {
        report::TextArgument arg = report::text_argument(args, cmd, key);
        if (arg.error) respond(error(std::move(*arg.error)));
        return arg.value;
    };

    switch (*command) {
        case Command::ScanAll:
            scan_all(std::move(respond), services);
            break;
        case Command::LiveSnapshot:
            respond(live_snapshot(services));
            break;
        case Command::AppInfo:
            respond(value(write_app_info(app_info())));
            break;
        case Command::WriteTextFile: {
            const std::string* path = argument("path");
            if (!path) break;
            const std::string* content = argument("content");
            if (!content) break;
            respond(write_text_file(*path, *content, services));
            break;
        }
        case Command::RelaunchElevated:
            relaunch_elevated(shell, services, std::move(respond));
            break;
        // The system's shell may be busy or hung (an elevated instance's calls cross into the
        // user's desktop shell): never inside the webview's event.
        case Command::OpenUrl: {
            const std::string* url = argument("url");
            if (!url) break;
            shell.post_with_window([&shell, url = *url, respond = std::move(respond)](
                                       std::uintptr_t) { respond(open_url(shell, url)); });
            break;
        }
        case Command::OpenPath: {
            const std::string* path = argument("path");
            if (!path) break;
            shell.post_with_window([&shell, path = *path, respond = std::move(respond)](
                                       std::uintptr_t) { respond(open_path(shell, path)); });
            break;
        }
    }
    return true;
}

}  // namespace velmar::commands
