#pragma once

#include <string>
#include <string_view>

namespace cinavo::commands {

// The platforms the update channel builds installers for; each has an installer name of its own.
enum class DesktopPlatform { MacOS, Windows, Linux };

// Where the release repository serves its installers, from the web origin up to the version.
inline constexpr std::string_view kReleaseDownloadPath =
    "/dovrel-maker/cinavo-releases/releases/download/v";

// "Cinavo_", the version, an underscore and the platform's installer suffix.
std::string installer_name(std::string_view version, DesktopPlatform platform);

// Three dot-separated components of 1 to 6 ASCII digits; a component of two or more digits
// does not begin with 0. Nothing before or after.
bool is_release_version(std::string_view version);

// True exactly for prefix + version + "/" + the platform's installer name for that same version,
// with nothing after it. Every comparison is byte for byte.
bool is_release_download_url(std::string_view url, std::string_view prefix,
                             DesktopPlatform platform);

} // namespace cinavo::commands
