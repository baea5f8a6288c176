#include "payment/gateway_certificate.hpp"

#include "app/build_config.hpp"

namespace cinavo::payment {

std::string gateway_certificate_path() {
    return std::string(build_config::kGatewayCertificate);
}

} // namespace cinavo::payment
