// write_text_file through the handler and the machine's own file layer, in a temporary folder.
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "commands/handler.hpp"
#include "commands/messages.hpp"
#include "handler_doubles.hpp"

namespace velmar::commands {
namespace {

namespace fs = std::filesystem;

class WriteTextFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmar-write-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Calls the command with a JSON object of arguments; returns its single reply.
    Reply write(const std::string& json) {
        auto parsed = report::parse_json(json);
        EXPECT_TRUE(parsed.has_value()) << json;
        testing::Replies replies;
        testing::FakeShell shell;
        EXPECT_TRUE(invoke_handler("write_text_file", parsed.value(), replies.responder(), shell));
        auto all = replies.all();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? Reply{false, "no reply"} : all[0];
    }
    Reply write(const fs::path& path, std::string_view content) {
        std::string json = "{\"path\":";
        report::append_json_string(json, path.string());
        json += ",\"content\":";
        report::append_json_string(json, content);
        json += "}";
        return write(json);
    }

    static std::string bytes_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Every entry below the folder, so stray temporary files show up.
    std::set<std::string> entries() const {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_)) {
            out.insert(fs::relative(e.path(), dir_).string());
        }
        return out;
    }

    fs::path dir_;
};

TEST_F(WriteTextFile, WritesAndReplacesWholeFiles) {
    const fs::path nested = dir_ / "导出" / "a" / "b" / "report.html";
    struct Step {
        fs::path path;
        std::string content;
    };
    const Step steps[] = {
        {nested, "<html>一份报告</html>\n"},  // folders created
        {nested, "短"},                       // a longer file replaced by a shorter text
        {dir_ / "empty.json", ""},
        {dir_ / "crlf.txt", "a\r\nb\n\0c"},  // bytes as they are, no line-end conversion
    };
    for (const auto& s : steps) {
        Reply r = write(s.path, s.content);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(r.text, "null");
        EXPECT_EQ(bytes_of(s.path), s.content) << s.path;
    }
    EXPECT_EQ(bytes_of(nested), "\xe7\x9f\xad");  // UTF-8 without a byte-order mark
    EXPECT_EQ(fs::file_size(dir_ / "empty.json"), 0u);
    EXPECT_EQ(entries(), (std::set<std::string>{"导出", "导出/a", "导出/a/b",
                                                "导出/a/b/report.html", "empty.json", "crlf.txt"}));
}

TEST_F(WriteTextFile, FailuresNameTheCauseAndThePathAsGiven) {
    fs::create_directory(dir_ / "folder");
    std::ofstream(dir_ / "plain.txt") << "x";
    struct Case {
        std::string path;
        std::string cause;
    };
    const Case cases[] = {
        {(dir_ / "folder").string(), "Is a directory (os error 21)"},
        {(dir_ / "plain.txt" / "inner.txt").string(), "Not a directory (os error 20)"},
        {(dir_ / "folder" / "").string(), "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        Reply r = write(c.path, "text");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, "写入文件失败：" + c.cause + "（路径：" + c.path + "）");
    }
    EXPECT_EQ(entries(), (std::set<std::string>{"folder", "plain.txt"}));
}

TEST_F(WriteTextFile, RejectedArgumentsCreateNothing) {
    const std::string path = (dir_ / "new" / "deeper" / "r.json").string();
    std::string quoted;
    report::append_json_string(quoted, path);
    const std::pair<std::string, const char*> cases[] = {
        {"{\"path\":" + quoted + "}", "content"},
        {"{\"path\":" + quoted + ",\"content\":42}", "content"},
        {"{\"content\":\"x\"}", "path"},
    };
    for (const auto& [json, key] : cases) {
        Reply r = write(json);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, report::invalid_argument_message("write_text_file", key));
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(WriteTextFile, AFailingWriteLeavesTheOldFileWhole) {
    const fs::path report = dir_ / "report.json";
    ASSERT_TRUE(write(report, "{\"old\":true}").ok);
    // A file-size limit makes the write itself fail part-way, even for a privileged user.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    Reply r = write(report, "{\"new\":\"much longer than four bytes\"}");
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text,
              "写入文件失败：File too large (os error 27)（路径：" + report.string() + "）");
    EXPECT_EQ(bytes_of(report), "{\"old\":true}");
    EXPECT_EQ(entries(), std::set<std::string>{"report.json"});  // no temporary file left
}

TEST_F(WriteTextFile, ReplacementKeepsModeAndLinks) {
    const fs::path target = dir_ / "real.txt";
    const fs::path link = dir_ / "link.txt";
    ASSERT_TRUE(write(target, "one").ok);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink(target, link);
    ASSERT_TRUE(write(link, "two").ok);
    EXPECT_TRUE(fs::is_symlink(link));  // written through, not replaced by a file
    EXPECT_EQ(bytes_of(target), "two");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(WriteTextFile, NamesAtTheLengthLimit) {
    // 255 bytes is as long as a name may be: 85 Chinese characters, as a save dialog may give.
    std::string name;
    for (int i = 0; i < 85; ++i) name += "报";
    ASSERT_EQ(name.size(), 255u);
    const fs::path target = dir_ / name;
    for (const char* content : {"first", "second"}) {  // created, then replaced
        Reply r = write(target, content);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(bytes_of(target), content);
    }
    EXPECT_EQ(entries(), std::set<std::string>{name});
}

TEST_F(WriteTextFile, AReadOnlyFileIsNotReplaced) {
    const fs::path target = dir_ / "kept.txt";
    ASSERT_TRUE(write(target, "original").ok);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    // The folder lets anyone add files, so only the file's own mode can refuse the write.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    // Permissions do not bind root (CI runs as root): the write then runs on a thread whose file
    // access is that of an ordinary user, which also drops root's overriding capabilities.
    Reply r{false, "not run"};
    std::thread([&] {
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        r = write(target, "replacement");
    }).join();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text,
              "写入文件失败：Permission denied (os error 13)（路径：" + target.string() + "）");
    EXPECT_EQ(bytes_of(target), "original");
    EXPECT_EQ(entries(), std::set<std::string>{"kept.txt"});
}

TEST_F(WriteTextFile, APathThatCannotNameAFileWritesNothing) {
    // Cut at the NUL, each would name another file: "nul", or the folder "sub" as a file.
    const std::string cases[] = {
        (dir_ / "nul").string() + std::string("\0x.txt", 6),
        (dir_ / "sub").string() + std::string("\0/x.txt", 7),
        (dir_ / "new").string() + std::string("/\0", 2),
    };
    for (const std::string& path : cases) {
        Reply r = write(path, "text");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, "写入文件失败：Invalid argument (os error 22)（路径：" + path + "）");
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(WriteTextFile, APathAtTheSystemsLengthLimitIsWritten) {
    // As long as a path may be (PATH_MAX less its NUL), with a short name: the temporary file's
    // longer name must not put the folder out of reach.
    const std::size_t limit = PATH_MAX - 1;
    fs::path folder = dir_;
    while (folder.string().size() + 1 + 200 + 12 < limit) folder /= std::string(200, 'd');
    folder /= std::string(limit - folder.string().size() - 1 - 8 - 1, 'e');
    const fs::path target = folder / "r.txt.gz";
    ASSERT_EQ(target.string().size(), limit);
    for (const char* content : {"first", "second"}) {  // created, then replaced
        Reply r = write(target, content);
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(bytes_of(target), content);
    }
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace velmar::commands
