#pragma once

#include <cstddef>
#include <httplib.h>

namespace devapi {

// Largest request body taken, declared or chunked.
inline constexpr std::size_t max_body_bytes = 1024 * 1024;

// The library's server with each request's framing settled before it is routed. The library
// reads a chunked body whole into memory, reads a body without length until the peer closes,
// inflates compressed bodies without bound, grows the request head for as long as the peer
// sends, and cuts every answer to the request's Range. Here a request head is bounded, a
// chunked body is read under the same limit as a declared one, a body without length is empty,
// a body's content coding is left as sent, and byte ranges are left to the routes that serve
// them (see ranged_content.hpp).
class HttpServer : public httplib::Server {
public:
    HttpServer();

    // Reads one request from `stream` and answers it there. False when the connection must end:
    // the stream failed, or what is left of the request on it cannot be told from the next one.
    bool serve(httplib::Stream& stream, bool close_connection, bool& connection_closed);

private:
    bool process_and_close_socket(socket_t sock) override;
    bool wait_for_request(socket_t sock) const;
};

} // namespace devapi
