/*
 * Checks how read_report turns loosely typed report text into a ScanResult: values of the wrong
 * JSON type are coerced or defaulted instead of rejected, records may be objects or positional
 * arrays, unknown keys are skipped, and null or missing sections keep defaults. Most cases read a
 * one-field report, write it with write_report, parse that output with parse_json and compare the
 * field's JSON text, so each row shows what the reader stored.
 */
#include "report/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "report/json.hpp"
#include "report/writer.hpp"

namespace velmar::report {
namespace {

// Records a failure but still returns a default ScanResult, so callers can compare fields without
// checking the result.
ScanResult read_ok(std::string_view text) {
    auto r = read_report(text);
    EXPECT_TRUE(r) << text << " -> " << r.error();
    return r ? std::move(r).value() : ScanResult{};
}

// Reads {"<section>":{"<field>":<value>}} and answers how that field is written back.
std::string field_after_read(std::string_view section, std::string_view field,
                             std::string_view value) {
    const std::string text = "{\"" + std::string(section) + "\":{\"" + std::string(field) +
                             "\":" + std::string(value) + "}}";
    auto report = read_report(text);
    // Failures come back as text so they appear inside the EXPECT_EQ message; a field dropped by
    // the writer yields "missing", which no row expects.
    if (!report) return "error: " + report.error();
    auto written = parse_json(write_report(report.value()));
    if (!written) return "unreadable output";
    const JsonValue* s = written.value().find(section);
    const JsonValue* f = s ? s->find(field) : nullptr;
    return f ? write_json(*f) : "missing";
}

// Booleans accept trimmed, case-insensitive words such as "Yes ", "TRUE", 是 and 否, with full-width
// and no-break spaces trimmed too, plus "1"/"0" and any nonzero number; "y", "" and objects are
// not recognised, giving false for a required field and null for an optional one, and -0.0 counts
// as zero.
TEST(Reader, Coercions) {
    const struct {
        const char* section;
        const char* field;
        // Inserted unquoted, so string cases carry their own quotes.
        const char* json;
        // Numbers read into text keep their digits when they are integers within 64 bits, while
        // -0, 1e16 and 2^64 are written as doubles; strings stay untrimmed with escapes decoded,
        // and arrays or objects give "" or null.
        const char* written;
    } cases[] = {
        // truth and truth?
        {"meta", "isAdmin", R"("Yes ")", "true"},
        {"meta", "isAdmin", R"("y")", "false"},
        {"meta", "isAdmin", "null", "false"},
        {"meta", "isAdmin", "[true]", "false"},
        {"memory", "dualChannelHint", R"("y")", "null"},
        {"memory", "dualChannelHint", R"("")", "null"},
        {"memory", "dualChannelHint", R"("是")", "true"},
        {"memory", "dualChannelHint", R"(" 否 ")", "false"},
        {"memory", "dualChannelHint", R"("\u3000NO\u00a0")", "false"},
        {"memory", "dualChannelHint", R"("TRUE")", "true"},
        {"memory", "dualChannelHint", R"("1")", "true"},
        {"memory", "dualChannelHint", R"("0")", "false"},
        {"memory", "dualChannelHint", "2", "true"},
        {"memory", "dualChannelHint", "-1", "true"},
        {"memory", "dualChannelHint", "0", "false"},
        {"memory", "dualChannelHint", "-0.0", "false"},
        {"memory", "dualChannelHint", "0.5", "true"},
        {"memory", "dualChannelHint", "{}", "null"},
        {"memory", "dualChannelHint", "false", "false"},
        // number and number?
        {"memory", "usedPct", R"(" 42.5 ")", "42.5"},
        {"memory", "usedPct", R"("42%")", "0.0"},
        {"memory", "usedPct", R"("nan")", "0.0"},
        {"memory", "usedPct", R"("-Infinity")", "0.0"},
        {"memory", "usedPct", R"("INF")", "0.0"},
        {"memory", "usedPct", R"("1e400")", "0.0"},
        {"memory", "usedPct", R"("1e-400")", "0.0"},
        {"memory", "usedPct", R"("+5")", "5.0"},
        {"memory", "usedPct", R"("5.")", "5.0"},
        {"memory", "usedPct", R"(".5E1")", "5.0"},
        {"memory", "usedPct", R"("1,5")", "0.0"},
        {"memory", "usedPct", R"("1 000")", "0.0"},
        {"memory", "usedPct", R"("0x10")", "0.0"},
        {"memory", "usedPct", R"x("nan(1)")x", "0.0"},
        {"memory", "usedPct", R"("1e")", "0.0"},
        {"memory", "usedPct", R"(".")", "0.0"},
        {"memory", "usedPct", R"("\u2003\u00a012\u205f\n")", "12.0"},
        {"memory", "usedPct", "true", "1.0"},
        {"memory", "usedPct", "-7", "-7.0"},
        {"memory", "usedPct", "18446744073709551615", "1.8446744073709552e+19"},
        {"memory", "usedPct", "[1]", "0.0"},
        {"system", "refreshHz", R"("abc")", "null"},
        {"system", "refreshHz", R"("60")", "60.0"},
        {"system", "refreshHz", "null", "null"},
        {"system", "refreshHz", "59.94", "59.94"},
        // text and text?
        {"system", "build", "19045", R"("19045")"},
        {"system", "build", "1.0", R"("1.0")"},
        {"system", "build", "-5", R"("-5")"},
        {"system", "build", "-9223372036854775808", R"("-9223372036854775808")"},
        {"system", "build", "-0", R"("-0.0")"},
        {"system", "build", "1e16", R"("1e+16")"},
        {"system", "build", "18446744073709551616", R"("1.8446744073709552e+19")"},
        {"system", "build", "false", R"("false")"},
        {"system", "build", R"("  x ")", R"("  x ")"},
        {"system", "build", R"("a\/b\u00e9\ud83d\ude00")", "\"a/bé😀\""},
        {"system", "caption", R"([1,{"a":[]}])", R"("")"},
        {"system", "ubr", "{}", "null"},
        {"system", "ubr", R"("")", R"("")"},
        {"system", "ubr", "null", "null"},
        // lists of texts, records and optional tools
        {"meta", "warnings", "null", "[]"},
        {"meta", "warnings", R"([" a ",""])", R"([" a ",""])"},
        {"runtime", "node", "null", "null"},
        {"runtime", "node", R"({"name":"Node.js"})",
         R"({"name":"Node.js","version":null,"path":null,"source":null})"},
        {"runtime", "java", "null", "[]"},
        {"runtime", "directx", "null",
         R"({"version":null,"major":null,"d3d12":null,"wddm":null,"featureLevel":null})"},
        {"runtime", "vcpp", R"([["2015","x64","14.0"]])",
         R"([{"year":"2015","arch":"x64","version":"14.0"}])"},
        {"runtime", "vcpp", R"([["2015"]])", R"([{"year":"2015","arch":"","version":""}])"},
        {"runtime", "vcpp", "[[]]", R"([{"year":"","arch":"","version":""}])"},
        {"runtime", "wsl", R"([true,null,["Ubuntu"]])",
         R"({"installed":true,"version":null,"distros":["Ubuntu"]})"},
    };
    // Number strings are trimmed, including Unicode spaces, and accept "+5", "5." and ".5E1";
    // percent signs, commas, spaced thousands, hex, nan and infinities give 0.0 when required and
    // null when optional, and true reads as 1.0.
    for (const auto& c : cases) {
        EXPECT_EQ(field_after_read(c.section, c.field, c.json), c.written)
            << c.section << "." << c.field << " = " << c.json;
    }
}

// Counts clamp and round: negatives and non-finite text give 0, fractions round half away from
// zero (0.5 to 1, 2.5 to 3, "12.5" to 13, 0.4 to 0), and values above the 64-bit maximum, such as
// 1e30 or "18446744073709551616", stick at kMax.
TEST(Reader, CountCoercions) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* json;
        std::uint64_t value;
    } cases[] = {
        {"-5", 0ull},
        {R"("+12")", 12ull},
        {R"(" 7 ")", 7ull},
        {R"("12.5")", 13ull},
        {"0.5", 1ull},
        {"2.5", 3ull},
        {"0.4", 0ull},
        {"-0.0", 0ull},
        {"1e30", kMax},
        {R"("inf")", 0ull},
        {R"("-3")", 0ull},
        {R"("+")", 0ull},
        {R"("")", 0ull},
        {R"("18446744073709551615")", kMax},
        {R"("18446744073709551616")", kMax},
        {"18446744073709551615", kMax},
        {"true", 1ull},
        {R"("1e3")", 1000ull},
        {"{}", 0ull},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"system":{"uptimeSec":)") + c.json + "}}";
        EXPECT_EQ(read_ok(text).system.uptimeSec, c.value) << c.json;
    }
}

