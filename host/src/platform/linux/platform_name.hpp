#pragma once

#include "commands/download_address.hpp"

#include <string_view>

namespace cinavo::platform {

// What `desktop_platform` answers on this build.
inline constexpr std::string_view kPlatformName = "linux";
// Whose installer the update channel hands to the URL opener here: the Debian package.
inline constexpr commands::DesktopPlatform kDesktopPlatform = commands::DesktopPlatform::Linux;

} // namespace cinavo::platform
