// Test builds only: the allow-list's loopback port comes from the environment, so a test can
// admit the free port its own devapi or listener got, and so does the service the start page
// names, so the interface talks to that devapi. They are apart because a test of the egress alone
// admits a scripted server that the interface must not talk to. The shipped build compiles the
// port in.
#include "app/build_config.hpp"
#include "egress/loopback_port.hpp"

#include <cstdlib>
#include <string>

namespace cinavo::egress {

namespace {

int port_from_environment(const char* name) {
    const char* port = std::getenv(name);
    return port ? std::stoi(port) : build_config::kLoopbackApiPort;
}

} // namespace

int loopback_api_port() {
    return port_from_environment("CINAVO_TEST_LOOPBACK_API_PORT");
}

int page_service_port() {
    return port_from_environment("CINAVO_TEST_PAGE_SERVICE_PORT");
}

} // namespace cinavo::egress
