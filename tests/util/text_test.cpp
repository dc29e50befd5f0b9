/*
 * Checks the util text helpers against fixed inputs: Base64, UTF-16LE bytes from UTF-8, UTF-8
 * validation and lossy decoding, BOM stripping, truncation by characters, Unicode trimming and
 * timestamps with offsets.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/base64.hpp"
#include "util/text.hpp"
#include "util/timestamp.hpp"
#include "util/utf16le.hpp"
#include "util/utf8.hpp"

namespace velmar::util {
namespace {

// Appends unit n times; an n of zero or less gives an empty string.
std::string repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST(Base64, StandardVectorsAndPadding) {
    // A last group of one or two bytes gets two or one '=', and the three high bytes give six-bit
    // values 63, 63, 59, 59, that is "//77". The NUL case is built with an explicit length so that
    // the zero byte is really encoded.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfb", "//77"},
        {std::string("\0", 1), "AA=="},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(in), out) << in;
}

TEST(Utf16le, BmpAndSurrogatePairLowByteFirst) {
    // Each unit is low byte first: 'A' is 41 00, U+4E2D is 2D 4E, and U+1F600 becomes the
    // surrogates D83D DE00, written 3D D8 00 DE. The expected string is given length 8 because it
    // holds NULs.
    EXPECT_EQ(utf16le_bytes("A\u4E2D\U0001F600"), std::string("A\0\x2D\x4E\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(base64_encode(utf16le_bytes("A\u4E2D\U0001F600")), "QQAtTj3YAN4=");
    // Step by step, and an ill-formed byte counts as U+FFFD.
    Utf16leBytes state{.text = "\xFF"};
    // The lone 0xFF becomes U+FFFD, which comes out as its low byte 0xFD and then its high byte
    // 0xFF; after that the text is used up.
    EXPECT_EQ(utf16le_bytes_next(state), 0xFD);
    EXPECT_EQ(utf16le_bytes_next(state), 0xFF);
    EXPECT_EQ(utf16le_bytes_next(state), std::nullopt);
}

TEST(Utf8, ValidationRejectsEveryIllFormedKind) {
    for (const char* ok : {"", "abc", "\u4E2D\u6587", "\U0001F600", "\U0010FFFF", "\xEF\xBB\xBF"}) {
        EXPECT_TRUE(is_valid_utf8(ok)) << ok;
    }
    // In order: a lone continuation byte, overlong C0 and C1 leads, an overlong three-byte form,
    // an encoded surrogate, a value above U+10FFFF, an F5 lead, a cut-off sequence, 0xFF after
    // ASCII, and a string that opens with a continuation byte.
    const char* bad[] = {"\x80",         "\xC0\xAF",         "\xC1\xBF", "\xE0\x80\xAF",
                         "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80", "\xE4\xB8",
                         "a\xFF",        "\xB4\xED\xCE\xF3"};
    for (const char* b : bad) EXPECT_FALSE(is_valid_utf8(b)) << b;
}

TEST(Utf8, LossyDecodingReplacesEachMaximalIllFormedPart) {
    // ED accepts only 80 to 9F as its next byte, so in ED A0 80 each byte stands alone and gets
    // its own mark. A well-formed but cut-off prefix such as E4 B8 gets a single mark.
    const std::pair<std::string, std::string> cases[] = {
        {"a\xE4\xB8z", "a\uFFFDz"},              // cut-off sequence: one mark
        {"\xF0\x9F\x98!", "\uFFFD!"},            // cut-off four-byte sequence
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // never-valid lead, then a lone continuation
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"ok \u4E2D", "ok \u4E2D"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(decode_utf8_lossy(in), out);
}

// Marks are removed only while they lead the text; a mark after other text stays, and two bytes of
// a mark are left as they are.
TEST(Text, StripBomRemovesEveryLeadingMark) {
    EXPECT_EQ(strip_bom("\xEF\xBB\xBF\xEF\xBB\xBF{}"), "{}");
    EXPECT_EQ(strip_bom("\xEF\xBB\xBF\xEF\xBB\xBF"), "");
    EXPECT_EQ(strip_bom("{\xEF\xBB\xBF}"), "{\xEF\xBB\xBF}");
    EXPECT_EQ(strip_bom("\xEF\xBB"), "\xEF\xBB");
}

TEST(Text, TruncateCountsCharactersNotBytes) {
    const std::string ellipsis = "\u2026";
    // U+4E2D takes three bytes, so 500 of them are 1500 bytes and still fit a limit of 500
    // characters.
    EXPECT_EQ(truncate_chars(repeat("\u4E2D", 500), 500), repeat("\u4E2D", 500));
    EXPECT_EQ(truncate_chars(repeat("\u4E2D", 501), 500), repeat("\u4E2D", 500) + ellipsis);
    EXPECT_EQ(truncate_chars("a\U0001F600b", 2), "a\U0001F600" + ellipsis);
    EXPECT_EQ(truncate_chars("", 0), "");
    // With a limit of 0, any nonempty text becomes just the ellipsis.
    EXPECT_EQ(truncate_chars("x", 0), ellipsis);
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
    // U+3000, U+00A0, U+2028, U+0085 and U+202F count as white space here, along with ASCII space,
    // tab, CR and LF.
    EXPECT_EQ(trim_white_space("\u3000 \t a b \u00A0\r\n\u2028"), "a b");
    EXPECT_EQ(trim_white_space(" \u200B "), "\u200B");  // zero-width space is not white space
    EXPECT_EQ(trim_white_space(" \u0085\u202F "), "");
}

TEST(Timestamp, OffsetRuleAndFallback) {
    constexpr std::int64_t t = 1797242360;  // 2026-12-14 09:59:20 UTC
    // -12645 is 3 h 30 min 45 s behind, so 09:59:20 becomes 06:28:35, shown as -03:30. 93599
    // (25:59:59) is the largest size accepted, and 93600 or no offset falls back to +08:00.
    const std::pair<std::optional<std::int64_t>, std::string> cases[] = {
        {28800, "2026-12-14T17:59:20+08:00"},
        {0, "2026-12-14T09:59:20+00:00"},
        {-12600, "2026-12-14T06:29:20-03:30"},
        {-12645, "2026-12-14T06:28:35-03:30"},  // offset seconds move the time, are not shown
        {93599, "2026-12-15T11:59:19+25:59"},
        {-93599, "2026-12-13T07:59:21-25:59"},
        {93600, "2026-12-14T17:59:20+08:00"},  // beyond the bound: the fixed +08:00
        {-93600, "2026-12-14T17:59:20+08:00"},
        {std::nullopt, "2026-12-14T17:59:20+08:00"},
    };
    for (const auto& [offset, text] : cases) EXPECT_EQ(local_timestamp(t, offset), text);
}

TEST(Timestamp, YearHasAtLeastFourDigits) {
    // -30628713600 falls in year 999, padded to 0999; an offset of -1 s keeps its minus sign
    // though its hours and minutes are zero.
    EXPECT_EQ(local_timestamp(-30628713600, 0), "0999-06-01T00:00:00+00:00");
    EXPECT_EQ(local_timestamp(0, -1), "1969-12-31T23:59:59-00:00");
}

}  // namespace
}  // namespace velmar::util
