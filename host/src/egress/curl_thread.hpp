#pragma once

#include "egress/curl_handles.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace cinavo::egress {

// A libcurl multi handle driven on a thread of its own. Commands are queued from any thread and
// run in order on that thread between rounds of transfers, which it waits for at most `wait`
// apart. The thread starts with the object and stops when it is destroyed, so an owner declares
// it last: everything its steps touch is then built before the thread runs and still there until
// it has stopped.
template <class Command> class CurlThread {
public:
    struct Steps {
        std::function<void(Command&)> run_command;
        // After each round: collect finished transfers, answer what waits on them.
        std::function<void()> after_round;
        // On the thread, just before it ends; every transfer still in the multi handle leaves it.
        std::function<void()> stop;
    };

    CurlThread(std::chrono::milliseconds wait, Steps steps)
        : m_wait_ms(static_cast<int>(wait.count())), m_steps(std::move(steps)) {
        m_thread = std::thread([this] { run(); });
    }

    ~CurlThread() {
        enqueue(std::nullopt);
        m_thread.join();
    }

    CurlThread(const CurlThread&) = delete;
    CurlThread& operator=(const CurlThread&) = delete;

    void push(Command command) { enqueue(std::move(command)); }

    // For the steps only: the handle belongs to the thread.
    CURLM* multi() const { return m_multi.get(); }

    // For the steps only: the next transfer of `transfers` (a map to owners of transfers, each
    // holding its `easy` handle) that has finished, already out of the multi handle, with its
    // outcome.
    template <class Transfers>
    std::optional<std::pair<typename Transfers::iterator, CURLcode>>
    next_finished(Transfers& transfers) {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = std::find_if(transfers.begin(), transfers.end(), [&](const auto& item) {
                return item.second->easy.get() == message->easy_handle;
            });
            if (found == transfers.end())
                continue;
            curl_multi_remove_handle(m_multi.get(), message->easy_handle);
            return std::pair{found, message->data.result};
        }
        return std::nullopt;
    }

private:
    // An empty entry stops the thread.
    using Entry = std::optional<Command>;

    void enqueue(Entry entry) {
        {
            std::lock_guard lock(m_lock);
            m_queue.push_back(std::move(entry));
        }
        curl_multi_wakeup(m_multi.get());
    }

    std::optional<Entry> pop() {
        std::lock_guard lock(m_lock);
        if (m_queue.empty())
            return std::nullopt;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        return entry;
    }

    void run() {
        for (;;) {
            while (auto entry = pop()) {
                if (!*entry) {
                    m_steps.stop();
                    return;
                }
                m_steps.run_command(**entry);
            }
            int running = 0;
            curl_multi_perform(m_multi.get(), &running);
            m_steps.after_round();
            curl_multi_poll(m_multi.get(), nullptr, 0, m_wait_ms, nullptr);
        }
    }

    MultiHandle m_multi{curl_multi_init()};
    const int m_wait_ms;
    Steps m_steps;
    std::mutex m_lock;
    std::deque<Entry> m_queue;
    std::thread m_thread;
};

} // namespace cinavo::egress
