#pragma once

#include <array>
#include <string_view>

namespace cinavo::app {

// The application information the page may read.
inline constexpr std::array<std::string_view, 3> kAppGrant{
    "app.identifier",
    "app.name",
    "app.version",
};

} // namespace cinavo::app
