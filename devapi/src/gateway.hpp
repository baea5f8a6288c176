#pragma once

#include "api.hpp"

#include <httplib.h>

namespace devapi {

// The test payment gateway's page: shows the payment and lets the tester mark it paid or
// failed, then sends the browser to the payment's return address.
void add_gateway_routes(httplib::SSLServer& server, Context& context);

} // namespace devapi
