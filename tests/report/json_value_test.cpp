/*
 * Exercises the generic JSON value: parse_json yields either a JsonValue or an error message,
 * objects are ordered key-value vectors searched with find and find_string, and write_json turns a
 * value back into text. The checks pin key order, number formatting, surrogate decoding and the
 * exact strict error messages.
 */
#include <gtest/gtest.h>

#include "report/json.hpp"

namespace velmar::report {
namespace {

TEST(JsonValue, ParsesAndKeepsKeyOrder) {
    auto v = parse_json(R"( {"key":"k1","id":7,"cmd":"write_text_file",
        "args":{"z":null,"a":[true,false,-1.5,"中\n"],"m":{}}} )");
    ASSERT_TRUE(v) << v.error();
    const JsonValue& msg = v.value();
    ASSERT_TRUE(msg.is_object());
    ASSERT_EQ(msg.as_object().size(), 4u);
    // Objects keep insertion order, so "args", the fourth key written, sits at index 3 instead of
    // being sorted.
    EXPECT_EQ(msg.as_object()[3].first, "args");
    EXPECT_EQ(*msg.find_string("cmd"), "write_text_file");
    EXPECT_EQ(msg.find("id")->as_number(), 7.0);
    // find_string gives null when the member exists but is not a string, as for the number under
    // "id".
    EXPECT_EQ(msg.find_string("id"), nullptr);
    EXPECT_EQ(msg.find("missing"), nullptr);
    const JsonValue& args = *msg.find("args");
    EXPECT_EQ(args.as_object()[0].first, "z");
    EXPECT_TRUE(args.find("z")->is_null());
    EXPECT_EQ(args.find("a")->as_array()[3].as_string(), "中\n");
    // Every number is written with a fractional part, so 7 comes back as 7.0, while the Chinese
    // character stays raw and the decoded newline is escaped again as \n.
    EXPECT_EQ(write_json(msg), R"({"key":"k1","id":7.0,"cmd":"write_text_file",)"
                               R"("args":{"z":null,"a":[true,false,-1.5,"中\n"],"m":{}}})");
}

TEST(JsonValue, ScalarsAtTheTopLevel) {
    EXPECT_EQ(parse_json("null").value(), JsonValue());
    EXPECT_EQ(parse_json(" 12 ").value(), JsonValue(12.0));
    // The escaped surrogate pair combines into one four-byte UTF-8 character.
    EXPECT_EQ(parse_json(R"("\ud83d\ude00")").value(), JsonValue("😀"));
    EXPECT_EQ(parse_json("[]").value(), JsonValue(JsonValue::Array{}));
    // Integers and floats of any C++ type all become numbers written with a fraction, and nullptr
    // becomes null.
    EXPECT_EQ(write_json(JsonValue::Array{std::size_t{3}, -2, 0.5f, true, "t", nullptr}),
              R"([3.0,-2.0,0.5,true,"t",null])");
}

TEST(JsonValue, StrictErrors) {
    const struct {
        const char* input;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 10"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"'a'", "expected value at line 1 column 1"},
        {"1e999", "number out of range at line 1 column 5"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"\"\\q\"", "invalid escape at line 1 column 3"},
    };
    for (const auto& c : cases) {
        auto r = parse_json(c.input);
        ASSERT_FALSE(r) << c.input;
        EXPECT_EQ(r.error(), c.error) << c.input;
    }
    std::string deep(200, '[');
    // 200 opening brackets exceed the nesting limit, and the error is reported at column 128, long
    // before the end of the input.
    EXPECT_EQ(parse_json(deep).error(), "recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace velmar::report
