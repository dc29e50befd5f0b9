// The commands on this system's own opener and elevation layer (Linux).
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/handler.hpp"
#include "handler_doubles.hpp"
#include "platform/opener.hpp"
#include "platform/relaunch.hpp"

namespace velmar::commands {
namespace {

// A shell on the platform's own opener.
struct PlainShell : ShellPort {
    // Records each exit code asked for, so the tests can assert that nothing asked the app to
    // exit.
    std::vector<int> exits;
    void exit_app(int code) override { exits.push_back(code); }
    std::optional<std::string> open_url(std::string_view url) override {
        return platform::open_url_with_default(url);
    }
    std::optional<std::string> open_path(std::string_view path) override {
        return platform::open_path_with_default(path);
    }
    std::optional<std::string> reveal_path(std::string_view path) override {
        // Reveal goes through the same default opener as open_path, on the path itself.
        return platform::open_path_with_default(path);
    }
};

// Parses the request, runs the handler and expects exactly one reply. If no reply comes, it
// returns a failed empty Reply so that later checks fail instead of indexing an empty list.
Reply call(std::string_view cmd, std::string_view json, PlainShell& shell) {
    auto parsed = report::parse_json(json);
    EXPECT_TRUE(parsed.has_value());
    testing::Replies replies;
    EXPECT_TRUE(invoke_handler(cmd, parsed.value(), replies.responder(), shell));
    auto all = replies.all();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Reply{false, ""} : all[0];
}

// The text must be strictly longer than head plus tail, so a non-empty middle is required. Text
// equal to head + tail returns false.
bool starts_ends(const std::string& text, const std::string& head, const std::string& tail) {
    return text.size() > head.size() + tail.size() && text.rfind(head, 0) == 0 &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Only requests that no program on any system accepts: nothing is started.
TEST(PosixOpener, FailuresCarryTheOpenersCause) {
    PlainShell shell;
    // The tel: scheme with a made-up number is meant to fail in the opener, so the reply carries
    // the opener's cause between the prefix and the echoed URL.
    Reply url = call("open_url", R"({"url":"tel:velmar-no-such-number"})", shell);
    EXPECT_FALSE(url.ok);
    EXPECT_TRUE(starts_ends(url.text, "无法打开链接：", "（tel:velmar-no-such-number）"))
        << url.text;

    const std::string missing = "/nonexistent-velmar-folder/报告.html";
    Reply path = call("open_path", "{\"path\":\"" + missing + "\"}", shell);
    EXPECT_FALSE(path.ok);
    EXPECT_TRUE(starts_ends(path.text, "无法打开路径：", "（" + missing + "）")) << path.text;
    EXPECT_TRUE(shell.exits.empty());
}

TEST(PosixElevation, NoElevatedRestartHere) {
    PlainShell shell;
    Reply r = call("relaunch_elevated", "{}", shell);
    EXPECT_FALSE(r.ok);
    // No Windows call is named: the restart is a feature of Windows alone.
    EXPECT_EQ(r.text, "以管理员身份重启失败：以管理员身份重启是 Windows 的功能，在 Linux 上不可用");
    EXPECT_TRUE(shell.exits.empty());

    auto exe = platform::current_executable_path();
    ASSERT_TRUE(exe.has_value()) << exe.error();
    // The path reported must be the resolved target of /proc/self/exe, with symlinks followed.
    EXPECT_EQ(exe.value(), std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace velmar::commands
