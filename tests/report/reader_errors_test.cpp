/*
 * Pins the exact message read_report gives for malformed or mistyped report text, including its
 * line and column. Each row pairs an input with its expected error, and an empty expected string
 * marks input that must be read successfully. The column counts bytes from the start of the line
 * up to the last byte consumed, so "nul" runs out at column 3, "null" is refused as a type at
 * column 4, and an empty input reports column 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "report/reader.hpp"

namespace velmar::report {
namespace {

TEST(ReaderErrors, MessagesAndPositions) {
    const struct {
        // Passed to the reader unchanged, including bytes that are not valid UTF-8, a surrogate
        // encoded in three bytes and a raw tab, each refused at the byte where decoding fails,
        // such as column 24 for the "(" after \xC3.
        std::string input;
        // Number errors point at the offending character, so 01 fails at its second digit, 1.e5 at
        // the e, and a leading + is not taken as a value at all.
        const char* error;
    } cases[] = {
        // the top level
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct ScanResult at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected struct ScanResult at line 1 column 4"},
        {"12", "invalid type: integer `12`, expected struct ScanResult at line 1 column 2"},
        {"-1.5e3",
         "invalid type: floating point `-1500.0`, expected struct ScanResult at line 1 column 6"},
        {R"("a\"b\\c\n")",
         R"(invalid type: string "a\"b\\c\n", expected struct ScanResult at line 1 column 11)"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"{}\n x", "trailing characters at line 2 column 2"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nil", "expected ident at line 1 column 2"},
        // duplicates: compared after decoding escapes, also when the first value was null
        {R"({"meta":{"scanMs":1,"scanMs":2}})", "duplicate field `scanMs` at line 1 column 28"},
        {R"({"meta":{"scanMs":null,"scan\u004ds":2}})",
         "duplicate field `scanMs` at line 1 column 36"},
        {R"({"meta":{},"meta":{}})", "duplicate field `meta` at line 1 column 17"},
        {R"({"meta":{"ScanMs":1,"scanMs":2,"ScanMs":3}})", ""},
        // records in array form
        {R"({"runtime":{"vcpp":[["a","b","c","d"]]}})", "trailing characters at line 1 column 34"},
        {R"({"runtime":{"vcpp":[["a","b","c",]]}})", "trailing comma at line 1 column 34"},
        {R"({"runtime":{"vcpp":[["a",]]}})", "trailing comma at line 1 column 26"},
        {R"({"runtime":{"vcpp":[["a" "b"]]}})", "expected `,` or `]` at line 1 column 26"},
        // records and lists of the wrong type
        {R"({"meta":{"warnings":"x"}})",
         R"(invalid type: string "x", expected a sequence at line 1 column 23)"},
        {R"({"meta":{"warnings":["a",1]}})",
         "invalid type: integer `1`, expected a string at line 1 column 26"},
        {R"({"meta":{"warnings":[["x"]]}})",
         "invalid type: sequence, expected a string at line 1 column 22"},
        {R"({"meta":{"warnings":[null]}})",
         "invalid type: null, expected a string at line 1 column 25"},
        {R"({"gpus":{}})", "invalid type: map, expected a sequence at line 1 column 9"},
        {R"({"gpus":[null]})", "invalid type: null, expected struct GpuInfo at line 1 column 13"},
        {R"({"gpus":[[],1.5]})",
         "invalid type: floating point `1.5`, expected struct GpuInfo at line 1 column 15"},
        {R"({"runtime":{"java":[null]}})",
         "invalid type: null, expected struct ToolInfo at line 1 column 24"},
        {R"({"runtime":{"node":-5}})",
         "invalid type: integer `-5`, expected struct ToolInfo at line 1 column 21"},
        {R"({"gpus":["\u001b\u007f\u0085é"]})",
         R"(invalid type: string "\u{1b}\u{7f}\u{85}é", expected struct GpuInfo at line 1 column 31)"},
        {R"({"system":true})",
         "invalid type: boolean `true`, expected struct SystemInfo at line 1 column 14"},
        {R"({"disks":[{"volumes":[{}, "C:"]}]})",
         R"(invalid type: string "C:", expected struct VolumeInfo at line 1 column 30)"},
        // strings
        {R"({"system":{"caption":"\x"}})", "invalid escape at line 1 column 24"},
        {R"({"x":"\x"})", "invalid escape at line 1 column 8"},
        {R"({"system":{"caption":"\u12G4"}})", "unexpected end of hex escape at line 1 column 27"},
        {R"({"system":{"caption":"\u12"}})", "unexpected end of hex escape at line 1 column 27"},
        {R"({"system":{"caption":"\uD800x"}})",
         "lone leading surrogate in hex escape at line 1 column 29"},
        {R"({"system":{"caption":"\uD800\u0041"}})",
         "lone leading surrogate in hex escape at line 1 column 34"},
        {R"({"system":{"caption":"\uDC00"}})", "invalid unicode code point at line 1 column 28"},
        {"{\"system\":{\"caption\":\"\xFF\"}}", "invalid unicode code point at line 1 column 23"},
        {"{\"system\":{\"caption\":\"\xC3(\"}}", "invalid unicode code point at line 1 column 24"},
        {"{\"system\":{\"caption\":\"\xED\xA0\x80\"}}",
         "invalid unicode code point at line 1 column 24"},
        {"{\"system\":{\"caption\":\"a\tb\"}}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 24"},
        {"{\"x\":\"\x01\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7"},
        {R"({"system":{"caption":"ab)", "EOF while parsing a string at line 1 column 24"},
        {R"({"system":{"caption":"\u00)", "EOF while parsing a string at line 1 column 26"},
        {R"({"x":"ab)", "EOF while parsing a string at line 1 column 8"},
        // end of text
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"meta")", "EOF while parsing an object at line 1 column 7"},
        {R"({"meta":{})", "EOF while parsing an object at line 1 column 10"},
        {R"({"meta":)", "EOF while parsing a value at line 1 column 8"},
        {R"({"meta":{},)", "EOF while parsing a value at line 1 column 11"},
        {R"({"gpus":[)", "EOF while parsing a list at line 1 column 9"},
        {R"({"gpus":[{})", "EOF while parsing a list at line 1 column 11"},
        {R"({"gpus":[{},)", "EOF while parsing a value at line 1 column 12"},
        {R"({"x":[[1,{"a":)", "EOF while parsing a value at line 1 column 14"},
        {R"({"x":[[1)", "EOF while parsing a list at line 1 column 8"},
        {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
        // structure
        {R"({"meta":nul})", "expected ident at line 1 column 12"},
        {R"({"system":{"fastStartup":tru}})", "expected ident at line 1 column 29"},
        {R"({"x":nope})", "expected ident at line 1 column 7"},
        {R"({"meta" 1})", "expected `:` at line 1 column 9"},
        {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
        {R"({"gpus":[{} {}]})", "expected `,` or `]` at line 1 column 13"},
        {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
        {R"({"meta":{} "x"})", "expected `,` or `}` at line 1 column 12"},
        {R"({"x":{"a":1 "b":2}})", "expected `,` or `}` at line 1 column 13"},
        {R"({1:2})", "key must be a string at line 1 column 2"},
        {R"({"x":{"a":1,2:3}})", "key must be a string at line 1 column 13"},
        {R"({"meta":{},})", "trailing comma at line 1 column 12"},
        {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        {R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
        {R"({"meta":{"scanMs":1,}})", "trailing comma at line 1 column 21"},
        {R"({"meta":{"scanMs":,}})", "expected value at line 1 column 19"},
        {R"({"x":[,]})", "expected value at line 1 column 7"},
        {R"({"gpus":[,]})", "expected value at line 1 column 10"},
        // numbers
        {R"({"meta":{"scanMs":1.e5}})", "invalid number at line 1 column 21"},
        {R"({"meta":{"scanMs":01}})", "invalid number at line 1 column 20"},
        {R"({"meta":{"scanMs":-x}})", "invalid number at line 1 column 20"},
        {R"({"meta":{"scanMs":1e+}})", "invalid number at line 1 column 22"},
        {R"({"meta":{"scanMs":+1}})", "expected value at line 1 column 19"},
        {R"({"x":[-]})", "invalid number at line 1 column 8"},
        {R"({"meta":{"scanMs":1e400}})", "number out of range at line 1 column 23"},
        {R"({"meta":{"scanMs":[-1e999]}})", "number out of range at line 1 column 25"},
        {R"({"meta":{"scanMs":{"a":"\uDC00"}}})", "invalid unicode code point at line 1 column 30"},
        {R"({"system":{"caption":{"a":1,"\uDC00":2}}})",
         "invalid unicode code point at line 1 column 35"},
        {R"({"x":[-1e999,"\uDC00"]})", ""},
        {R"({"meta":{"scanMs":1.)", "EOF while parsing a value at line 1 column 20"},
        {R"({"meta":{"scanMs":-)", "invalid number at line 1 column 19"},
        // lines and columns count bytes of the line, multi-byte characters included
        {"{\n  \"system\": {\n    \"caption\": \"中文\" x\n  }\n}",
         "expected `,` or `}` at line 3 column 25"},
        {"{\r\n\"meta\":\r\n{\"scanMs\":[1,]}}", "trailing comma at line 3 column 14"},
    };
    // Lines count each break once, CRLF included, and columns count bytes, so the two three-byte
    // Chinese characters push the stray x to column 25 and the CRLF case fails at the ] in column
    // 14.
    for (const auto& c : cases) {
        auto r = read_report(c.input);
        // An empty expected message means the input must be accepted; the error is streamed so a
        // wrong rejection shows why.
        if (*c.error == '\0') {
            EXPECT_TRUE(r) << c.input << " -> " << r.error();
            continue;
        }
        // ASSERT stops here so error() is never read from a result that unexpectedly succeeded.
        ASSERT_FALSE(r) << c.input;
        EXPECT_EQ(r.error(), c.error) << c.input;
    }
}

}  // namespace
}  // namespace velmar::report
