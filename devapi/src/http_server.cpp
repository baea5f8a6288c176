#include "http_server.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/socket.h>
#include <vector>

namespace devapi {

namespace {

// A request line and headers together; the library's own limits are per line only.
constexpr std::size_t max_head_bytes = 64 * 1024;
// From a request's first byte to the end of its head; the library's own wait is per read, so a
// peer sending a byte now and then would hold a worker for as long as it liked.
constexpr auto head_timeout = std::chrono::seconds(3);
// How long a connection may wait for its next request (or its first).
constexpr time_t idle_timeout_seconds = 3;
// A chunked body over the limit is still read to its end, up to this much, so that a client
// that is still sending reads the refusal instead of a reset connection.
constexpr std::size_t max_drained_bytes = 64 * 1024 * 1024;
constexpr std::size_t max_chunk_line = 4096;

enum class Chunked { complete, too_large, abandoned, malformed };

bool read_line(httplib::Stream& stream, std::string& line) {
    line.clear();
    char byte = 0;
    while (line.size() < max_chunk_line) {
        if (stream.read(&byte, 1) != 1) {
            return false;
        }
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return true;
        }
        line.push_back(byte);
    }
    return false;
}

std::optional<std::size_t> chunk_size(const std::string& line) {
    std::size_t size = 0;
    const char* end = line.data() + line.size();
    auto [stop, ec] = std::from_chars(line.data(), end, size, 16);
    if (ec != std::errc{} || stop == line.data() ||
        (stop != end && *stop != ';' && *stop != ' ' && *stop != '\t')) {
        return std::nullopt;
    }
    return size;
}

// Decodes a chunked body into `body` while it stays within `limit`; past it the rest is read
// and dropped.
Chunked read_chunked(httplib::Stream& stream, std::size_t limit, std::string& body) {
    std::string line;
    std::size_t total = 0;
    char buffer[16 * 1024];
    for (;;) {
        if (!read_line(stream, line)) {
            return Chunked::malformed;
        }
        auto size = chunk_size(line);
        if (!size) {
            return Chunked::malformed;
        }
        if (*size == 0) {
            break;
        }
        if (*size > max_drained_bytes - total) {
            body.clear();
            return Chunked::abandoned;
        }
        total += *size;
        if (total > limit) {
            body.clear();
        }
        for (std::size_t left = *size; left > 0;) {
            auto got = stream.read(buffer, std::min(left, sizeof buffer));
            if (got <= 0) {
                return Chunked::malformed;
            }
            if (total <= limit) {
                body.append(buffer, static_cast<std::size_t>(got));
            }
            left -= static_cast<std::size_t>(got);
        }
        if (!read_line(stream, line) || !line.empty()) {
            return Chunked::malformed;
        }
    }
    do {
        if (!read_line(stream, line)) {
            return Chunked::malformed;
        }
    } while (!line.empty());
    return total <= limit ? Chunked::complete : Chunked::too_large;
}

// Waits for the peer to send until `deadline`. A stream without a socket is always ready.
bool wait_for_bytes(socket_t sock, std::chrono::steady_clock::time_point deadline) {
    if (sock == INVALID_SOCKET) {
        return true;
    }
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{sock, POLLIN, 0};
        int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

// The value of a `Range:` header line, or nothing for any other line.
std::optional<std::string> range_value(std::string_view line) {
    constexpr std::string_view name = "range:";
    if (line.size() < name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) {
        return std::nullopt;
    }
    line.remove_prefix(name.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::string{};
    }
    return std::string(line.substr(start, line.find_last_not_of(" \t") - start + 1));
}

// Bounds the request head in size and time, then hands the library the body as settled by
// `settle`.
class FramedStream : public httplib::Stream {
public:
    explicit FramedStream(httplib::Stream& inner)
        : m_inner(inner), m_head_deadline(std::chrono::steady_clock::now() + head_timeout) {}

    bool is_readable() const override {
        return m_buffer_at < m_buffer.size() || m_inner.is_readable();
    }
    bool is_writable() const override { return m_inner.is_writable(); }
    ssize_t write(const char* ptr, size_t size) override { return m_inner.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        m_inner.get_remote_ip_and_port(ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        m_inner.get_local_ip_and_port(ip, port);
    }
    socket_t socket() const override { return m_inner.socket(); }

    ssize_t read(char* ptr, size_t size) override {
        switch (m_mode) {
        case Mode::head: {
            if (m_line_at == m_line.size()) {
                next_head_line();
                if (m_line.empty()) {
                    return m_head_end.value_or(0);
                }
            }
            auto count = std::min(size, m_line.size() - m_line_at);
            std::memcpy(ptr, m_line.data() + m_line_at, count);
            m_line_at += count;
            return static_cast<ssize_t>(count);
        }
        case Mode::body: {
            auto got = read_through(ptr, size);
            m_body_read += got > 0 ? static_cast<std::size_t>(got) : 0;
            return got;
        }
        case Mode::replay: {
            auto count = std::min(size, m_replay.size() - m_position);
            std::memcpy(ptr, m_replay.data() + m_position, count);
            m_position += count;
            return static_cast<ssize_t>(count);
        }
        case Mode::refused:
            return -1;
        }
        return -1;
    }

    // Runs once the head is read, before the request is routed.
    void settle(httplib::Request& req, std::size_t limit) {
        m_mode = Mode::body;
        // Only the ranged-content routes answer a part, and they read the header themselves.
        for (auto& value : m_ranges) {
            req.headers.emplace("Range", std::move(value));
        }
        req.headers.erase("Content-Encoding");
        if (!req.has_header("Transfer-Encoding")) {
            if (!req.has_header("Content-Length")) {
                req.set_header("Content-Length", "0");
            }
            m_declared = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
            return;
        }
        auto coding = req.get_header_value("Transfer-Encoding");
        req.headers.erase("Transfer-Encoding");
        req.headers.erase("Content-Length");
        // The body is read here, before the library would send its interim answer.
        if (strcasecmp(req.get_header_value("Expect").c_str(), "100-continue") == 0) {
            m_inner.write("HTTP/1.1 100 Continue\r\n\r\n");
            req.headers.erase("Expect");
        }
        auto outcome = strcasecmp(coding.c_str(), "chunked") == 0
                           ? read_chunked(*this, limit, m_replay)
                           : Chunked::malformed;
        switch (outcome) {
        case Chunked::complete:
            req.set_header("Content-Length", std::to_string(m_replay.size()));
            m_mode = Mode::replay;
            return;
        case Chunked::abandoned:
            m_must_close = true;
            [[fallthrough]];
        case Chunked::too_large:
            // The library answers a declared length over the limit with 413 itself.
            req.set_header("Content-Length", std::to_string(limit + 1));
            m_mode = Mode::replay;
            return;
        case Chunked::malformed:
            // A failing read makes the library answer 400 without routing.
            req.set_header("Content-Length", "1");
            m_mode = Mode::refused;
            m_must_close = true;
            return;
        }
    }

    // A body left unread (the method takes none, or the answer came before it was read) would
    // pass for the next request.
    bool must_close() const {
        return m_must_close || (m_mode == Mode::body && m_body_read < m_declared);
    }

private:
    enum class Mode { head, body, replay, refused };

    // Takes the next line of the head that the library is to see, short of a line feed when the
    // head ended early. A Range line is kept back: the library answers 416 to any Range it
    // cannot read, where HTTP has the header ignored (see settle).
    void next_head_line() {
        m_line.clear();
        m_line_at = 0;
        while (m_line.empty() && !m_head_end) {
            read_head_line();
            if (!m_request_line_read) {
                m_request_line_read = true;
            } else if (auto value = range_value(m_line)) {
                m_ranges.push_back(std::move(*value));
                m_line.clear();
            }
        }
    }

    void read_head_line() {
        for (;;) {
            auto feed = m_buffer.find('\n', m_buffer_at);
            auto end = feed == std::string::npos ? m_buffer.size() : feed + 1;
            m_line.append(m_buffer, m_buffer_at, end - m_buffer_at);
            m_buffer_at = end;
            if (feed != std::string::npos || !fill_head()) {
                return;
            }
        }
    }

    // More of the head from the peer, while it stays within its size and its time. Reads are
    // larger than the inner stream's own buffer, so that the wait here sees every byte not yet
    // taken.
    bool fill_head() {
        if (m_head_read >= max_head_bytes) {
            // An early end lets the library answer 414 or 400 for what it has.
            m_head_end = 0;
            m_must_close = true;
            return false;
        }
        if (!wait_for_bytes(m_inner.socket(), m_head_deadline)) {
            m_head_end = -1;
            m_must_close = true;
            return false;
        }
        char chunk[16 * 1024];
        auto got = m_inner.read(chunk, sizeof chunk);
        if (got <= 0) {
            m_head_end = got;
            return false;
        }
        m_buffer.assign(chunk, static_cast<std::size_t>(got));
        m_buffer_at = 0;
        m_head_read += static_cast<std::size_t>(got);
        return true;
    }

    // What the head read took past its end comes first.
    ssize_t read_through(char* ptr, size_t size) {
        if (m_buffer_at == m_buffer.size()) {
            return m_inner.read(ptr, size);
        }
        auto count = std::min(size, m_buffer.size() - m_buffer_at);
        std::memcpy(ptr, m_buffer.data() + m_buffer_at, count);
        m_buffer_at += count;
        return static_cast<ssize_t>(count);
    }

    httplib::Stream& m_inner;
    Mode m_mode = Mode::head;
    std::chrono::steady_clock::time_point m_head_deadline;
    std::size_t m_head_read = 0;
    std::string m_buffer;
    std::size_t m_buffer_at = 0;
    std::string m_line;
    std::size_t m_line_at = 0;
    bool m_request_line_read = false;
    std::optional<ssize_t> m_head_end;
    std::vector<std::string> m_ranges;
    std::uint64_t m_declared = 0;
    std::uint64_t m_body_read = 0;
    std::string m_replay;
    std::size_t m_position = 0;
    bool m_must_close = false;
};

} // namespace

HttpServer::HttpServer() {
    set_payload_max_length(max_body_bytes);
    set_keep_alive_timeout(idle_timeout_seconds);
    new_task_queue = [] { return new httplib::ThreadPool(worker_threads); };
}

bool HttpServer::bind_to_port(const std::string& host, int port, int socket_flags) {
    return httplib::Server::bind_to_port(host, port, socket_flags) && widen_backlog();
}

int HttpServer::bind_to_any_port(const std::string& host, int socket_flags) {
    int port = httplib::Server::bind_to_any_port(host, socket_flags);
    return port >= 0 && widen_backlog() ? port : -1;
}

bool HttpServer::widen_backlog() {
    return ::listen(svr_sock_, SOMAXCONN) == 0;
}

bool HttpServer::serve(httplib::Stream& stream, bool close_connection, bool& connection_closed) {
    FramedStream framed{stream};
    bool ok =
        process_request(framed, close_connection, connection_closed,
                        [&framed](httplib::Request& req) { framed.settle(req, max_body_bytes); });
    return ok && !framed.must_close();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    bool ok = false;
    for (auto left = keep_alive_max_count_; left > 0 && wait_for_request(sock); --left) {
        bool connection_closed = false;
        ok = httplib::detail::process_client_socket(
            sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_,
            [&](httplib::Stream& stream) { return serve(stream, left == 1, connection_closed); });
        if (!ok || connection_closed) {
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    httplib::detail::close_socket(sock);
    return ok;
}

bool HttpServer::wait_for_request(socket_t sock) const {
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    // Short waits, so that stop() is not held up by an idle connection.
    while (svr_sock_ != INVALID_SOCKET) {
        pollfd descriptor{sock, POLLIN, 0};
        int ready = ::poll(&descriptor, 1, 10);
        if (ready != 0) {
            return ready > 0;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return false;
}

} // namespace devapi
