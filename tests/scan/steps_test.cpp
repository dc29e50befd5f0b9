/*
 * Tests the helpers that run the collection script and turn its result into a report. The cases
 * cover quoting a path for a PowerShell single-quoted literal, building the bootstrap command and
 * its encoded form, and naming temporary files from one run id. They also cover the stale-file
 * cutoff, the failure and timeout messages with their length limits and encoding checks, the
 * byte-limited output capture, and how the runner's own values overwrite the report's meta block.
 * Every helper is pure or keeps its own state, so the cases can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "scan/bounded_capture.hpp"
#include "scan/steps.hpp"
#include "util/base64.hpp"
#include "util/utf16le.hpp"

namespace velmar::scan {
namespace {

// Builds long inputs for the length-limit cases by concatenating unit n times; n of zero or less
// gives an empty string.
std::string repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

// The ASCII apostrophe and each of U+2018, U+2019, U+201A and U+201B are doubled, because
// PowerShell treats all of them as the single quote that closes a literal. Empty input stays
// empty.
TEST(QuotePsLiteral, DoublesEveryMarkThatEndsALiteral) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"C:\\Users\\O'Brien\\AppData", "C:\\Users\\O''Brien\\AppData"},
        {"''", "''''"},
        {"O\u2019Brien", "O\u2019\u2019Brien"},
        {"\u2018a\u201Ab\u201B", "\u2018\u2018a\u201A\u201Ab\u201B\u201B"},
        // Only single quotes end such a literal: double quotes, $ and ` stay as they are.
        {"\u4E34\u65F6 \"$env:x\" `n \u201C\u201D", "\u4E34\u65F6 \"$env:x\" `n \u201C\u201D"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(quote_ps_literal(in), out) << in;
}

// The bootstrap runs the script under try/catch and sets exit code 1 when the script reports
// failure through $? or throws; the exception text goes to stderr. The elevated flag only appends
// -Elevated after the quoted -OutFile path, as the two rows show.
TEST(Bootstrap, CallsTheScriptWithQuotedPathsAndTellsItWhetherTheRunIsElevated) {
    const std::pair<bool, std::string> told[] = {{false, "'"}, {true, "' -Elevated"}};
    for (const auto& [guarded, after_result] : told) {
        EXPECT_EQ(bootstrap_text("C:\\T\\O'B\\s.ps1", "C:\\T\\O'B\\s.json", guarded),
                  "$ErrorActionPreference='Continue'; try { [Console]::OutputEncoding=[System.Text."
                  "Encoding]::UTF8 } catch { }; $code=0; try { & 'C:\\T\\O''B\\s.ps1' -OutFile "
                  "'C:\\T\\O''B\\s.json" +
                      after_result +
                      "; if (-not $?) { $code=1 } } catch { try { [Console]::Error."
                      "WriteLine($_.Exception.Message) } catch { }; $code=1 }; exit $code");
        // The command that is actually launched is the same text as UTF-16LE bytes in Base64,
        // which is the form PowerShell's -EncodedCommand expects, so the two builders must stay in
        // step.
        EXPECT_EQ(build_bootstrap_command("\u4E2D", "x", guarded),
                  util::base64_encode(util::utf16le_bytes(bootstrap_text("\u4E2D", "x", guarded))));
    }
    // A path that is not valid UTF-8 still gives a well-formed command.
    EXPECT_NE(bootstrap_text("a\xFF", "b", false).find("& 'a\uFFFD'"), std::string::npos);
}

// Milliseconds are written as seconds with no trailing zeros, for example 2500 gives "2.5" and 999
// gives "0.999".
TEST(Timeout, TheMessageNamesTheLimit) {
    const std::pair<long, std::string> limits[] = {
        {20000, "20"}, {3000, "3"}, {2500, "2.5"}, {1250, "1.25"}, {999, "0.999"}};
    for (const auto& [ms, seconds] : limits)
        EXPECT_EQ(timeout_message(std::chrono::milliseconds(ms)),
                  "采集脚本超时（超过 " + seconds +
                      " 秒未返回），已强制结束。可能是 WMI / 驱动查询卡住，请重试。");
}

// The boundary is inclusive: a file exactly kStaleAge older than now is stale, one tick younger is
// not. A modification time at or after now is never stale, so clock skew cannot sweep a fresh
// file.
TEST(Sweep, StaleFromExactlyOneHourNeverInTheFuture) {
    constexpr std::int64_t now = 134000000000000000;
    const std::pair<std::int64_t, bool> cases[] = {
        {now - kStaleAge, true},       // exactly 3600 s
        {now - kStaleAge + 1, false},  // 3599.9999999 s
        {now - 2 * kStaleAge, true},  {now, false}, {now + 1, false}, {now + 2 * kStaleAge, false},
    };
    for (const auto& [modified, stale] : cases)
        EXPECT_EQ(is_stale(now, modified), stale) << modified;
}

// The script and result files are named from the same "<pid>-<nanoseconds>" run id, so a result
// can be matched to the script that wrote it.
TEST(TempPaths, PrefixPidAndNanosecondsShareOneRunId) {
    const TempPaths p = make_temp_paths("/t", 4242, 1797242360123456789);
    EXPECT_EQ(p.run_id, "4242-1797242360123456789");
    EXPECT_EQ(p.script, platform::join_path("/t", "velmar-envcheck-4242-1797242360123456789.ps1"));
    EXPECT_EQ(p.result, platform::join_path("/t", "velmar-envcheck-4242-1797242360123456789.json"));
    // A negative nanosecond count is clamped to zero in the run id rather than written with a
    // minus sign.
    EXPECT_EQ(make_temp_paths("/t", 7, -5).run_id, "7-0");
}

// Stderr is chosen over stdout whenever it is non-blank after trimming, and blank means only
// whitespace, including U+3000. Output that is neither valid UTF-8 nor decodable code page 936 is
// replaced by a fixed note. A UTF-8 replacement character or a bad byte on stdout counts as
// unreadable too. The detail keeps at most 500 characters and adds "…" when it is longer.
TEST(ExitFailure, DetailChoiceDecodingAndCode) {
    const std::string head = "采集脚本执行失败（退出码 1）：";
    struct Case {
        std::uint32_t code;
        std::string out, err, message;
    };
    // The exit code is printed as a signed 32-bit value: 0xC0000005 is 3221225477, and minus 2^32
    // that gives -1073741819. 0xFFFFFFFF gives -1, while 0x7FFFFFFF stays positive.
    const Case cases[] = {
        {1, "", "", head + "（脚本没有输出错误详情）"},
        {1, " \r\n", "\t\u3000", head + "（脚本没有输出错误详情）"},
        {1, "  from stdout \n", " \n", head + "from stdout"},
        {1, "from stdout", "from stderr\r\n", head + "from stderr"},
        {1, "", "\xB4\xED\xCE\xF3\xA3\xBA\xB7\xC3\xCE\xCA", head + "错误：访问"},  // GBK
        {1, "", "\xFF\xFE\xFD", head + "（错误输出编码无法识别，已省略原始内容）"},
        {1, "", "ok \xEF\xBF\xBD", head + "（错误输出编码无法识别，已省略原始内容）"},
        {1, "\xFF", "", head + "（错误输出编码无法识别，已省略原始内容）"},
        {1, "", repeat("\u9519", 500), head + repeat("\u9519", 500)},
        {1, "", repeat("\u9519", 501), head + repeat("\u9519", 500) + "\u2026"},
        {0xC0000005, "", "x", "采集脚本执行失败（退出码 -1073741819）：x"},
        {0xFFFFFFFF, "", "x", "采集脚本执行失败（退出码 -1）：x"},
        {0x7FFFFFFF, "", "x", "采集脚本执行失败（退出码 2147483647）：x"},
        // PowerShell's serialized error stream: the strings of its error records, not the markup.
        {1, "",
         "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/"
         "2004/04\"><S S=\"Error\">\u65E0\u6CD5\u8BBF\u95EE &lt;C:\\x&gt;_x000D__x000A_</S><S "
         "S=\"Error\">At line:1 char:1_x000D__x000A_</S></Objs>",
         head + "\u65E0\u6CD5\u8BBF\u95EE <C:\\x>\r\nAt line:1 char:1"},
        {1, "from stdout",
         "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/"
         "2004/04\"><Obj S=\"progress\" RefId=\"0\"><TN RefId=\"0\"><T>System.Management."
         "Automation.PSCustomObject</T></TN><MS><PR N=\"Record\"><AV>Preparing modules for first "
         "use.</AV></PR></MS></Obj></Objs>",
         head + "from stdout"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe_exit_failure(c.code, c.out, c.err), c.message) << c.err;
    }
}

// A missing result names the read error in the brackets and the path after the colon. The path is
// cut to 200 characters with "…".
TEST(ResultMessages, PathAndSnippetAreCut) {
    EXPECT_EQ(missing_result_message("C:\\T\\r.json", "系统找不到指定的文件。 (os error 2)"),
              "采集脚本没有生成结果文件（系统找不到指定的文件。 (os error 2)）：C:\\T\\r.json");
    // Here "C:\" plus 197 characters makes the 200 kept, so the ".js" ending is dropped and
    // replaced by the ellipsis.
    const std::string long_path = "C:\\" + repeat("\u76EE", 197) + ".js";  // 203 characters
    EXPECT_EQ(missing_result_message(long_path, "e"),
              "采集脚本没有生成结果文件（e）：C:\\" + repeat("\u76EE", 197) + "\u2026");

    // The snippet of the unparsable text is trimmed at both ends before it is quoted, and the
    // reader's own message follows in brackets.
    EXPECT_EQ(parse_error_message("\n  {\"a\": 1} x \n", "trailing characters at line 2 column 13"),
              "返回的 JSON 无法解析：{\"a\": 1} x（JSON 读取器：trailing characters at line 2 "
              "column 13）");
    // After trimming the leading space, 201 brackets remain, so 200 are kept and "…" is added.
    EXPECT_EQ(parse_error_message(" " + repeat("[", 201), "E"),
              "返回的 JSON 无法解析：" + repeat("[", 200) + "\u2026（JSON 读取器：E）");
    // The reader quotes the value it rejects, however long: its text is cut like the snippet.
    const std::string lead = "expected a list at line 1 column 9, found \"";  // 43 characters
    // The reader's message has its own 200-character limit: the 43-character lead plus 157 quoted
    // characters make 200, then "…".
    EXPECT_EQ(
        parse_error_message("{}", lead + repeat("\u503C", 100000) + "\""),
        "返回的 JSON 无法解析：{}（JSON 读取器：" + lead + repeat("\u503C", 157) + "\u2026）");
    // Exactly 200 characters fit, so no ellipsis is added.
    EXPECT_EQ(parse_error_message("{}", repeat("e", 200)),
              "返回的 JSON 无法解析：{}（JSON 读取器：" + repeat("e", 200) + "）");
}

// The limit is in bytes over all appended chunks. The kept prefix drops any character the limit
// would split, so it can hold fewer bytes than the limit. The cut flag is set whenever any byte
// was refused, even when the kept bytes end on a character boundary.
TEST(BoundedCapture, KeepsTheLimitAndNeverEndsInsideACharacterItCut) {
    struct Row {
        std::size_t limit;
        std::vector<std::string> chunks;
        std::string kept;
        bool cut;
    };
    // The first six rows are UTF-8; a 4-byte emoji under a 3-byte limit leaves nothing kept. The
    // last four rows are code page 936 pairs. In the split-chunk row, B4ED and 41 fit in 4 bytes,
    // but CE would start a pair that cannot fit, so only 3 bytes are kept.
    const Row rows[] = {
        {6, {"abc", "def"}, "abcdef", false},
        {6, {"abc", "defg", "more"}, "abcdef", true},
        {4, {"ab\u4E2D"}, "ab", true},             // the limit falls inside a 3-byte character
        {5, {"ab\u4E2D", "x"}, "ab\u4E2D", true},  // it falls right after it
        {3, {"ab\u00E9"}, "ab", true},
        {3, {"\U0001F600x"}, "", true},
        // Code page 936 ("错误" is B4ED CEF3): the cut keeps whole characters of its own.
        {4, {"\xB4\xED\xCE\xF3\xB4\xED"}, "\xB4\xED\xCE\xF3", true},
        {3, {"x\xB7\xC3\xCE\xCA"}, "x\xB7\xC3", true},  // "访问"
        {4, {"\xB4\xED", "\x41\xCE\xF3"}, "\xB4\xED\x41", true},
        // A trail byte of 936 may look like a lead: characters are counted from the start.
        {5, {"\xB4\xB4\xB4\xB4\xB4\xB4"}, "\xB4\xB4\xB4\xB4", true},
    };
    for (const Row& row : rows) {
        // Each row uses a fresh capture, because the kept bytes and the cut flag accumulate across
        // append calls.
        BoundedCapture capture(row.limit);
        for (const auto& chunk : row.chunks) capture.append(chunk);
        EXPECT_EQ(capture.output().bytes, row.kept) << row.kept;
        EXPECT_EQ(capture.output().cut, row.cut) << row.kept;
    }
}

// The runner's duration, timestamp and elevation replace whatever the script wrote, while the
// script's warnings and elevation gains are kept as they are.
TEST(MetaFill, RunnerValuesReplaceTheScriptsAndBlankVersionBecomesUnknown) {
    report::ScanResult r;
    r.meta.scanMs = 1234;
    r.meta.generatedAt = "script";
    r.meta.isAdmin = true;
    r.meta.warnings = {"w"};
    r.meta.elevationGains = {"g"};
    r.meta.collectorVersion = " \t\u3000";
    // A collector version that is blank after trimming, such as spaces, a tab and U+3000, becomes
    // "unknown".
    fill_report_meta(r, 12.5, "2026-12-14T17:59:20+08:00", false);
    EXPECT_EQ(r.meta.scanMs, 12.5);
    EXPECT_EQ(r.meta.generatedAt, "2026-12-14T17:59:20+08:00");
    EXPECT_FALSE(r.meta.isAdmin);
    EXPECT_EQ(r.meta.collectorVersion, "unknown");
    EXPECT_EQ(r.meta.warnings, std::vector<std::string>{"w"});
    EXPECT_EQ(r.meta.elevationGains, std::vector<std::string>{"g"});

    // A non-blank version is kept exactly, surrounding spaces included; it is not trimmed.
    for (const char* kept : {" 1.2.0 ", "x"}) {
        r.meta.collectorVersion = kept;
        fill_report_meta(r, 0, "", true);
        EXPECT_EQ(r.meta.collectorVersion, kept);
    }
    // An empty version is blank too and becomes "unknown".
    r.meta.collectorVersion = "";
    fill_report_meta(r, 0, "", true);
    EXPECT_EQ(r.meta.collectorVersion, "unknown");
}

}  // namespace
}  // namespace velmar::scan
