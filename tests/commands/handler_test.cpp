/*
 * Drives invoke_handler command by command with recorded Services and a FakeShell, so every write,
 * open, elevation and exit is captured instead of touching the machine. Synchronous commands go
 * through call(), which reads the replies as soon as invoke_handler returns. scan_all answers on
 * another thread, so its tests wait on Replies instead. Tests check the handled flag, the single
 * reply's ok flag and text, and that rejected input never reaches a service or the shell.
 */
#include "commands/handler.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "commands/live_sampler.hpp"
#include "commands/messages.hpp"
#include "fake_figures.hpp"
#include "handler_doubles.hpp"
#include "report/writer.hpp"

namespace velmar::commands {
namespace {

using testing::FakeShell;
using testing::Replies;

// Parses the test's argument text. A parse failure fails the test and yields a default JsonValue,
// so the call still runs.
report::JsonValue args(std::string_view json) {
    auto parsed = report::parse_json(json);
    EXPECT_TRUE(parsed.has_value()) << json;
    return parsed.has_value() ? parsed.value() : report::JsonValue();
}

// Services whose every use is recorded; nothing touches the machine.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> writes;
    std::optional<std::string> write_failure;
    int collects = 0;
    int path_lookups = 0;
    std::vector<std::string> elevated;
    // 33 is a code the handler treats as a started elevation, as the 33 and 42 cases in
    // ResultCodes show.
    std::int64_t elevation_code = 33;
    std::optional<std::string> restart_refusal;
    testing::FigureScript figures;
    // The live cell builds its figures from a fake over this record's script, so a test can set
    // figures.fail_loads before a later live_snapshot call.
    LiveCell cell{[this] { return std::make_unique<testing::FakeFigures>(figures); }};

