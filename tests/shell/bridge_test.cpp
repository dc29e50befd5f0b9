/*
 * Tests the bridge that receives page messages, checks the per-process key and the sender's URL,
 * and passes commands either to the app's handler or to a plug-in, after the permission grants
 * allow it. A fake window host records what the plug-ins ask and holds posted tasks until the test
 * drains them on the test thread. This makes the rule that every accepted call gets exactly one
 * answer, delivered on the main thread, observable. The tests also cover refusals, argument
 * checks, the opener and dialog plug-ins, and the script injected into the page.
 */
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "shell/bridge.hpp"

namespace velmar::embedded {
extern const std::string_view permissions_json;
}

namespace velmar::shell {
namespace {

using report::JsonValue;

// Records what the plug-ins ask; posted tasks wait until the test runs them on this thread.
class FakeHost final : public WindowHost {
  public:
    std::thread::id main = std::this_thread::get_id();
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    std::vector<std::string> calls;
    std::optional<std::string> save_answer;
    SaveDialogOptions last_save;

    // Tasks are only queued here; nothing runs until run_posted, which lets a test see the state
    // before and after the main loop turns.
    void post(std::function<void()> task) override {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(task));
    }
    bool on_main_thread() const override { return std::this_thread::get_id() == main; }
    // The lock is released before each task runs, so a task may post more tasks, and the loop
    // keeps draining until the queue is empty.
    void run_posted() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mutex);
                if (posted.empty()) return;
                task = std::move(posted.front());
                posted.pop_front();
            }
            task();
        }
    }
    void exit(int) override { calls.push_back("exit"); }
    Outcome<Done> minimize() override { return note("minimize"); }
    Outcome<Done> toggle_maximize() override { return note("toggle_maximize"); }
    Outcome<Done> close() override { return note("close"); }
    Outcome<Done> start_dragging() override { return note("start_dragging"); }
    // The fake answers synchronously with save_answer; an empty optional stands for a cancelled
    // dialog.
    void save_dialog(const SaveDialogOptions& o, SaveAnswer answer) override {
        last_save = o;
        calls.push_back("save");
        answer(Outcome<std::optional<std::string>>::ok(save_answer));
    }
    // The fake confirms exactly when ok_cancel buttons were asked for, so with other buttons the
    // reply is false.
    void message_dialog(const MessageOptions& o, std::function<void(bool)> answer) override {
        calls.push_back("message " + o.message);
        answer(o.ok_cancel);
    }
    Outcome<Done> open_url(const std::string& url) override { return note("open_url " + url); }
    Outcome<Done> open_path(const std::string& p) override { return note("open_path " + p); }
    Outcome<Done> reveal_item(const std::string& p) override { return note("reveal " + p); }
    Outcome<Done> write_clipboard_text(const std::string& t) override {
        return note("clipboard " + t);
    }

  private:
    Outcome<Done> note(std::string what) {
        calls.push_back(std::move(what));
        return Outcome<Done>::ok({});
    }
};

struct Answers {
    std::vector<Reply> replies;
    std::vector<std::thread::id> threads;
    // The responder captures this, so the Answers object must outlive every call of it.
    Responder responder() {
        return [this](Reply r) {
            replies.push_back(std::move(r));
            threads.push_back(std::this_thread::get_id());
        };
    }
};

// The sender every accepted call comes from; the refusal test varies its URL and its flag.
const MessageSource page{"velmar://localhost/index.html#/runtime", true};

class BridgeTest : public ::testing::Test {
  protected:
    // Plug-ins are registered in this order, which is also the order their scripts appear in the
    // page script. The handler records each command with its serialised args and answers app_info
    // twice so the bridge's one-answer rule can be seen. It keeps the scan_all responder for a
    // test to call later, and returns false for anything else, which becomes "not found".
    BridgeTest() {
        std::vector<std::unique_ptr<Plugin>> plugins;
        plugins.push_back(window_plugin());
        plugins.push_back(opener_plugin());
        plugins.push_back(dialog_plugin());
        plugins.push_back(clipboard_manager_plugin());
        bridge = std::make_unique<Bridge>(
            "k3y", PermissionSet::parse(embedded::permissions_json, "main").value(),
            std::move(plugins),
            [this](std::string_view cmd, const JsonValue& args, Responder respond) {
                handled.push_back(std::string(cmd) + " " + report::write_json(args));
                if (cmd == "app_info") {
                    respond(reply_value(R"({"name":"Velmar","version":"1.2.0"})"));
                    respond(reply_value("\"again\""));  // a second answer must be dropped
                    return true;
                }
                if (cmd == "scan_all") {
                    pending = std::move(respond);
                    return true;
                }
                return false;
            },
            host);
    }

