/*
 * Hands the recovery policy made-up failure times and compares the steps it returns, so the tests
 * read no clock and never sleep. One test runs a table of short failure sequences, each on a new
 * policy, since a streak carries over from call to call. The other keeps a single streak going to
 * check the limit on the wait.
 */
#include "app/recovery_policy.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace cinavo::app {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace below.
void PrintTo(const RecoveryStep& step, std::ostream* out) {
    *out << (step.target == RecoveryTarget::LastRoute ? "route" : "start page") << " after "
         << step.delay.count() << " ms";
}

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr RecoveryStep route{RecoveryTarget::LastRoute, 0ms};
RecoveryStep start_page(Ms delay) {
    return {RecoveryTarget::StartPage, delay};
}

struct Case {
    std::string name;
    // When each failure happens, from the first one.
    std::vector<Ms> failures;
    // One expected step for each failure, in order; a differing count fails the comparison too.
    std::vector<RecoveryStep> steps;
};

// In the doubling case the failure at 2 s sets a load for 3 s, the one at 4 s a load for 6 s, and
// the one at 7 s then waits 4 s.
TEST(RecoveryPolicy, ReloadsTheRouteTwiceThenTheStartPageAfterAGrowingWait) {
    const std::vector<Case> cases{
        {"one failure", {0ms}, {route}},
        {"two quick failures", {0ms, 2s}, {route, route}},
        {"a third quick failure", {0ms, 2s, 4s}, {route, route, start_page(1s)}},
        // Each one a second after the delayed load of the one before.
        {"the wait doubles",
         {0ms, 1s, 2s, 4s, 7s},
         {route, route, start_page(1s), start_page(2s), start_page(4s)}},
        {"a calm spell after the previous load ends the streak",
         {0ms, 10s, 40s, 41s},
         {route, route, route, route}},
        {"thirty seconds exactly is calm", {0ms, 30s, 60s}, {route, route, route}},
        // The third waits a second, so the fourth comes 29 s after its load, not 30 s after it.
        {"quickness is counted from the delayed load",
         {0ms, 1s, 2s, 32s},
         {route, route, start_page(1s), start_page(2s)}},
    };
    for (const Case& item : cases) {
        RecoveryPolicy policy;
        const auto origin = RecoveryPolicy::Clock::time_point{} + 1h;
        std::vector<RecoveryStep> steps;
        for (Ms at : item.failures)
            steps.push_back(policy.after_failure(origin + at));
        EXPECT_EQ(steps, item.steps) << item.name;
    }
}

TEST(RecoveryPolicy, AWaitStopsGrowingAtItsLimit) {
    RecoveryPolicy policy;
    auto now = RecoveryPolicy::Clock::time_point{} + 1h;
    RecoveryStep step;
    for (int failure = 0; failure < 100; ++failure) {
        step = policy.after_failure(now);
        ASSERT_LE(step.delay, RecoveryPolicy::kLongestWait) << failure;
        // The next failure comes one second after the delayed load, well under the thirty seconds
        // that would end the streak.
        now += step.delay + 1s;
    }
    EXPECT_EQ(step, start_page(RecoveryPolicy::kLongestWait));
}

} // namespace
} // namespace cinavo::app
