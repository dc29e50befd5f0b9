/*
 * Exercises child processes started through the platform layer. Standard output and standard error
 * arrive on separate pipes, and input is the null device. Only the three standard descriptors are
 * inherited. Killing or destroying a child also ends what is left of its process group. The
 * environment can be limited to exactly named variables, and a failed start reports the system's
 * text. The helpers read a pipe to its end or up to one newline, look in /proc for a live,
 * non-zombie process, and poll for an exit code with a time limit.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/scratch_folder.hpp"
#include "platform/process.hpp"

namespace velmar::platform {
namespace {

// Stops at end of file (a read of zero bytes) or at a read error, so the result is whatever
// arrived before either.
std::string drain(PipeReader& pipe) {
    std::string bytes;
    char buf[4096];
    while (true) {
        auto n = pipe.read(buf);
        if (!n || n.value() == 0) break;
        bytes.append(buf, n.value());
    }
    return bytes;
}

// Reads one byte at a time so nothing past the newline is taken from the pipe, leaving the rest
// for a later drain; the newline itself is dropped.
std::string read_line(PipeReader& pipe) {
    std::string line;
    char c = 0;
    while (true) {
        auto n = pipe.read(std::span<char>(&c, 1));
        if (!n || n.value() == 0 || c == '\n') return line;
        line += c;
    }
}

// Alive and not a zombie.
bool running(pid_t pid) {
    // The state letter is two bytes after the last ')' in /proc/<pid>/stat, because the command
    // name in parentheses may itself hold ')' or spaces: in "123 (sleep) S ..." it is 'S'. A
    // missing file means the process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Polls every 10 ms, up to 1000 times, for about 10 s; poll gives an outcome holding an optional
// exit code, empty while the child runs. On timeout it records a failure and returns 999, a code
// no test expects.
std::uint32_t wait_exit(ChildProcess& child) {
    for (int i = 0; i < 1000; ++i) {
        auto state = child.poll();
        EXPECT_TRUE(state.has_value());
        if (state && state.value()) return *state.value();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "child did not end";
    return 999;
}

Outcome<ChildProcess> sh(const std::string& script) {
    return spawn_process({.program = "/bin/sh", .args = {"-c", script}});
}

TEST(Process, SeparatePipesNullInputAndExitCode) {
    auto child = sh("cat; echo out; echo err >&2; exit 3");
    ASSERT_TRUE(child.has_value()) << child.error();
    PipeReader out = child.value().take_stdout();
    PipeReader err = child.value().take_stderr();
    EXPECT_EQ(drain(out), "out\n");  // cat saw end of file at once: input is the null device
    EXPECT_EQ(drain(err), "err\n");
    EXPECT_EQ(wait_exit(child.value()), 3u);
    EXPECT_EQ(child.value().poll().value(), 3u);  // asking again gives the same answer
    // The output pipe was already handed out once; asking again gives a closed reader.
    EXPECT_FALSE(child.value().take_stdout().is_open());
}

TEST(Process, ChildInheritsOnlyTheStandardStreams) {
    int leak[2];
    ASSERT_EQ(::pipe(leak), 0);  // deliberately without O_CLOEXEC
    // Both ends of the pipe are still open here while the child starts, so they would show in its
    // listing if descriptors leaked.
    auto child = sh("ls /proc/self/fd");
    ::close(leak[0]);
    ::close(leak[1]);
    ASSERT_TRUE(child.has_value());
    PipeReader out = child.value().take_stdout();
    // ls itself opens one descriptor for the listing, above the three streams.
    const std::string listing = drain(out);
    EXPECT_EQ(listing.substr(0, 6), "0\n1\n2\n") << listing;
    // At most four lines: 0, 1, 2 and the one ls opens; a leaked pipe end would add more.
    EXPECT_LE(std::count(listing.begin(), listing.end(), '\n'), 4) << listing;
    wait_exit(child.value());
}

TEST(Process, OutputEndsWhenTheChildEndsAndKillReachesItsGroup) {
    // The shell prints the background sleep's pid and then waits on it, so the child stays alive
    // with a grandchild under it.
    auto child = sh("sleep 300 & echo $!; wait");
    ASSERT_TRUE(child.has_value());
    PipeReader out = child.value().take_stdout();
    const pid_t grandchild = std::stoi(read_line(out));
    ASSERT_TRUE(running(grandchild));
    // An empty exit code means the child is still running.
    EXPECT_EQ(child.value().poll().value(), std::nullopt);

    child.value().kill();
    child.value().wait();
    EXPECT_NE(child.value().poll().value(), std::nullopt);
    EXPECT_EQ(drain(out), "");  // every writer is gone: end of file, no hang
    // Gives the grandchild up to 2 s to end after the kill.
    for (int i = 0; i < 200 && running(grandchild); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(running(grandchild));
}

TEST(Process, DestroyingTheChildEndsWhatIsLeftOfItsGroup) {
    pid_t grandchild = 0;
    {
        // The shell exits at once, while the sleep lives on and keeps the pipe ends it inherited.
        auto child = sh("sleep 300 & echo $!; exit 0");
        ASSERT_TRUE(child.has_value());
        PipeReader out = child.value().take_stdout();
        grandchild = std::stoi(read_line(out));
        EXPECT_EQ(wait_exit(child.value()), 0u);
        EXPECT_TRUE(running(grandchild));  // it outlived the child and holds the pipes
    }
    // Nothing but the ChildProcess going out of scope ends the grandchild here.
    for (int i = 0; i < 200 && running(grandchild); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(running(grandchild));
}

TEST(Process, InheritOnlyLetsThroughTheListedVariablesAndTheSetOnesWin) {
    testing::ScopedEnv kept("VELMAR_KEPT", "kept");
    testing::ScopedEnv dropped("VELMAR_DROPPED", "dropped");
    testing::ScopedEnv set("VELMAR_SET", "inherited");
    struct Row {
        std::optional<std::vector<std::string>> inherit_only;
        std::string seen;  // VELMAR_KEPT|VELMAR_DROPPED|VELMAR_SET
    };
    // With nullopt everything is inherited; a list lets through only those names; an empty list
    // lets none through. The explicitly set VELMAR_SET appears in every row and overrides the
    // inherited value, and names must match exactly, case included.
    const Row rows[] = {
        {std::nullopt, "kept|dropped|set"},
        {std::vector<std::string>{"VELMAR_KEPT", "VELMAR_SET"}, "kept|-|set"},
        {std::vector<std::string>{}, "-|-|set"},
        {std::vector<std::string>{"velmar_kept", "VELMAR_DROPPE"}, "-|-|set"},  // exact names
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seen);
        auto child = spawn_process(
            {.program = "/bin/sh",
             .args = {"-c", "printf %s \"${VELMAR_KEPT--}|${VELMAR_DROPPED--}|${VELMAR_SET--}\""},
             .environment = {{"VELMAR_SET", "set"}},
             .inherit_only = row.inherit_only});
        ASSERT_TRUE(child.has_value()) << child.error();
        PipeReader out = child.value().take_stdout();
        EXPECT_EQ(drain(out), row.seen);
        EXPECT_EQ(wait_exit(child.value()), 0u);
    }
}

TEST(Process, StartFailureGivesTheSystemText) {
    auto child = spawn_process({.program = "/nonexistent/powershell", .args = {}});
    ASSERT_FALSE(child.has_value());
    EXPECT_EQ(child.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace velmar::platform
