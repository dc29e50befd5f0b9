/*
 * Tests spawn_process and ChildProcess on Windows against a helper executable, TEST_CHILD, that
 * sits beside the test program and acts on its first argument ("exit", "args", "out", "stdin",
 * "env", "sleep", "grandchild"). run_request spawns it, drains standard output on the calling
 * thread and standard error on a second thread, then polls for the exit code. process_alive and
 * ends_soon check from outside, by process id, whether a grandchild is still running. The tests
 * cover exit codes, argument quoting, both pipes, environment filtering, spawn failure, kill,
 * ending of the whole tree on exit, kill or destruction, and which handles the child inherits.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/scratch_folder.hpp"
#include "platform/process.hpp"

namespace velmar::platform {
namespace {

// Builds the helper's path from the full path of the running test executable: everything up to and
// including the last backslash, then TEST_CHILD, so the helper is looked up in the test's own
// folder. The narrowing loop copies each wchar_t into one char, which keeps the path only while
// every character is ASCII.
std::string child_program() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path.resize(path.find_last_of(L'\\') + 1);
    // The empty wide literal in front makes the adjacent TEST_CHILD literal concatenate as a wide
    // string, so it can be appended to a std::wstring.
    path += L"" TEST_CHILD;
    std::string out;
    for (wchar_t c : path) out += static_cast<char>(c);  // the build folder is ASCII
    return out;
}

// Reads until read reports an error or returns zero bytes, and treats both as the end. It
// therefore returns only once every holder of the write end has closed it, which the grandchild
// tests depend on.
std::string drain(PipeReader& pipe) {
    std::string bytes;
    char buffer[4096];
    while (true) {
        auto n = pipe.read(buffer);
        if (!n || n.value() == 0) break;
        bytes.append(buffer, n.value());
    }
    return bytes;
}

// Polls until the child has ended, at most `limit`.
std::optional<std::uint32_t> wait_exit(ChildProcess& child,
                                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // poll yields an error, an empty optional while the child runs, or its exit code. An error
        // and a missed deadline both come back as nullopt, so callers cannot tell the two apart.
        auto state = child.poll();
        if (!state) return std::nullopt;
        if (state.value()) return state.value();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Opens the process with SYNCHRONIZE only and waits zero milliseconds. WAIT_TIMEOUT means the
// process handle is not yet signalled, so the process is still running. An id that can no longer
// be opened counts as ended.
bool process_alive(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h == nullptr) return false;
    const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return alive;
}

// Checks up to 100 times, 50 ms apart, so about 5 s in all, then checks once more for the answer.
bool ends_soon(DWORD pid) {
    for (int i = 0; i < 100 && process_alive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !process_alive(pid);
}

// code stays empty when the spawn failed or the exit was not seen within wait_exit's limit.
struct Run {
    std::optional<std::uint32_t> code;
    std::string out;
    std::string err;
};

// A failed spawn is recorded as a non-fatal failure and returns an empty Run, so the caller's own
// checks on code then fail too. The exit is awaited only after both pipes have ended.
Run run_request(const SpawnRequest& request) {
    auto child = spawn_process(request);
    EXPECT_TRUE(child.has_value()) << child.error();
    if (!child) return {};
    auto out = child.value().take_stdout();
    auto err = child.value().take_stderr();
    std::string err_bytes;
    // Standard error is drained concurrently. If the child filled one pipe while this thread
    // blocked reading the other, both processes would stall. The lambda holds err and err_bytes by
    // reference, so join must come before err_bytes is read.
    std::thread err_reader([&] { err_bytes = drain(err); });
    Run r;
    r.out = drain(out);
    err_reader.join();
    r.err = err_bytes;
    r.code = wait_exit(child.value());
    return r;
}

Run run(std::vector<std::string> args) {
    return run_request({child_program(), std::move(args)});
}

// 0xC0000005u is above INT32_MAX, so it shows whether the code survives the round trip without
// sign loss. The last check passes the code as hex text. Read as a signed 32-bit value, those same
// bits are 3221225477 − 4294967296 = −1073741819.
TEST(Process, ExitCodesComeBackUnsignedAsWindowsKeepsThem) {
    for (const std::uint32_t code : {0u, 1u, 97u, 0xC0000005u}) {
        const auto r = run({"exit", std::to_string(code)});
        ASSERT_TRUE(r.code.has_value());
        EXPECT_EQ(*r.code, code);
    }
    EXPECT_EQ(static_cast<std::int32_t>(*run({"exit", "0xC0000005"}).code), -1073741819);
}

// The cases cover the command-line quoting rules: an empty argument, a space, an embedded quote, a
// trailing backslash, a backslash before a quote (a\"b), a leading double backslash, non-ASCII
// text with a space, and an apostrophe. The child echoes each argument on its own line, so the
// expected text is each one followed by "\n".
TEST(Process, ArgumentsArriveExactlyAsGiven) {
    const std::vector<std::string> args = {"",       "two words", "quote\"inside", "trail\\",
                                           "a\\\"b", "\\\\share", "中文 路径",     "O'Brien"};
    std::vector<std::string> full = {"args"};
    full.insert(full.end(), args.begin(), args.end());
    const auto r = run(full);
    std::string expected;
    for (const auto& a : args) expected += a + "\n";
    EXPECT_EQ(r.out, expected);
}

// The child copies its argument to standard output and, with "err:" in front, to standard error.
// The "stdin" command is expected to answer "0", which is taken to mean it saw an empty standard
// input.
TEST(Process, PipesCarryBothStreamsAndStandardInputIsEmpty) {
    const auto r = run({"out", "hello 你好"});
    EXPECT_EQ(r.out, "hello 你好");
    EXPECT_EQ(r.err, "err:hello 你好");
    EXPECT_EQ(run({"stdin"}).out, "0");
}

// ScopedEnv sets the three variables in the test process for this scope, so the child can inherit
// them. The child prints the three values joined by "|", with "-" for an unset one. VELMAR_SET is
// also given explicitly as "set", and every row expects "set", never the inherited value.
TEST(Process, InheritOnlyLetsThroughTheListedVariablesAndTheSetOnesWin) {
    testing::ScopedEnv kept("VELMAR_KEPT", "kept");
    testing::ScopedEnv dropped("VELMAR_DROPPED", "dropped");
    testing::ScopedEnv set("VELMAR_SET", "inherited");
    struct Row {
        std::optional<std::vector<std::string>> inherit_only;
        std::string seen;  // VELMAR_KEPT|VELMAR_DROPPED|VELMAR_SET
    };
    const Row rows[] = {
        {std::nullopt, "kept|dropped|set"},
        {std::vector<std::string>{"VELMAR_KEPT", "VELMAR_SET"}, "kept|-|set"},
        {std::vector<std::string>{}, "-|-|set"},
        // Names as Windows compares them: without regard to case, but whole.
        {std::vector<std::string>{"velmar_kept", "VELMAR_DROPPE"}, "kept|-|set"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seen);
        // The explicit environment is expected to apply whatever inherit_only lets through. An
        // empty list still passes it, as the third row shows.
        const auto r = run_request({.program = child_program(),
                                    .args = {"env", "VELMAR_KEPT", "VELMAR_DROPPED", "VELMAR_SET"},
                                    .environment = {{"VELMAR_SET", "set"}},
                                    .inherit_only = row.inherit_only});
        EXPECT_EQ(r.out, row.seen);
        EXPECT_EQ(r.code, 0u);
    }
}

// Spawning a program that does not exist has to fail at spawn time, and the error text has to
// carry the system's code in the form "(os error N)".
TEST(Process, AMissingProgramIsASystemError) {
    auto child = spawn_process({"C:\\no\\such\\program.exe", {}});
    ASSERT_FALSE(child.has_value());
    EXPECT_NE(child.error().find("(os error 3)"), std::string::npos) << child.error();
}

// Right after the spawn, the child is sleeping for 30 s, so poll must succeed with no exit code
// yet. After kill and wait, the observed exit code is 1.
TEST(Process, KillEndsTheChildWithOne) {
    auto child = spawn_process({child_program(), {"sleep", "30000"}});
    ASSERT_TRUE(child.has_value()) << child.error();
    auto state = child.value().poll();
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state.value().has_value());
    child.value().kill();
    child.value().wait();
    EXPECT_EQ(wait_exit(child.value()), 1u);
}

// In "grandchild" mode the child starts a grandchild that holds the same pipes, prints its id and
// exits with 0. The grandchild would keep the write end open for its 30 s sleep, so a drain that
// ends in under 10 s shows it was ended along with the child.
TEST(Process, AGrandchildHoldingThePipesEndsWithTheChild) {
    auto child = spawn_process({child_program(), {"grandchild", "30000"}});
    ASSERT_TRUE(child.has_value()) << child.error();
    auto out = child.value().take_stdout();
    ASSERT_EQ(wait_exit(child.value()), 0u);
    // The child is done, so its tree went with it: the pipe reaches its end at once instead of
    // when the grandchild's sleep would be over.
    const auto start = std::chrono::steady_clock::now();
    const std::string pid_text = drain(out);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_FALSE(pid_text.empty());
    EXPECT_TRUE(ends_soon(static_cast<DWORD>(std::stoul(pid_text))));
}

// Each round spawns a fresh tree. When destroy is true, the tree is ended by ChildProcess's
// destructor; otherwise it is ended by kill followed by wait.
TEST(Process, KillAndDestructionEndTheWholeTree) {
    for (const bool destroy : {false, true}) {
        auto child = spawn_process({child_program(), {"grandchild", "30000"}});
        ASSERT_TRUE(child.has_value()) << child.error();
        // Reading to the end needs the grandchild gone too, so read only the id: the child
        // writes it in one piece.
        auto out = child.value().take_stdout();
        // A single read into 32 bytes is enough, since the id arrives in one piece. drain would
        // block for the grandchild's whole sleep.
        char buffer[32];
        auto n = out.read(buffer);
        ASSERT_TRUE(n.has_value() && n.value() > 0);
        const auto grandchild = static_cast<DWORD>(std::stoul(std::string(buffer, n.value())));
        ASSERT_TRUE(process_alive(grandchild));
        if (destroy) {
            // Moving into a local that dies at the closing brace runs ChildProcess's destructor on
            // the live child right away.
            ChildProcess gone = std::move(child.value());
        } else {
            child.value().kill();
            child.value().wait();
        }
        EXPECT_TRUE(ends_soon(grandchild)) << (destroy ? "destroyed" : "killed");
    }
}

// An inheritable pipe is created in the test process before the spawn, then our write end is
// closed. If the child had inherited a copy, the pipe would still have a writer and PeekNamedPipe
// would succeed with nothing available. ERROR_BROKEN_PIPE shows that the child never got a copy.
TEST(Process, OtherInheritableHandlesStayWithUs) {
    // Another spawn in progress elsewhere would hold inheritable pipe ends like this one.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    auto child = spawn_process({child_program(), {"sleep", "30000"}});
    ASSERT_TRUE(child.has_value()) << child.error();
    CloseHandle(write_end);
    // With the child still running, the pipe has no writer left only if the child did not
    // inherit ours.
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    CloseHandle(read_end);
    // The 30 s sleeper is ended here so it does not outlive the test.
    child.value().kill();
    child.value().wait();
}

}  // namespace
}  // namespace velmar::platform
