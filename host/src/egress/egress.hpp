#pragma once

#include "egress/allow_list.hpp"
#include "platform/executor.hpp"
#include "result.hpp"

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

// The HTTP egress: requests are checked against the allow-list when opened and performed by
// libcurl on the egress worker thread. Every method is called on the main thread, and every
// callback is delivered there through the executor, which must outlive the egress.
class Egress {
public:
    Egress(AllowList allow_list, platform::Executor& executor);
    ~Egress();
    Egress(const Egress&) = delete;
    Egress& operator=(const Egress&) = delete;

    Result<std::uint64_t> open(RequestSpec spec);
    void send(std::uint64_t request_id, Callback<ResponseHead> done);
    // The next chunk followed by one flag byte: 1 when the body has ended, 0 otherwise.
    void read_body(std::uint64_t body_id, Callback<std::string> done);
    void cancel(std::uint64_t request_id);
    void cancel_body(std::uint64_t body_id);

    struct Worker;
    struct MainSide;

private:
    std::shared_ptr<MainSide> m_main;
    std::unique_ptr<Worker> m_worker;
};

} // namespace cinavo::egress