    Services services() {
        Services s;
        // An unwanted scan is counted and fails, so a test that expects no scan checks that
        // collects stays 0.
        s.collect = [this] {
            ++collects;
            return Outcome<report::ScanResult>::fail("not expected");
        };
        s.live = &cell;
        s.executable_path = [this] {
            ++path_lookups;
            return Outcome<std::string>::ok("/opt/velmar/velmar");
        };
        s.restart_refusal = [this] { return restart_refusal; };
        // The second argument is ignored; the executable path is recorded so tests can see which
        // program was relaunched.
        s.start_elevated = [this](const std::string& exe, std::uintptr_t) {
            elevated.push_back(exe);
            return elevation_code;
        };
        s.write_file = [this](std::string_view path, std::string_view content) {
            writes.emplace_back(std::string(path), std::string(content));
            return write_failure;
        };
        return s;
    }
};

// One synchronous call: whether it was handled, and its single reply.
struct Call {
    bool handled;
    std::vector<Reply> replies;
};

Call call(std::string_view cmd, const report::JsonValue& a, ShellPort& shell, const Services& s) {
    Replies replies;
    // Replies are read right after invoke_handler returns, so this helper only suits commands that
    // answer before returning.
    bool handled = invoke_handler(cmd, a, replies.responder(), shell, s);
    return {handled, replies.all()};
}

TEST(Dispatch, NamesMatchExactly) {
    Recorded rec;
    Services s = rec.services();
    FakeShell shell;
    // Near misses of real names: changed case, added spaces, other separators, one letter short or
    // extra, a trailing newline, the empty name, and a name whose explicit length of 8 gives it a
    // trailing NUL byte.
    const std::string_view not_commands[] = {
        "Scan_all",
        "SCAN_ALL",
        "scan_all ",
        " scan_all",
        "scan-all",
        "scan_al",
        "app_info\n",
        "App_info",
        "open_urls",
        "Open_path",
        "live_snapshot ",
        "write_text_File",
        "relaunch_elevated ",
        "relaunch_Elevated",
        "",
        "scan",
        std::string_view("app_inf\0", 8),
    };
    for (std::string_view name : not_commands) {
        Call c = call(name, args("{}"), shell, s);
        EXPECT_FALSE(c.handled) << "[" << name << "]";
        EXPECT_TRUE(c.replies.empty()) << "[" << name << "]";
    }
    // Unhandled names cause no side effect in any service or in the shell.
    EXPECT_EQ(rec.collects, 0);
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_TRUE(shell.opened.empty());
}

TEST(Dispatch, UnknownNameFallsToTheShellWithTheDefaultServicesToo) {
    FakeShell shell;
    Replies replies;
    // The four-argument overload uses the default services; an upper-case name still falls through
    // with no reply.
    EXPECT_FALSE(invoke_handler("LIVE_SNAPSHOT", args("{}"), replies.responder(), shell));
    EXPECT_EQ(replies.count(), 0u);
}

TEST(AppInfoCommand, ExactReply) {
    Recorded rec;
    FakeShell shell;
    // Unknown argument keys are ignored. The reply is fixed JSON, with the homepage spliced in
    // from VELMAR_HOMEPAGE by literal concatenation.
    Call c = call("app_info", args(R"({"ignored":1})"), shell, rec.services());
    ASSERT_TRUE(c.handled);
    ASSERT_EQ(c.replies.size(), 1u);
    EXPECT_TRUE(c.replies[0].ok);
    EXPECT_EQ(c.replies[0].text,
              "{\"name\":\"Velmar · 环境检测\",\"version\":\"1.2.0\",\"author\":\"Tarnwell\","
              "\"homepage\":\"" VELMAR_HOMEPAGE "\",\"buildDate\":\"2026-10-19\"}");
    EXPECT_EQ(std::string_view(VELMAR_HOMEPAGE).substr(0, 8), "https://");
}

TEST(Arguments, MissingOrNotTextRejectedBeforeTheBody) {
    struct Case {
        const char* cmd;
        const char* json;
        const char* key;
    };
    // Each case lacks a key or gives it a non-string value. path is checked before content, so
    // when both are bad the message names path, and arguments that are not an object count as
    // missing keys.
    const Case cases[] = {
        {"write_text_file", "{}", "path"},
        {"write_text_file", R"({"content":"x"})", "path"},
        {"write_text_file", R"({"path":"/tmp/a.txt"})", "content"},
        {"write_text_file", R"({"path":"/tmp/a.txt","content":5})", "content"},
        {"write_text_file", R"({"path":"/tmp/a.txt","content":null})", "content"},
        {"write_text_file", R"({"path":["/tmp/a.txt"],"content":"x"})", "path"},
        {"write_text_file", "null", "path"},
        {"write_text_file", R"(["/tmp/a.txt","x"])", "path"},
        {"open_url", "{}", "url"},
        {"open_url", R"({"url":true})", "url"},
        {"open_url", R"({"path":"https://example.org"})", "url"},
        {"open_path", R"({"url":"/tmp"})", "path"},
        {"open_path", R"({"path":{}})", "path"},
    };
    for (const auto& c : cases) {
        Recorded rec;
        FakeShell shell;
        Call r = call(c.cmd, args(c.json), shell, rec.services());
        // A bad argument still counts as a handled call, answered with one error built by
        // invalid_argument_message.
        ASSERT_TRUE(r.handled) << c.cmd << " " << c.json;
        ASSERT_EQ(r.replies.size(), 1u) << c.cmd << " " << c.json;
        EXPECT_FALSE(r.replies[0].ok);
        EXPECT_EQ(r.replies[0].text, report::invalid_argument_message(c.cmd, c.key)) << c.json;
        EXPECT_TRUE(rec.writes.empty()) << c.json;
        EXPECT_TRUE(shell.opened.empty()) << c.json;
    }
    // The message names the command and the key.
    EXPECT_EQ(report::invalid_argument_message("write_text_file", "content"),
              "命令参数无效：write_text_file 的参数 content 缺失或不是字符串");
}

TEST(WriteTextFileCommand, PassesTheTextsAndWrapsTheCause) {
    Recorded rec;
    FakeShell shell;
    // The extra key x is ignored, and both texts pass through unchanged, including the backslashes
    // and the non-ASCII path.
    Call ok =
        call("write_text_file", args(R"({"content":"报告\n","path":"D:\\导出\\r.html","x":1})"),
             shell, rec.services());
    ASSERT_EQ(ok.replies.size(), 1u);
    EXPECT_TRUE(ok.replies[0].ok);
    EXPECT_EQ(ok.replies[0].text, "null");
    ASSERT_EQ(rec.writes.size(), 1u);
    EXPECT_EQ(rec.writes[0].first, "D:\\导出\\r.html");
    EXPECT_EQ(rec.writes[0].second, "报告\n");

    // From here the writer answers with a cause, which the reply wraps together with the path.
    rec.write_failure = "Permission denied (os error 13)";
    Call bad = call("write_text_file", args(R"({"path":"/srv/r.json","content":""})"), shell,
                    rec.services());
    ASSERT_EQ(bad.replies.size(), 1u);
    EXPECT_FALSE(bad.replies[0].ok);
    EXPECT_EQ(bad.replies[0].text,
              "写入文件失败：Permission denied (os error 13)（路径：/srv/r.json）");
}

TEST(OpenCommands, OnlyTheOpenersScopeReachesTheOpener) {
    const std::string scope = "只能打开 http、https、mailto 或 tel 链接";
    const std::string blank = "链接中含有控制字符或空白";
    struct Case {
        std::string url;
        std::optional<std::string> failure;  // what the opener answers
        std::optional<std::string> reply;    // empty: null
        bool opened;
    };
    // Allowed schemes reach the opener even in upper case. Other schemes parse but get the scope
    // message, and texts that parse_url rejects get its own message, so a line break, space, bidi
    // override or no-break space stops before the opener.
    const Case cases[] = {
        {"https://example.org/a?b=c", std::nullopt, std::nullopt, true},
        {"HTTP://example.org", std::nullopt, std::nullopt, true},
        {"mailto:a@example.org", std::nullopt, std::nullopt, true},
        {"tel:+86-10-1234", std::nullopt, std::nullopt, true},
        {"https://example.org", "Operation not supported",
         "无法打开链接：Operation not supported（https://example.org）", true},
        {"javascript:alert(1)", std::nullopt, scope, false},
        {"file:///bin/sh", std::nullopt, scope, false},
        {"C:\\Windows\\System32\\cmd.exe", std::nullopt, scope, false},
        {"smb://host/share/x.exe", std::nullopt, scope, false},
        {"https://a/\nfile:///etc/passwd", std::nullopt, blank, false},
        {"https://a/ b", std::nullopt, blank, false},
        {"https://a/\u202Eexe.txt", std::nullopt, blank, false},
        {"https://a/\u00A0", std::nullopt, blank, false},
        {"https:///x", std::nullopt, "链接没有主机名", false},
        {"https:a", std::nullopt, "链接没有主机名", false},
        {"", std::nullopt, "不是完整的链接", false},
        {"//example.org", std::nullopt, "不是完整的链接", false},
        {"1http://a", std::nullopt, "不是完整的链接", false},
    };
    for (const auto& c : cases) {
        Recorded rec;
        FakeShell shell;
        shell.open_failure = c.failure;
        report::JsonValue a(report::JsonValue::Object{{"url", c.url}});
        Call r = call("open_url", a, shell, rec.services());
        ASSERT_EQ(r.replies.size(), 1u) << c.url;
        std::string expected = "null";
        if (c.reply) {
            // A case that starts with the prefix is an opener failure already written out in full.
            // Every other reason gets the prefix and the URL in brackets.
            expected = c.reply->rfind("无法打开链接：", 0) == 0
                           ? *c.reply
                           : "无法打开链接：" + *c.reply + "（" + c.url + "）";
        }
        EXPECT_EQ(r.replies[0].ok, !c.reply) << c.url;
        EXPECT_EQ(r.replies[0].text, expected) << c.url;
        // The opener sees the text once, exactly as given, with no change of case.
        EXPECT_EQ(shell.opened, c.opened ? std::vector<std::string>{"url:" + c.url}
                                         : std::vector<std::string>{})
            << c.url;
    }
}

TEST(OpenCommands, AFolderOpensAFileIsOnlyShownNothingElseIsTouched) {
    namespace fs = std::filesystem;
    // Each run gets a fresh directory, named from the steady clock, that holds a real folder and
    // an executable script.
    const fs::path dir =
        fs::temp_directory_path() /
        ("velmar-open-path-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "reports");
    std::ofstream(dir / "run.sh") << "#!/bin/sh\n";
    // owner_all makes run.sh executable, so this case shows that even a runnable file is only
    // revealed.
    fs::permissions(dir / "run.sh", fs::perms::owner_all);
    const std::string folder = (dir / "reports").string(), file = (dir / "run.sh").string(),
                      missing = (dir / "none").string();
    struct Case {
        std::string path;
        std::optional<std::string> failure;
        std::string opened;  // empty: nothing reaches the opener
        std::string reply;
    };
    // A folder goes to open_path and a file to reveal_path. A missing path or a URL-like text is
    // refused before reaching the shell, both with the same message, and an opener failure on the
    // folder is wrapped with its cause.
    const Case cases[] = {
        {folder, std::nullopt, "path:" + folder, "null"},
        {file, std::nullopt, "reveal:" + file, "null"},
        {missing, std::nullopt, "",
         "无法打开路径：路径不存在，或不是文件夹或文件（" + missing + "）"},
        {"smb://host/share/x.exe", std::nullopt, "",
         "无法打开路径：路径不存在，或不是文件夹或文件（smb://host/share/x.exe）"},
        {folder, "No such file or directory (os error 2)", "path:" + folder,
         "无法打开路径：No such file or directory (os error 2)（" + folder + "）"},
    };
    for (const auto& c : cases) {
        Recorded rec;
        FakeShell shell;
        shell.open_failure = c.failure;
        Call r = call("open_path", report::JsonValue(report::JsonValue::Object{{"path", c.path}}),
                      shell, rec.services());
        ASSERT_EQ(r.replies.size(), 1u) << c.path;
        EXPECT_EQ(r.replies[0].ok, c.reply == "null") << c.path;
        EXPECT_EQ(r.replies[0].text, c.reply) << c.path;
        EXPECT_EQ(shell.opened, c.opened.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.opened});
    }
    fs::remove_all(dir);
}

TEST(RelaunchElevated, ResultCodes) {
    struct Case {
        std::int64_t code;
        const char* reply;  // nullptr: answered null and the application asked to exit with 0
    };
    // Codes of 32 and below are failures. 0, 2, 3, 5 and 31 have their own reasons, and every
    // other such code, even INT64_MIN printed in full, gets the generic reason; 33 and 42 count as
    // success.
    const Case cases[] = {
        {0, "以管理员身份重启失败（ShellExecuteW 返回 0，系统资源不足）"},
        {2, "以管理员身份重启失败（ShellExecuteW 返回 2，找不到可执行文件）"},
        {3, "以管理员身份重启失败（ShellExecuteW 返回 3，找不到路径）"},
        {5, "以管理员身份重启失败（ShellExecuteW 返回 5，UAC 被取消或权限不足）"},
        {31, "以管理员身份重启失败（ShellExecuteW 返回 31，没有关联的应用程序）"},
        {1, "以管理员身份重启失败（ShellExecuteW 返回 1，系统拒绝提权）"},
        {8, "以管理员身份重启失败（ShellExecuteW 返回 8，系统拒绝提权）"},
        {32, "以管理员身份重启失败（ShellExecuteW 返回 32，系统拒绝提权）"},
        {-1, "以管理员身份重启失败（ShellExecuteW 返回 -1，系统拒绝提权）"},
        {INT64_MIN,
         "以管理员身份重启失败（ShellExecuteW 返回 -9223372036854775808，系统拒绝提权）"},
        {33, nullptr},
        {42, nullptr},
    };
    for (const auto& c : cases) {
        Recorded rec;
        rec.elevation_code = c.code;
        FakeShell shell;
        Call r = call("relaunch_elevated", args("{}"), shell, rec.services());
        ASSERT_EQ(r.replies.size(), 1u) << c.code;
        // Every case first looks up the executable and hands that path to start_elevated.
        EXPECT_EQ(rec.elevated, std::vector<std::string>{"/opt/velmar/velmar"});
        if (c.reply) {
            EXPECT_FALSE(r.replies[0].ok);
            EXPECT_EQ(r.replies[0].text, c.reply);
            EXPECT_TRUE(shell.exits.empty()) << c.code;  // the running instance stays
        } else {
            EXPECT_TRUE(r.replies[0].ok);
            EXPECT_EQ(r.replies[0].text, "null");
            // On success the reply is null and the shell is asked to exit with code 0.
            EXPECT_EQ(shell.exits, std::vector<int>{0});
        }
    }
}

TEST(RelaunchElevated, ExecutableNotFound) {
    Recorded rec;
    Services s = rec.services();
    // A failed path lookup is wrapped with its cause, and neither elevation nor exit follows.
    s.executable_path = [] {
        return Outcome<std::string>::fail("No such file or directory (os error 2)");
    };
    FakeShell shell;
    Call r = call("relaunch_elevated", args("{}"), shell, s);
    ASSERT_EQ(r.replies.size(), 1u);
    EXPECT_EQ(r.replies[0].text, "无法定位当前程序路径：No such file or directory (os error 2)");
    EXPECT_TRUE(rec.elevated.empty());
    EXPECT_TRUE(shell.exits.empty());
}

TEST(LiveSnapshotCommand, AnswersTheSnapshotOrTheLockMessage) {
    Recorded rec;
    FakeShell shell;
    // A default JsonValue as arguments still succeeds, so live_snapshot needs no arguments. Only
    // the reply's opening key is checked.
    Call first = call("live_snapshot", report::JsonValue(), shell, rec.services());
    ASSERT_EQ(first.replies.size(), 1u);
    EXPECT_TRUE(first.replies[0].ok);
    EXPECT_EQ(first.replies[0].text.rfind("{\"ts\":", 0), 0u) << first.replies[0].text;

    // The cell was built over this record's script, so the throwing load read reaches the second
    // call. It comes back as the fixed lock message, not as the exception's text.
    rec.figures.fail_loads = true;
    Call broken = call("live_snapshot", args("{}"), shell, rec.services());
    ASSERT_EQ(broken.replies.size(), 1u);
    EXPECT_FALSE(broken.replies[0].ok);
    EXPECT_EQ(broken.replies[0].text, "实时监控状态异常（内部锁已损坏）");
}

TEST(ScanAll, AnswersFromAWorkerThread) {
    struct Case {
        std::function<Outcome<report::ScanResult>()> collect;
        Reply reply;
    };
    report::ScanResult sample;
    sample.meta.collectorVersion = "3.1";
    const std::string timeout =
        "采集脚本超时（超过 20 秒未返回），已强制结束。可能是 WMI / 驱动查询卡住，请重试。";
    // A result becomes write_report's text, a failure's message passes through unchanged, and an
    // exception from collect becomes the abort prefix plus what().
    const Case cases[] = {
        {[&] { return Outcome<report::ScanResult>::ok(sample); },
         {true, report::write_report(sample)}},
        {[&] { return Outcome<report::ScanResult>::fail(timeout); }, {false, timeout}},
        {[]() -> Outcome<report::ScanResult> { throw std::runtime_error("pool shut down"); },
         {false, "扫描任务异常终止：pool shut down"}},
    };
    for (const auto& c : cases) {
        Recorded rec;
        Services s = rec.services();
        s.collect = c.collect;
        FakeShell shell;
        Replies replies;
        // The reply may come after invoke_handler returns, so the test waits for it and then
        // checks that it came from a thread other than the test's.
        ASSERT_TRUE(invoke_handler("scan_all", report::JsonValue(), replies.responder(), shell, s));
        ASSERT_TRUE(replies.wait_for(1));
        auto all = replies.all();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].ok, c.reply.ok);
        EXPECT_EQ(all[0].text, c.reply.text);
        EXPECT_NE(replies.threads()[0], std::this_thread::get_id());
    }
}

