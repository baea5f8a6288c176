#include "egress/allow_list.hpp"

#include "app/build_config.hpp"
#include "egress/parsed_url.hpp"

#include <algorithm>

namespace cinavo::egress {

bool AllowList::allows(std::string_view url) const {
    auto parsed = ParsedUrl::parse(url);
    if (!parsed)
        return false;
    const auto& parts = parsed.value().parts();
    if (!parts.user_info_empty)
        return false;
    return std::any_of(m_patterns.begin(), m_patterns.end(), [&](const UrlPattern& pattern) {
        return parts.scheme == pattern.scheme && parts.port == pattern.port &&
               std::find(pattern.hosts.begin(), pattern.hosts.end(), parts.host) !=
                   pattern.hosts.end() &&
               parts.path.starts_with(pattern.path_prefix);
    });
}

namespace {

std::vector<UrlPattern> service_patterns(std::string_view api_host, int loopback_port) {
    return {
        {"https", {std::string(api_host)}, 443, "/"},
        {"http", {"127.0.0.1", "localhost", "[::1]"}, loopback_port, "/"},
    };
}

} // namespace

AllowList build_allow_list(std::string_view api_host, int loopback_port) {
    auto patterns = service_patterns(api_host, loopback_port);
    patterns.push_back({"https",
                        {std::string(build_config::kGithubApiHost)},
                        443,
                        std::string(build_config::kReleasesPath)});
    return AllowList(std::move(patterns));
}

AllowList build_transfer_allow_list(std::string_view api_host, int loopback_port) {
    return AllowList(service_patterns(api_host, loopback_port));
}

} // namespace cinavo::egress
