#pragma once

namespace cinavo::egress {

// The loopback port of the development API in the allow-list.
int loopback_api_port();

} // namespace cinavo::egress
