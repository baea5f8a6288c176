#pragma once

#include "egress/egress.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <cstdint>
#include <gio/gio.h>
#include <string_view>

namespace cinavo::egress {

// Response bodies can also reach the page as a streamed response of the host's own scheme,
// which moves bytes without base64 (measured about twice as fast as base64 chunks).
inline constexpr std::string_view kBodyPathPrefix = "/__egress/body/";

// An input stream over one response body; reading pulls chunks from the egress, a failure of
// the transfer fails the read, and closing or dropping the stream early, or cancelling its
// pending read, cancels the body.
platform::ObjectHandle<GInputStream> body_stream_new(Egress& egress, std::uint64_t body_id);

} // namespace cinavo::egress
