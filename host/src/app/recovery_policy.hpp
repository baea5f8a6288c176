#pragma once

#include <chrono>
#include <optional>

namespace cinavo::app {

enum class RecoveryTarget { LastRoute, StartPage };

// Where the window goes after its web process crashed or hung, and how long it waits first.
struct RecoveryStep {
    RecoveryTarget target = RecoveryTarget::LastRoute;
    std::chrono::milliseconds delay{0};

    bool operator==(const RecoveryStep&) const = default;
};

// Keeps a page that takes its web process down again as soon as it loads from looping: a failure
// that comes within kQuickFailure of the previous recovery's load counts towards a streak. The
// route is reloaded at once for the first kRouteAttempts failures of a streak; after that the
// start page is loaded instead, after a wait that doubles with every further failure, up to
// kLongestWait. A calm spell ends the streak.
class RecoveryPolicy {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kQuickFailure{30};
    static constexpr int kRouteAttempts = 2;
    static constexpr std::chrono::milliseconds kFirstWait{1000};
    static constexpr std::chrono::milliseconds kLongestWait{30'000};

    RecoveryStep after_failure(Clock::time_point now);

private:
    int m_streak = 0;
    // When the last recovery loaded its page: the failure time plus its wait.
    std::optional<Clock::time_point> m_last_load;
};

} // namespace cinavo::app
