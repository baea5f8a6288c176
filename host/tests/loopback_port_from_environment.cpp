// Test builds only: the allow-list's loopback port comes from the environment, so a test can
// admit the free port its own devapi or listener got. The shipped build compiles the port in.
#include "egress/loopback_port.hpp"

#include <cstdlib>
#include <string>

namespace cinavo::egress {

int loopback_api_port() {
    const char* port = std::getenv("CINAVO_TEST_LOOPBACK_API_PORT");
    return port ? std::stoi(port) : 8080;
}

} // namespace cinavo::egress
