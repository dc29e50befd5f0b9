// scan_all end to end: the product's handler and collector run against the stand-in PowerShell.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "commands/handler.hpp"
#include "handler_doubles.hpp"
#include "report/json.hpp"

namespace velmar::commands {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's life and puts the old value back after it.
class ScopedEnv {
  public:
    // Saves any old value before overwriting, because setenv is called with overwrite set.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // Puts back the saved value, or removes the variable if it was unset before.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // Copies would each restore on destruction, so copying is disabled; the fixture holds each
    // instance through unique_ptr instead.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Stores only the pointer, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

class ScanAllStandIn : public ::testing::Test {
  protected:
    void env(const char* name, const std::string& value) {
        envs_.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place and creates the directory, so the buffer must be
        // writable.
        std::string pattern = (fs::temp_directory_path() / "velmar-scan-all-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        const fs::path v1 = root_ / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        fs::create_directories(v1);
        fs::create_symlink(STAND_IN, v1 / "powershell.exe");
        fs::create_directories(root_ / "temp");
        env("SystemRoot", (root_ / "Windows").string());
        // Result files land in this temp folder, which lets temp_is_empty check that each scan
        // removed its own files.
        env("TMPDIR", (root_ / "temp").string());
        env("STAND_IN_SCRIPT", SCRIPT_SOURCE);
        env("STAND_IN_FIXTURE", FIXTURES "/report.json");
        env("STAND_IN_MODE", "ok");
    }
    void TearDown() override {
        // The environment is restored before the directory goes. The error_code keeps a failed
        // removal from throwing in teardown.
        envs_.clear();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Starts `n` scans at once and waits for all their answers.
    std::vector<Reply> scan(std::size_t n) {
        testing::FakeShell shell;
        for (std::size_t i = 0; i < n; ++i) {
            // All n requests are started before any wait, so the scans overlap; the replies gather
            // in the fixture's shared replies_.
            EXPECT_TRUE(
                invoke_handler("scan_all", report::JsonValue(), replies_.responder(), shell));
        }
        EXPECT_TRUE(replies_.wait_for(n));
        return replies_.all();
    }
    bool temp_is_empty() const { return fs::is_empty(root_ / "temp"); }

    fs::path root_;
    std::vector<std::unique_ptr<ScopedEnv>> envs_;
    testing::Replies replies_;
};

// Returns marker text instead of failing, so an unparsable or missing version shows up in the
// assertion message.
std::string collector_version(const Reply& reply) {
    auto parsed = report::parse_json(reply.text);
    if (!parsed.has_value()) return "unparsable: " + reply.text;
    const report::JsonValue* meta = parsed.value().find("meta");
    const std::string* version = meta ? meta->find_string("collectorVersion") : nullptr;
    return version ? *version : "missing";
}

TEST_F(ScanAllStandIn, AnswersTheReportAsCompactJson) {
    auto replies = scan(1);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].ok) << replies[0].text;
    EXPECT_EQ(replies[0].text.rfind("{\"meta\":{\"scanMs\":", 0), 0u) << replies[0].text;
    EXPECT_NE(replies[0].text.find("\"hostname\":\"电脑-01\""), std::string::npos);
    // The surrounding spaces are kept, showing the value is passed through without trimming.
    EXPECT_EQ(collector_version(replies[0]), " 1.2.0 ");
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(ScanAllStandIn, RunnerErrorPassedThroughUnchanged) {
    env("STAND_IN_MODE", "stdout-only");
    auto replies = scan(1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].ok);
    EXPECT_EQ(replies[0].text, "采集脚本执行失败（退出码 1）：only on stdout");
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(ScanAllStandIn, ScansDuringARunShareItsReport) {
    env("STAND_IN_MODE", "tagged");  // each report names its own result file
    auto replies = scan(3);
    ASSERT_EQ(replies.size(), 3u);
    std::set<std::string> versions;
    for (const auto& r : replies) {
        ASSERT_TRUE(r.ok) << r.text;
        versions.insert(collector_version(r));
    }
    // Three overlapping scans giving one result-file name means they shared a single run's report.
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions.begin()->rfind("velmar-envcheck-", 0), 0u) << *versions.begin();
    EXPECT_TRUE(temp_is_empty());
}

}  // namespace
}  // namespace velmar::commands
