#pragma once

#include <webkit2/webkit2.h>

namespace cinavo::assets {

// Serves the host's own scheme from the embedded table and marks it secure, so its pages get a
// secure context.
void register_scheme(WebKitWebContext* context);

} // namespace cinavo::assets
