// The elevated restart: asked for outside the event that delivered the call, with the main
// window for the prompt, and not at all where the new instance could not start or this one runs
// elevated already.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/handler.hpp"
#include "handler_doubles.hpp"

namespace velmar::commands {
namespace {

using testing::FakeShell;
using testing::Replies;

// A shell that keeps posted work until the test runs it, as the event loop would after the
// webview's event has returned.
struct LoopShell : FakeShell {
    std::deque<std::function<void(std::uintptr_t)>> posted;
    std::optional<std::string> start_refusal;
    void post_with_window(std::function<void(std::uintptr_t)> task) override {
        posted.push_back(std::move(task));
    }
    std::optional<std::string> elevated_start_refusal() override { return start_refusal; }
};

struct Elevation {
    std::optional<std::string> refusal;
    std::int64_t code = 42;
    std::vector<std::pair<std::string, std::uintptr_t>> started;

    Services services() {
        Services s;
        s.executable_path = [] { return Outcome<std::string>::ok("C:\\Velmar\\velmar.exe"); };
        s.restart_refusal = [this] { return refusal; };
        s.start_elevated = [this](const std::string& exe, std::uintptr_t window) {
            started.emplace_back(exe, window);
            return code;
        };
        return s;
    }
};

TEST(RelaunchElevated, ThePromptIsAskedForOutsideTheCallWithTheMainWindow) {
    struct Case {
        std::int64_t code;
        bool ok;
        const char* text;
    };
    const Case cases[] = {
        {42, true, "null"},
        {5, false, "以管理员身份重启失败（ShellExecuteW 返回 5，UAC 被取消或权限不足）"},
    };
    for (const Case& c : cases) {
        Elevation elevation;
        elevation.code = c.code;
        LoopShell shell;
        Replies replies;
        const Services services = elevation.services();
        ASSERT_TRUE(invoke_handler("relaunch_elevated", report::JsonValue(), replies.responder(),
                                   shell, services));
        // Nothing has run inside the call: no prompt, no answer yet.
        EXPECT_TRUE(elevation.started.empty());
        EXPECT_EQ(replies.count(), 0u);
        ASSERT_EQ(shell.posted.size(), 1u);
        shell.posted.front()(0x5150);
        ASSERT_EQ(replies.count(), 1u) << c.code;
        EXPECT_EQ(replies.all()[0].ok, c.ok) << c.code;
        EXPECT_EQ(replies.all()[0].text, c.text);
        EXPECT_EQ(elevation.started, (std::vector<std::pair<std::string, std::uintptr_t>>{
                                         {"C:\\Velmar\\velmar.exe", 0x5150}}));
        EXPECT_EQ(shell.exits, c.ok ? std::vector<int>{0} : std::vector<int>{}) << c.code;
    }
}

TEST(RelaunchElevated, NothingStartsWhereItCouldNotOrNeedNot) {
    struct Case {
        const char* name;
        std::optional<std::string> refusal, start_refusal;
        const char* text;
    };
    const Case cases[] = {
        {"already elevated", "程序已经以管理员身份运行", std::nullopt,
         "以管理员身份重启失败：程序已经以管理员身份运行"},
        {"no runtime for an elevated instance", std::nullopt, "运行时只为当前用户安装",
         "以管理员身份重启失败：运行时只为当前用户安装"},
    };
    for (const Case& c : cases) {
        Elevation elevation;
        elevation.refusal = c.refusal;
        LoopShell shell;
        shell.start_refusal = c.start_refusal;
        Replies replies;
        const Services services = elevation.services();
        invoke_handler("relaunch_elevated", report::JsonValue(), replies.responder(), shell,
                       services);
        ASSERT_EQ(replies.count(), 1u) << c.name;
        EXPECT_FALSE(replies.all()[0].ok) << c.name;
        EXPECT_EQ(replies.all()[0].text, c.text) << c.name;
        EXPECT_TRUE(shell.posted.empty()) << c.name;
        EXPECT_TRUE(elevation.started.empty()) << c.name;
        EXPECT_TRUE(shell.exits.empty()) << c.name;  // the running instance stays
    }
}

}  // namespace
}  // namespace velmar::commands
