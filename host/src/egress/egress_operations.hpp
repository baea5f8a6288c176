#pragma once

#include "bridge/dispatcher.hpp"
#include "egress/egress.hpp"

namespace cinavo::egress {

// The five `http.*` bridge operations over the egress. Body bytes cross the bridge as base64
// text, since a reply cannot carry binary data.
void add_egress_operations(bridge::Dispatcher& dispatcher, Egress& egress);

// Reads `{method, url, headers: [[name, value]…], body?: base64, maxRedirections?,
// connectTimeout?}`.
Result<RequestSpec> read_request_spec(const bridge::Json& args);

} // namespace cinavo::egress
