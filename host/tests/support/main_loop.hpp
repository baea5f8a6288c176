#pragma once

#include <chrono>
#include <functional>
#include <glib.h>
#include <thread>

namespace cinavo::testing_support {

// Runs the default main context until a condition holds; false when it still does not once the
// limit has passed. Each suite sets the limit its waits usually need; a call may name another.
class MainLoopWait {
public:
    explicit MainLoopWait(std::chrono::milliseconds usual_limit) : m_usual_limit(usual_limit) {}

    bool operator()(const std::function<bool()>& condition) const {
        return (*this)(condition, m_usual_limit);
    }

    bool operator()(const std::function<bool()>& condition, std::chrono::milliseconds limit) const {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    std::chrono::milliseconds m_usual_limit;
};

} // namespace cinavo::testing_support
