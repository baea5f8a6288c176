#pragma once

#include "platform/executor.hpp"

#include <glib.h>
#include <memory>

namespace cinavo::platform {

// The executor on GLib: the default main context and a GThreadPool, which owns the queue and
// its locking. Destroying it waits for the blocking jobs already queued.
class GlibExecutor final : public Executor {
public:
    explicit GlibExecutor(int blocking_threads);

    void post_to_main(Task task) override;
    [[nodiscard]] bool run_blocking(Task task) override;

private:
    struct PoolFree {
        void operator()(GThreadPool* pool) const { g_thread_pool_free(pool, FALSE, TRUE); }
    };
    std::unique_ptr<GThreadPool, PoolFree> m_blocking;
};

} // namespace cinavo::platform
