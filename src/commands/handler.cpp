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
#include "platform/opener.hpp"
#include "platform/relaunch.hpp"
#include "platform/text_file.hpp"
#include "report/writer.hpp"
#include "scan/runner.hpp"

namespace velmar::commands {
namespace {

Reply value(std::string json) {
    return Reply{true, std::move(json)};
}
Reply error(std::string message) {
    return Reply{false, std::move(message)};
}
Reply null_value() {
    return Reply{true, "null"};
}

// Runs the collector on a thread of its own and answers from there; the handler keeps no handle.
void scan_all(Responder respond, const Services& services) {
    auto job = [collect = services.collect, respond = std::move(respond)]() {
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
        respond(std::move(reply));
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

Reply relaunch_elevated(ShellPort& shell, const Services& services) {
    Outcome<std::string> exe = services.executable_path();
    if (!exe.has_value()) return error(executable_path_message(exe.error()));
    const std::int64_t code = services.start_elevated(exe.value());
    if (code >= 33) {
        shell.exit_app(0);
        return null_value();
    }
    return error(elevation_failed_message(code));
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

}  // namespace

std::optional<std::string> ShellPort::open_url(std::string_view url) {
    return platform::open_url_with_default(url);
}

std::optional<std::string> ShellPort::open_path(std::string_view path) {
    return platform::open_path_with_default(path);
}

Services default_services() {
    Services s;
    s.collect = [] { return scan::run_collector(); };
    s.live = &LIVE_STATE;
    s.executable_path = platform::current_executable_path;
    s.start_elevated = platform::start_elevated;
    s.write_file = platform::write_file_replacing;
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
        const std::string* text = args.find_string(key);
        if (!text) respond(error(invalid_argument_message(cmd, key)));
        return text;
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
            respond(relaunch_elevated(shell, services));
            break;
        case Command::OpenUrl: {
            const std::string* url = argument("url");
            if (!url) break;
            auto cause = shell.open_url(*url);
            respond(cause ? error(open_url_failed_message(*cause, *url)) : null_value());
            break;
        }
        case Command::OpenPath: {
            const std::string* path = argument("path");
            if (!path) break;
            auto cause = shell.open_path(*path);
            respond(cause ? error(open_path_failed_message(*cause, *path)) : null_value());
            break;
        }
    }
    return true;
}

}  // namespace velmar::commands