TEST(ScanAll, ScansDuringARunJoinItAndALaterOneStartsANewRun) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> runs{0};
    Recorded rec;
    Services s = rec.services();
    // Each run takes a number and then blocks until release, for at most 60 seconds, which keeps
    // the first run open while more scans arrive.
    s.collect = [&] {
        const int mine = ++runs;
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
        report::ScanResult r;
        r.meta.collectorVersion = "run " + std::to_string(mine);
        return Outcome<report::ScanResult>::ok(r);
    };
    auto version = [](const Reply& r) {
        auto parsed = report::parse_json(r.text);
        // Takes meta.collectorVersion from a reply that parses and otherwise the raw text, so an
        // error reply shows up in the comparison.
        return parsed ? *parsed.value().find("meta")->find_string("collectorVersion") : r.text;
    };
    FakeShell shell;
    Replies replies;
    // Holding Ctrl+R: many scans while the first one runs.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(invoke_handler("scan_all", args("{}"), replies.responder(), shell, s));
    }
    {
        // release is set under the lock before notify_all, so a run that checks the predicate
        // cannot miss it.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(replies.wait_for(6));
    // All six calls shared one run, and every one of them got its result.
    EXPECT_EQ(runs.load(), 1);
    for (const auto& r : replies.all()) EXPECT_EQ(version(r), "run 1");

    Replies later;
    // Once the run has answered, a new call starts a fresh run, and the earlier responders get
    // nothing more.
    invoke_handler("scan_all", args("{}"), later.responder(), shell, s);
    ASSERT_TRUE(later.wait_for(1));
    EXPECT_EQ(version(later.all()[0]), "run 2");
    EXPECT_EQ(replies.count(), 6u);
}

TEST(ShellExecuteReason, Table) {
    // Apart from the five codes with their own reasons, every other code in the table, negative
    // ones included, maps to the generic reason.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "系统资源不足"},         {2, "找不到可执行文件"},    {3, "找不到路径"},
        {5, "UAC 被取消或权限不足"}, {31, "没有关联的应用程序"}, {1, "系统拒绝提权"},
        {4, "系统拒绝提权"},         {30, "系统拒绝提权"},       {32, "系统拒绝提权"},
        {-5, "系统拒绝提权"},
    };
    for (const auto& [code, reason] : cases)
        EXPECT_EQ(shell_execute_error_reason(code), reason) << code;
}

}  // namespace
}  // namespace velmar::commands