TEST(Reader, DefaultsForEmptyAndNullSections) {
    EXPECT_EQ(read_ok("{}"), ScanResult{});
    EXPECT_EQ(read_ok(R"({"meta":null,"system":null,"gpus":null})"), ScanResult{});
    EXPECT_EQ(read_ok(" {}\n   \t\r\n"), ScanResult{});
    // A top-level array is taken as a record in array form with no elements, so it also yields
    // defaults.
    EXPECT_EQ(read_ok("[]"), ScanResult{});
    // Key lookup is case-sensitive, so both ScanMs keys are ignored and meta.scanMs keeps its
    // default.
    const ScanResult r = read_ok(R"({"ScanMs":1,"meta":{"ScanMs":5,"extra":[1,{"b":null}]}})");
    EXPECT_EQ(r, ScanResult{});
}

// Array-form records fill fields in declaration order: a GPU as name, vendor, vramBytes, then
// missing trailing fields stay empty; a volume as drive, label, file system, total, free; meta as
// scanMs, timestamp, isAdmin ("yes" reads true), elevationGains, warnings, collectorVersion.
TEST(Reader, ListsKeepOrderAndRecordsTakeArrayForm) {
    const ScanResult r = read_ok(R"({
        "gpus": [{"name": "a"}, ["b", "NVIDIA", 8589934592]],
        "disks": [{"model": "m", "volumes": [{"drive": "C:"}, ["D:", null, "NTFS", 10, 5]]}],
        "meta": [1.5, "t", "yes", ["g"], [], "v"]
    })");
    ASSERT_EQ(r.gpus.size(), 2u);
    EXPECT_EQ(r.gpus[0].name, "a");
    EXPECT_EQ(r.gpus[1].name, "b");
    EXPECT_EQ(r.gpus[1].vendor, "NVIDIA");
    EXPECT_EQ(r.gpus[1].vramBytes, 8589934592.0);
    EXPECT_FALSE(r.gpus[1].driverVersion);
    ASSERT_EQ(r.disks.size(), 1u);
    ASSERT_EQ(r.disks[0].volumes.size(), 2u);
    EXPECT_EQ(r.disks[0].volumes[1].drive, "D:");
    EXPECT_FALSE(r.disks[0].volumes[1].label);
    EXPECT_EQ(r.disks[0].volumes[1].freeBytes, 5.0);
    EXPECT_EQ(r.meta.scanMs, 1.5);
    EXPECT_TRUE(r.meta.isAdmin);
    EXPECT_EQ(r.meta.elevationGains, TextList{"g"});
    EXPECT_EQ(r.meta.collectorVersion, "v");
}

