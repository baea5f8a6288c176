/*
 * Pins what callers rely on from the executor: posted tasks are deferred to the main loop,
 * blocking jobs leave the main thread, and destruction waits for queued work. The test's own
 * thread plays the main thread, so posted tasks run while it turns the loop inside
 * `iterate_until`.
 */
#include "platform/linux/glib_executor.hpp"
#include "support/main_loop.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace cinavo::platform {
namespace {

using namespace std::chrono_literals;

const testing_support::MainLoopWait iterate_until(10s);

TEST(GlibExecutor, PostedTasksRunLaterOnTheMainLoopEvenFromTheMainThread) {
    GlibExecutor executor(1);
    bool ran = false;
    executor.post_to_main([&ran] { ran = true; });
    // Looked at before the loop turns, so a `post_to_main` that called the task directly would
    // fail here.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(iterate_until([&ran] { return ran; }));
}

TEST(GlibExecutor, BlockingJobsRunOffTheMainThreadAndAnswerOnIt) {
    GlibExecutor executor(2);
    const auto main_thread = std::this_thread::get_id();
    std::atomic<bool> job_off_main = false;
    bool answered_on_main = false;
    ASSERT_TRUE(executor.run_blocking([&] {
        job_off_main = std::this_thread::get_id() != main_thread;
        executor.post_to_main(
            [&] { answered_on_main = std::this_thread::get_id() == main_thread; });
    }));
    EXPECT_TRUE(iterate_until([&] { return answered_on_main; }));
    EXPECT_TRUE(job_off_main);
}

// Destroying the executor waits for the jobs already queued, so nothing they touch goes first.
TEST(GlibExecutor, DestructionWaitsForQueuedJobs) {
    std::atomic<int> finished = 0;
    {
        // Queuing takes far less time than three 20 ms sleeps, so work is normally outstanding
        // when the scope closes.
        GlibExecutor executor(1);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(executor.run_blocking([&finished] {
                std::this_thread::sleep_for(20ms);
                ++finished;
            }));
    }
    EXPECT_EQ(finished, 3);
}

} // namespace
} // namespace cinavo::platform
