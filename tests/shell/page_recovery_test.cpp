/*
 * Tests the rule for a page whose process has ended: PageRecovery::after_end returns reload,
 * unless this end comes less than a minute after the previous one, when it returns give_up. The
 * cases trace each end time through the rule, including the exact 60-second boundary.
 */
#include "shell/page_recovery.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::shell {
namespace {

using std::chrono::milliseconds;
using Step = PageRecovery::Step;

TEST(PageRecovery, ASecondEndWithinAMinuteOfTheLastGivesUp) {
    struct Case {
        const char* name;
        std::vector<int> ends_ms;  // when the page's process ended, from the start
        std::vector<Step> steps;
    };
    // Exactly 60,000 ms after the previous end still reloads; 59,999 ms gives up.
    const Case cases[] = {
        {"one end", {5'000}, {Step::reload}},
        {"again after 59.999 s", {0, 59'999}, {Step::reload, Step::give_up}},
        {"again after a minute", {0, 60'000}, {Step::reload, Step::reload}},
        // The minute runs from the last end, not the first.
        {"ends a minute apart, then quick",
         {0, 61'000, 62'000},
         {Step::reload, Step::reload, Step::give_up}},
        {"ends far apart", {0, 120'000, 240'000}, {Step::reload, Step::reload, Step::reload}},
    };
    for (const Case& c : cases) {
        PageRecovery recovery;
        // Starting an hour past the clock's epoch keeps every end well away from a
        // default-constructed time point.
        const auto start = PageRecovery::Clock::time_point{} + std::chrono::hours(1);
        std::vector<Step> steps;
        for (int at : c.ends_ms) steps.push_back(recovery.after_end(start + milliseconds(at)));
        EXPECT_EQ(steps, c.steps) << c.name;
    }
}

}  // namespace
}  // namespace velmar::shell
