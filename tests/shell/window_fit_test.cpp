// The opening and least sizes of window main on a work area, as both backends take them.
#include <gtest/gtest.h>

#include "shell/window_fit.hpp"

namespace velmar::shell {
namespace {

TEST(WindowFit, TheConfiguredSizesWhereTheyFitElseTheWorkArea) {
    const WindowSize wanted{1180, 800}, least{980, 700};
    struct Case {
        const char* name;
        WindowSize area;
        FittedSize fitted;
    };
    const Case cases[] = {
        {"room to spare", {1920, 1040}, {{1180, 800}, {980, 700}}},
        {"exactly", {1180, 800}, {{1180, 800}, {980, 700}}},
        {"too low", {1366, 728}, {{1180, 728}, {980, 700}}},
        {"too low for the least size", {1280, 680}, {{1180, 680}, {980, 680}}},
        {"too narrow", {1024, 900}, {{1024, 800}, {980, 700}}},
        {"too small for both", {800, 600}, {{800, 600}, {800, 600}}},
        {"unknown", {0, 0}, {{1180, 800}, {980, 700}}},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_window(wanted, least, c.area), c.fitted) << c.name;
}

}  // namespace
}  // namespace velmar::shell