    // Draining the posted tasks before counting makes answers that go through the main loop
    // visible; exactly one reply is expected for every message.
    Reply call(const std::string& message, const MessageSource& source = page) {
        Answers a;
        bridge->handle(message, source, a.responder());
        host.run_posted();
        EXPECT_EQ(a.replies.size(), 1u) << message;
        return a.replies.empty() ? Reply{false, "<no answer>"} : a.replies[0];
    }
    // The key is spliced in as raw JSON, so a test can pass null or a non-string key.
    static std::string msg(const std::string& cmd, const std::string& args = "{}",
                           const std::string& key = "\"k3y\"") {
        return R"({"key":)" + key + R"(,"id":7,"cmd":")" + cmd + R"(","args":)" + args + "}";
    }

    FakeHost host;
    std::vector<std::string> handled;
    Responder pending;
    std::unique_ptr<Bridge> bridge;
};

TEST_F(BridgeTest, RefusesCallsWithoutTheKeyOrFromElsewhere) {
    // A call is refused if the key is missing, not exactly equal, empty or null. It is also
    // refused if the sender's scheme or host differs, including a host that only starts with
    // "localhost", or if the sender's flag is false. Text that is not a JSON object, and an object
    // without an id, are refused too.
    const std::pair<std::string, MessageSource> refused[] = {
        {R"({"id":1,"cmd":"app_info","args":{}})", page},
        {msg("app_info", "{}", "\"k3y \""), page},
        {msg("app_info", "{}", "\"\""), page},
        {msg("app_info", "{}", "null"), page},
        {msg("app_info"), {"https://evil.example/index.html", true}},
        {msg("app_info"), {"velmar://other/index.html", true}},
        {msg("app_info"), {"velmar://localhost.evil/index.html", true}},
        {msg("app_info"), {"about:blank", true}},
        {msg("app_info"), {"velmar://localhost/index.html", false}},
        {"not json", page},
        {"[1,2]", page},
        {R"({"key":"k3y","cmd":"app_info"})", page},
    };
    for (const auto& [message, source] : refused) {
        const Reply r = call(message, source);
        EXPECT_FALSE(r.ok) << message << " from " << source.url;
        EXPECT_TRUE(r.text.starts_with("call refused")) << r.text;
    }
    // A refused call never reaches the command handler.
    EXPECT_TRUE(handled.empty());
}

