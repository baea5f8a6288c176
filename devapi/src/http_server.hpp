#pragma once

#include <cstddef>
#include <httplib.h>
#include <string>

namespace devapi {

// Largest request body taken, declared or chunked.
inline constexpr std::size_t max_body_bytes = 1024 * 1024;

// Connections served at once: each holds a worker from the moment it is taken until it closes,
// and players keep several ranged connections open.
inline constexpr std::size_t worker_threads = 128;

// The library's server with each request's framing settled before it is routed. The library
// reads a chunked body whole into memory, reads a body without length until the peer closes,
// inflates compressed bodies without bound, grows the request head for as long as the peer
// sends it (a byte at a time if it likes), answers 416 to any Range it cannot read, and cuts
// every answer to the request's Range. Here a request head is bounded in size and time, an idle
// connection is closed soon, a chunked body is read under the same limit as a declared one, a
// body without length is empty, a body's content coding is left as sent, and the Range header
// is left to the routes that serve byte ranges (see ranged_content.hpp).
class HttpServer : public httplib::Server {
public:
    HttpServer();

    // As the library's, with room for a burst of new connections: the library lets five wait
    // to be taken, and the peer of any past them waits a second or more to be connected.
    bool bind_to_port(const std::string& host, int port, int socket_flags = 0);
    int bind_to_any_port(const std::string& host, int socket_flags = 0);

    // Reads one request from `stream` and answers it there. False when the connection must end:
    // the stream failed, or what is left of the request on it cannot be told from the next one.
    bool serve(httplib::Stream& stream, bool close_connection, bool& connection_closed);

private:
    bool process_and_close_socket(socket_t sock) override;
    bool wait_for_request(socket_t sock) const;
    bool widen_backlog();
};

} // namespace devapi
