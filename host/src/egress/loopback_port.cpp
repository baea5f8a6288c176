/*
 * Returns one build-time port through two functions, so both always agree.
 */
#include "egress/loopback_port.hpp"

#include "app/build_config.hpp"

namespace cinavo::egress {

int loopback_api_port() {
    return build_config::kLoopbackApiPort;
}

int page_service_port() {
    return build_config::kLoopbackApiPort;
}

} // namespace cinavo::egress
