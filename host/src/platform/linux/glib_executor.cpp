#include "platform/linux/glib_executor.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <memory>

namespace cinavo::platform {
namespace {

using OwnedTask = std::unique_ptr<Task>;

void run_pool_task(gpointer data, gpointer) {
    OwnedTask task(static_cast<Task*>(data));
    (*task)();
}

gboolean run_main_task(gpointer data) {
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
}

// The source's destroy notify takes back the task it was handed.
void destroy_task(gpointer data) {
    OwnedTask task(static_cast<Task*>(data));
}

} // namespace

GlibExecutor::GlibExecutor(int blocking_threads)
    : m_blocking(g_thread_pool_new(run_pool_task, nullptr, blocking_threads, FALSE, nullptr)) {}

// Always queued, never run in place: g_main_context_invoke would run the task on the calling
// thread whenever the main thread happens not to hold the context.
void GlibExecutor::post_to_main(Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    SourceHandle source(g_idle_source_new());
    g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
    g_source_set_callback(source.get(), run_main_task, owned.release(), destroy_task);
    g_source_attach(source.get(), nullptr);
}

bool GlibExecutor::run_blocking(Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    if (!g_thread_pool_push(m_blocking.get(), owned.get(), nullptr))
        return false;
    owned.release();
    return true;
}

} // namespace cinavo::platform
