#pragma once

#include <string>

namespace cinavo::payment {

// The file of the self-signed certificate the local gateway page is served with; empty when the
// build trusts none.
std::string gateway_certificate_path();

} // namespace cinavo::payment
