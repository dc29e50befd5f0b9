#include "report/writer.hpp"

#include <gtest/gtest.h>

#include "report/json.hpp"

namespace velmar::report {
namespace {

TEST(Writer, EmptyReportMeta) {
    const std::string text = write_report(ScanResult{});
    EXPECT_EQ(text.rfind(R"({"meta":{"scanMs":0.0,"generatedAt":"","isAdmin":false,"elevationGains":[],"warnings":[],"collectorVersion":""},)", 0), 0u);
}

}  // namespace
}  // namespace velmar::report
