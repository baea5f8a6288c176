#pragma once

#include "api.hpp"
#include "http_server.hpp"

#include <httplib.h>

namespace devapi {

// True for the origins the service answers cross-origin requests from: the desktop host's own
// scheme and any http page on the loopback interface (the dev server and test builds).
bool is_allowed_origin(const std::string& origin);

// Wires every route, the fault hook, CORS and the envelope for unrouted paths into `server`.
void create_app(HttpServer& server, Context& context);

} // namespace devapi
