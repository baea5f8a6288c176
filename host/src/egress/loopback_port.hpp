#pragma once

namespace cinavo::egress {

// The loopback port of the development API in the allow-list.
int loopback_api_port();

// The loopback port of the service that the start page names to the interface.
int page_service_port();

} // namespace cinavo::egress
