#include "app/task_pool.hpp"

namespace cinavo::app {
namespace {

void run_task(gpointer data, gpointer) {
    std::unique_ptr<Task> task(static_cast<Task*>(data));
    (*task)();
}

gboolean run_main_task(gpointer data) {
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<Task*>(data);
}

} // namespace

TaskPool::TaskPool(int threads)
    : m_pool(g_thread_pool_new(run_task, nullptr, threads, FALSE, nullptr)) {}

TaskPool::~TaskPool() {
    g_thread_pool_free(m_pool, FALSE, TRUE);
}

bool TaskPool::run(Task task) {
    auto owned = std::make_unique<Task>(std::move(task));
    if (!g_thread_pool_push(m_pool, owned.get(), nullptr))
        return false;
    owned.release();
    return true;
}

// Always queued, never run in place: g_main_context_invoke would run the task on the calling
// thread whenever the main thread happens not to hold the context.
void post_to_main(Task task) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_main_task, new Task(std::move(task)), delete_task);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

} // namespace cinavo::app
