#pragma once

#include <functional>

namespace cinavo::platform {

using Task = std::function<void()>;

// Where the platform-free core runs its work: the main thread's event loop, where every bridge
// reply and egress callback is delivered, and a pool for jobs that block, such as the credential
// store's. The platform's toolkit provides it.
class Executor {
public:
    virtual ~Executor() = default;

    // Queues the task on the main loop, never running it in place; safe to call from any thread.
    virtual void post_to_main(Task task) = 0;

    // Runs the task on the blocking pool; false when the pool refused it (it then never runs).
    [[nodiscard]] virtual bool run_blocking(Task task) = 0;
};

} // namespace cinavo::platform
