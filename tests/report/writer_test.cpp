/*
 * Checks the JSON report writer in three ways. Whole reports must match embedded golden texts byte
 * for byte, and a parsed walk must count every object member the full report carries. Tables then
 * check the number formatter and the string escaper on their own, and further tests show that a
 * report runs its numbers and strings through the same rules: non-finite doubles and absent values
 * become null.
 */
#include "report/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "report/json.hpp"
#include "sample_report.hpp"

namespace velmar::embedded {
// The texts the two golden tests compare against, byte for byte.
extern const std::string_view full_report_json;
extern const std::string_view empty_report_json;
}  // namespace velmar::embedded

namespace velmar::report {
namespace {

TEST(Writer, FullReportMatchesGoldenText) {
    EXPECT_EQ(write_report(testing::full_report()), embedded::full_report_json);
}

TEST(Writer, EmptyReportMatchesGoldenText) {
    const std::string text = write_report(ScanResult{});
    EXPECT_EQ(text, embedded::empty_report_json);
    // The writer puts no whitespace between tokens; the empty report has no string that could hold
    // any.
    EXPECT_EQ(text.find_first_of(" \n\t\r"), std::string::npos);
    // rfind from position 0 returns 0 only when the text starts with this prefix. That pins meta
    // as the first member, the order of its keys, "" for empty strings, [] for empty lists and 0.0
    // for a zero double.
    EXPECT_EQ(text.rfind(R"({"meta":{"scanMs":0.0,"generatedAt":"","isAdmin":false,)"
                         R"("elevationGains":[],"warnings":[],"collectorVersion":""},"system":)",
                         0),
              0u);
}

// Every key of the 27 record tables, plus the three further ToolInfo objects (java holds one,
// node, python and git one each).
TEST(Writer, FullReportCarriesEveryField) {
    auto parsed = parse_json(write_report(testing::full_report()));
    ASSERT_TRUE(parsed) << parsed.error();
    std::size_t members = 0;
    // Walks the tree with an explicit stack, so members of objects inside arrays count too; arrays
    // themselves add nothing.
    std::vector<const JsonValue*> todo{&parsed.value()};
    while (!todo.empty()) {
        const JsonValue* v = todo.back();
        todo.pop_back();
        if (v->is_object()) {
            members += v->as_object().size();
            for (const auto& m : v->as_object()) todo.push_back(&m.second);
        } else if (v->is_array()) {
            for (const auto& e : v->as_array()) todo.push_back(&e);
        }
    }
    // Each further ToolInfo object has four members: 199 + 12 = 211.
    EXPECT_EQ(members, 199u + 3 * 4);
}

// The uint64 maximum must come out exact, not rounded through a double as in the
// 1.8446744073709552e+19 row of the number table.
TEST(Writer, NonFiniteNumbersAndAbsentValuesAreNull) {
    ScanResult r;
    r.memory.usedPct = std::numeric_limits<double>::quiet_NaN();
    r.memory.totalBytes = -std::numeric_limits<double>::infinity();
    r.system.refreshHz = std::numeric_limits<double>::infinity();
    r.system.uptimeSec = std::numeric_limits<std::uint64_t>::max();
    const std::string text = write_report(r);
    EXPECT_NE(text.find(R"("memory":{"totalBytes":null,"availableBytes":0.0,"usedBytes":0.0,)"
                        R"("usedPct":null,"modules":[],"dualChannelHint":null})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("uptimeSec":18446744073709551615,)"), std::string::npos);
    EXPECT_NE(text.find(R"("resolution":null,"refreshHz":null})"), std::string::npos);
    EXPECT_NE(text.find(R"("node":null,"python":null,"git":null,)"), std::string::npos);
}

// Whole values keep ".0" (8 gives "8.0"). Plain decimals run from 1e-5 up to below 1e16, so 1e-5
// gives "0.00001" but 9.999e-6 gives "9.999e-6", and 1e15 is written out while 1e16 gives "1e+16".
// Digits are the shortest that round-trip: 0.1 + 0.2 gives "0.30000000000000004".
TEST(NumberText, Table) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.25, "0.25"},
        {-12.5, "-12.5"},
        {3.0000000000000004, "3.0000000000000004"},
        {8, "8.0"},
        {17179869184.0, "17179869184.0"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {9.999e-6, "9.999e-6"},
        {1e-6, "1e-6"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1e16, "1e+16"},
        {1.5e20, "1.5e+20"},
        {-1.5e20, "-1.5e+20"},
        {18446744073709551616.0, "1.8446744073709552e+19"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.value), c.text) << c.text;
        std::string appended = "x";
        // Appending must add exactly the formatted text and leave what the string already held.
        append_number(appended, c.value);
        EXPECT_EQ(appended, std::string("x") + c.text);
    }
    EXPECT_EQ(format_number(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(format_number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(StringEscape, Table) {
    const struct {
        std::string_view raw;
        const char* written;
    } cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"\"", R"("\"")"},
        {"\\", R"("\\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\0", 1), R"("\u0000")"},
        {"\x01", R"("\u0001")"},
        {"\x1b", R"("\u001b")"},
        {"\x1f", R"("\u001f")"},
        {"a\"b\\c\nd\te\x01", R"("a\"b\\c\nd\te\u0001")"},
        {"/", R"("/")"},
        {"\x7f", "\"\x7f\""},
        {"中文", "\"中文\""},
        {"\u2028\u2029", "\"\u2028\u2029\""},
        {"😀", "\"😀\""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.raw);
        EXPECT_EQ(out, c.written);
    }
}

TEST(StringEscape, KeysAndValuesOfTheReportAreEscaped) {
    ScanResult r;
    r.meta.generatedAt = "a\"b\\c\nd\te\x01";
    // The trailing comma in the expected text shows another meta member follows generatedAt.
    EXPECT_NE(write_report(r).find(R"("generatedAt":"a\"b\\c\nd\te\u0001",)"), std::string::npos);
}

}  // namespace
}  // namespace velmar::report
