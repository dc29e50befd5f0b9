#include <gtest/gtest.h>

#include "platform/codepage.hpp"

namespace velmar::platform {
namespace {

TEST(Cp936, DecodesGbkAndRejectsInvalidBytes) {
    EXPECT_EQ(decode_cp936("\xB4\xED\xCE\xF3: WMI"), "\u9519\u8BEF: WMI");  // "错误: WMI"
    EXPECT_EQ(decode_cp936("plain"), "plain");
    EXPECT_EQ(decode_cp936("\xFF\xFF"), std::nullopt);
    EXPECT_EQ(decode_cp936("ok\xB4"), std::nullopt);  // a lead byte with nothing after it
}

}  // namespace
}  // namespace velmar::platform
