#pragma once

#include "egress/allow_list.hpp"
#include "platform/executor.hpp"
#include "result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cinavo::egress {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RequestSpec {
    std::string method;
    std::string url;
    HeaderList headers;
    std::optional<std::string> body;
    // 0 makes any redirect answer fail the request.
    std::optional<long> max_redirections;
    std::optional<long> connect_timeout_ms;
};

struct ResponseHead {
    long status = 0;
    std::string status_text;
    std::string url;
    HeaderList headers;
};

template <class T> using Callback = std::function<void(Result<T>)>;

// How many reads of one body may wait at once. A reader keeps its next read in flight while it
// takes in the last chunk; the limit keeps a page from queueing up a whole body.
inline constexpr std::size_t kReadsAhead = 4;

// A request the page opened and has not sent, or a body it has not asked to read, for this long
// is abandoned (a body's transfer ended); a page that forgot one would otherwise hold its bytes,
// or a connection, for ever.
inline constexpr std::chrono::milliseconds kIdleLimit{60'000};

// What requests opened and not yet sent may hold at once: each is kept whole (address, headers,
// body) until it is sent. The interface sends a request right after opening it, so only the few
// of one burst of queries wait at once, and its bodies are small JSON forms; the limits leave
// ample room for that while a page that opens without sending can make the host hold no more
// than 16 MiB.
inline constexpr std::size_t kUnsentLimit = 32;
inline constexpr std::size_t kUnsentBytesLimit = 16 * 1024 * 1024;

// The HTTP egress: requests are checked against the allow-list when opened and performed by
// libcurl on the egress worker thread. Every method is called on the main thread, and every
// callback is delivered there through the executor, which must outlive the egress.
//
// A redirect is followed by the egress itself, never by libcurl, and only after its target has
// passed the allow-list too. A transfer ends when its body is done, known to be empty (a HEAD or
// a 1xx, 204, 205 or 304 answer), cancelled, or abandoned after the idle limit. An opened
// request is refused beyond the unsent limits and abandoned when not sent within the idle limit.
class Egress {
public:
    Egress(AllowList allow_list, platform::Executor& executor,
           std::chrono::milliseconds idle_limit = kIdleLimit);
    ~Egress();
    Egress(const Egress&) = delete;
    Egress& operator=(const Egress&) = delete;

    Result<std::uint64_t> open(RequestSpec spec);
    void send(std::uint64_t request_id, Callback<ResponseHead> done);
    // The next chunk followed by one flag byte: 1 when the body has ended, 0 otherwise. Up to
    // kReadsAhead reads may wait at once; they are answered in order, and those still waiting
    // when the body ends all get its last answer.
    void read_body(std::uint64_t body_id, Callback<std::string> done);
    void cancel(std::uint64_t request_id);
    void cancel_body(std::uint64_t body_id);

    // Transfers that still hold a curl handle, and with it a connection or its buffers.
    std::size_t live_transfers() const;

    struct Worker;
    struct MainSide;

private:
    std::shared_ptr<MainSide> m_main;
    std::unique_ptr<Worker> m_worker;
};

} // namespace cinavo::egress
