#pragma once

#include "egress/egress.hpp"

#include <webkit2/webkit2.h>

namespace cinavo::assets {

// Serves the host's own scheme from the embedded table (and egress response bodies under their
// own path) and marks it secure, so its pages get a secure context.
void register_scheme(WebKitWebContext* context, egress::Egress& egress);

} // namespace cinavo::assets
