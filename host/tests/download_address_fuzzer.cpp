// Every installer address the host accepts is exactly the release prefix, a release version, a
// slash and that version's installer for the platform, and every such address is accepted. The
// second opinion is a regular expression, written apart from the checker it judges.
#include "commands/download_address.hpp"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

using cinavo::commands::DesktopPlatform;

const std::string kPrefix = "https://github.com/dovrel-maker/cinavo-releases/releases/download/v";

const std::regex& exact_shape(DesktopPlatform platform) {
    auto shape = [](const char* suffix) {
        const std::string part = "(0|[1-9][0-9]{0,5})";
        return std::regex("^" + part + "\\." + part + "\\." + part + "/Cinavo_\\1\\.\\2\\.\\3_" +
                          suffix + "$");
    };
    static const std::regex macos = shape("universal\\.dmg");
    static const std::regex windows = shape("x64\\.exe");
    static const std::regex debian = shape("amd64\\.deb");
    switch (platform) {
    case DesktopPlatform::MacOS:
        return macos;
    case DesktopPlatform::Windows:
        return windows;
    case DesktopPlatform::Linux:
        break;
    }
    return debian;
}

} // namespace

// The first byte picks the platform and whether the rest follows the prefix or stands alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    auto platform = static_cast<DesktopPlatform>(data[0] % 3);
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string url = (data[0] & 0x80) ? rest : kPrefix + rest;

    bool accepted = cinavo::commands::is_release_download_url(url, kPrefix, platform);
    bool shaped = url.compare(0, kPrefix.size(), kPrefix) == 0 &&
                  std::regex_match(url.substr(kPrefix.size()), exact_shape(platform));
    if (accepted != shaped)
        std::abort();
    return 0;
}
