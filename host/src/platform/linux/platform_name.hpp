#pragma once

#include <string_view>

namespace cinavo::platform {

// What `desktop_platform` answers on this build.
inline constexpr std::string_view kPlatformName = "linux";

} // namespace cinavo::platform