TEST(Reader, NonFiniteTextInARequiredNumberSurvivesTheRoundTrip) {
    const ScanResult r = read_ok(R"({"memory":{"usedPct":"nan"},"system":{"refreshHz":"inf"}})");
    EXPECT_EQ(r.memory.usedPct, 0.0);
    const std::string written = write_report(r);
    // Whatever the reader stored for the unreadable texts must write and read back to identical
    // text.
    EXPECT_EQ(write_report(read_ok(written)), written);
}

// Values of unknown keys are skipped without a stack frame per level and without the nesting
// allowance; the same depth under a known field is refused.
TEST(Reader, DeepNesting) {
    const std::size_t kMillion = 1'000'000;
    // A million nested arrays under an unknown key are skipped, then 100000 alternating object and
    // array levels, and the known field after them is still read.
    std::string deep = R"({"unknown":)" + std::string(kMillion, '[') + std::string(kMillion, ']') +
                       R"(,"deeper":)";
    for (int i = 0; i < 100000; ++i) deep += R"({"a":[)";
    for (int i = 0; i < 100000; ++i) deep += "]}";
    deep += R"(,"system":{"build":"1"}})";
    EXPECT_EQ(read_ok(deep).system.build, "1");

    const std::string five_hundred = std::string(500, '[') + std::string(500, ']');
    EXPECT_TRUE(read_report(R"({"x":)" + five_hundred + "}"));
    // The same 500 levels under a known field are refused; column 147 is the 21 bytes of the
    // prefix plus the 126th bracket.
    EXPECT_EQ(read_report(R"({"system":{"caption":)" + five_hundred + "}}").error(),
              "recursion limit exceeded at line 1 column 147");

    // Top level and system take two units; 125 more arrays fit, the 126th does not.
    auto nested = [](int n) {
        return R"({"system":{"caption":)" + std::string(static_cast<std::size_t>(n), '[') +
               std::string(static_cast<std::size_t>(n), ']') + "}}";
    };
    EXPECT_TRUE(read_report(nested(125)));
    EXPECT_EQ(read_report(nested(126)).error(), "recursion limit exceeded at line 1 column 147");
}

}  // namespace
}  // namespace velmar::report
