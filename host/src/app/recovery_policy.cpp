#include "app/recovery_policy.hpp"

#include <algorithm>

namespace cinavo::app {

RecoveryStep RecoveryPolicy::after_failure(Clock::time_point now) {
    bool quick = m_last_load && now - *m_last_load < kQuickFailure;
    m_streak = quick ? m_streak + 1 : 1;

    RecoveryStep step;
    if (m_streak > kRouteAttempts) {
        step.target = RecoveryTarget::StartPage;
        // Shifted no further than the cap needs, so a long streak cannot overflow the wait.
        int doublings = std::min(m_streak - kRouteAttempts - 1, 8);
        step.delay = std::min(kFirstWait * (1 << doublings), kLongestWait);
    }
    m_last_load = now + step.delay;
    return step;
}

} // namespace cinavo::app