// The handler's second answer is dropped, so the first reply is the one the page sees.
TEST_F(BridgeTest, AnswersEachAcceptedCallExactlyOnce) {
    Reply r = call(msg("app_info"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, R"({"name":"Velmar","version":"1.2.0"})");
    // Missing or null args reach the handler as an empty object.
    call(R"({"key":"k3y","id":2,"cmd":"app_info"})");
    call(R"({"key":"k3y","id":3,"cmd":"app_info","args":null})");
    EXPECT_EQ(handled, (std::vector<std::string>{"app_info {}", "app_info {}", "app_info {}"}));

    r = call(msg("nope"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "command nope not found");
    r = call(msg("app_info", "[1]"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "command app_info: args is not an object");
}

// An answer given on another thread is not delivered there. It is posted, reaches the page only
// when the main loop runs, and a later error from the same responder is dropped.
TEST_F(BridgeTest, WorkerThreadAnswerIsDeliveredOnTheMainThread) {
    Answers a;
    bridge->handle(msg("scan_all"), page, a.responder());
    ASSERT_TRUE(pending);
    std::thread worker([respond = std::move(pending)] {
        respond(reply_value("{\"meta\":1}"));
        respond(reply_error("late"));
    });
    worker.join();
    EXPECT_TRUE(a.replies.empty()) << "answered off the main thread";
    host.run_posted();
    ASSERT_EQ(a.replies.size(), 1u);
    EXPECT_EQ(a.replies[0].text, "{\"meta\":1}");
    EXPECT_EQ(a.threads[0], host.main);
}

// Destroying a responder that never answered still sends one failure reply, so the page is never
// left waiting.
TEST_F(BridgeTest, DroppedResponderStillAnswersOnce) {
    Answers a;
    bridge->handle(msg("scan_all"), page, a.responder());
    // The moved responder is destroyed when the worker's lambda ends, on the worker thread.
    std::thread([respond = std::move(pending)] {}).join();
    host.run_posted();
    ASSERT_EQ(a.replies.size(), 1u);
    EXPECT_FALSE(a.replies[0].ok);
}

// Denied plug-in calls fail before the host is touched, and the message names the plug-in, the
// operation and the window.
TEST_F(BridgeTest, PluginCallsAreCheckedAgainstTheGrants) {
    Reply r = call(msg("plugin:clipboard-manager|write_text", R"({"text":"x"})"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "clipboard-manager.write_text not allowed on window main");
    r = call(msg("plugin:opener|open_url", R"({"url":"file:///etc/passwd"})"));
    EXPECT_FALSE(r.ok);
    r = call(msg("plugin:window|set_size", R"({"width":10})"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(host.calls.empty()) << host.calls[0];

    EXPECT_EQ(call(msg("plugin:opener|open_url", R"({"url":"https://tarnwell.example/"})")).text,
              "null");
    EXPECT_EQ(call(msg("plugin:window|minimize")).text, "null");
    // internal_toggle_maximize is served by the host's toggle_maximize, as the recorded calls
    // show.
    EXPECT_EQ(call(msg("plugin:window|internal_toggle_maximize")).text, "null");
    r = call(msg("plugin:opener|reveal_item_in_dir", R"({"path":5})"));
    EXPECT_EQ(r.text, "命令参数无效：opener.reveal_item_in_dir 的参数 path 缺失或不是字符串");
    // A plug-in command needs both a plug-in name and an operation after "|"; any part missing
    // gives "not found".
    for (const char* bad : {"plugin:", "plugin:window", "plugin:window|", "plugin:|minimize"}) {
        EXPECT_EQ(call(msg(bad)).text, std::string("command ") + bad + " not found");
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open_url https://tarnwell.example/",
                                                    "minimize", "toggle_maximize"}));
    EXPECT_TRUE(handled.empty()) << "plug-in calls never reach the command handler";
}

// The system's shell may hang: the opener runs on the main loop, after the call has returned.
TEST_F(BridgeTest, TheOpenerRunsOnTheLoopAndAnswersWhenItReturns) {
    struct Case {
        const char* cmd;
        const char* args;
        const char* asked;
    };
    const Case cases[] = {
        {"plugin:opener|open_url", R"({"url":"https://tarnwell.example/"})",
         "open_url https://tarnwell.example/"},
        {"plugin:opener|reveal_item_in_dir", R"({"path":"/tmp/report.html"})",
         "reveal /tmp/report.html"},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        Answers a;
        // handle returns before the host is asked, so a hanging shell cannot block the call. The
        // host runs and the reply is sent only when the posted task runs.
        bridge->handle(msg(c.cmd, c.args), page, a.responder());
        EXPECT_TRUE(host.calls.empty()) << c.asked;
        EXPECT_TRUE(a.replies.empty()) << c.asked;
        host.run_posted();
        EXPECT_EQ(host.calls, std::vector<std::string>{c.asked});
        ASSERT_EQ(a.replies.size(), 1u) << c.asked;
        EXPECT_EQ(a.replies[0].text, "null");
    }
}

TEST_F(BridgeTest, SaveDialogAndMessageBoxes) {
    // The chosen path has quotes, a backslash and non-ASCII text, so the reply must be a JSON
    // string that decodes back to exactly the same text.
    host.save_answer = R"(C:\Users\李\报告 "1".html)";
    Reply r = call(msg(
        "plugin:dialog|save",
        R"({"defaultPath":"velmar-report.html","filters":[{"name":"HTML 报告","extensions":["html","htm"]}]})"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(report::parse_json(r.text).value().as_string(), *host.save_answer);
    EXPECT_EQ(host.last_save.default_path, "velmar-report.html");
    ASSERT_EQ(host.last_save.filters.size(), 1u);
    EXPECT_EQ(host.last_save.filters[0].extensions, (std::vector<std::string>{"html", "htm"}));

    host.save_answer.reset();
    EXPECT_EQ(call(msg("plugin:dialog|save", "{}")).text, "null");
    // A filter without extensions makes the call fail.
    r = call(msg("plugin:dialog|save", R"({"filters":[{"name":"x"}]})"));
    EXPECT_FALSE(r.ok);

    // Only "ok_cancel" and the default buttons are accepted; "yes_no" is refused.
    EXPECT_EQ(call(msg("plugin:dialog|message", R"({"message":"ok?","buttons":"ok_cancel"})")).text,
              "true");
    EXPECT_EQ(call(msg("plugin:dialog|message", R"({"message":"hi"})")).text, "false");
    EXPECT_FALSE(call(msg("plugin:dialog|message", R"({"message":"hi","buttons":"yes_no"})")).ok);
}

TEST_F(BridgeTest, PageScriptCarriesTheKeyAndThePluginScriptsInOrder) {
    // The page script embeds the key inside the message prefix and uses the given transport
    // expression as its send function. The bridge object comes first, then the plug-in scripts in
    // registration order.
    const std::string script = bridge->page_script("TRANSPORT");
    EXPECT_NE(script.find(R"(const prefix = "{\"key\":\"k3y\",\"id\":";)"), std::string::npos);
    EXPECT_NE(script.find("const send = TRANSPORT;"), std::string::npos);
    const auto bridge_at = script.find("__velmarBridge\", {");
    const auto window_at = script.find("plugin:window|start_dragging");
    const auto opener_at = script.find("plugin:opener|open_url");
    const auto dialog_at = script.find("plugin:dialog|message");
    ASSERT_NE(dialog_at, std::string::npos);
    EXPECT_LT(bridge_at, window_at);
    EXPECT_LT(window_at, opener_at);
    EXPECT_LT(opener_at, dialog_at);
}

// Two keys in a row must differ, and each is 32 characters long.
TEST(ProcessKey, IsLongAndDiffersBetweenCalls) {
    const std::string a = make_process_key(), b = make_process_key();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace velmar::shell
