#pragma once

#include <functional>
#include <glib.h>
#include <memory>

namespace cinavo::app {

using Task = std::function<void()>;

// A fixed set of threads that run queued tasks. GLib's pool owns the queue and its locking.
class TaskPool {
public:
    explicit TaskPool(int threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // False when the pool refused the task (it then never runs).
    [[nodiscard]] bool run(Task task);

private:
    GThreadPool* m_pool;
};

// Runs the task on the main thread's event loop; safe to call from any thread.
void post_to_main(Task task);

} // namespace cinavo::app
