// Test builds only: the gateway certificate is the one the test's own devapi wrote.
#include "payment/gateway_certificate.hpp"

#include <cstdlib>

namespace cinavo::payment {

std::string gateway_certificate_path() {
    const char* path = std::getenv("CINAVO_TEST_GATEWAY_CERTIFICATE");
    return path ? path : "";
}

} // namespace cinavo::payment
