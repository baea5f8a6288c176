#pragma once

#include <array>
#include <string_view>

namespace cinavo::egress {

// The five operations of the HTTP egress.
inline constexpr std::array<std::string_view, 5> kEgressGrant{
    "http.fetch",           "http.fetch_cancel", "http.fetch_cancel_body",
    "http.fetch_read_body", "http.fetch_send",
};

} // namespace cinavo::egress
