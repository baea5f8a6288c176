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

void post_to_main(Task task) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_main_task,
                               new Task(std::move(task)), delete_task);
}

} // namespace cinavo::app
