#include "commands/download_address.hpp"

#include <algorithm>

namespace cinavo::commands {
namespace {

constexpr std::size_t kMaxComponentDigits = 6;

std::string_view installer_suffix(DesktopPlatform platform) {
    switch (platform) {
    case DesktopPlatform::MacOS:
        return "universal.dmg";
    case DesktopPlatform::Windows:
        return "x64.exe";
    case DesktopPlatform::Linux:
        return "amd64.deb";
    }
    return {};
}

bool is_version_component(std::string_view component) {
    if (component.empty() || component.size() > kMaxComponentDigits)
        return false;
    if (component.size() > 1 && component.front() == '0')
        return false;
    return std::all_of(component.begin(), component.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string installer_name(std::string_view version, DesktopPlatform platform) {
    std::string name = "Cinavo_";
    name += version;
    name += '_';
    name += installer_suffix(platform);
    return name;
}

bool is_release_version(std::string_view version) {
    // Each of the three components must be followed by a dot, except the last, which ends the
    // text; an empty component or a fourth one fails one of the two checks.
    for (int index = 0; index < 3; ++index) {
        auto dot = version.find('.');
        bool last = index == 2;
        if (last != (dot == std::string_view::npos))
            return false;
        if (!is_version_component(version.substr(0, dot)))
            return false;
        if (!last)
            version.remove_prefix(dot + 1);
    }
    return true;
}

bool is_release_download_url(std::string_view url, std::string_view prefix,
                             DesktopPlatform platform) {
    if (!url.starts_with(prefix))
        return false;
    auto rest = url.substr(prefix.size());
    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    auto version = rest.substr(0, slash);
    auto file = rest.substr(slash + 1);
    // A further "/" makes a third piece, even an empty one after a trailing slash.
    if (file.find('/') != std::string_view::npos)
        return false;
    return is_release_version(version) && file == installer_name(version, platform);
}

} // namespace cinavo::commands
