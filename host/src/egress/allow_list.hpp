#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cinavo::egress {

// One allowed URL pattern: exact scheme, host and port; the path must be the prefix or lie below
// it, segment by segment.
struct UrlPattern {
    std::string scheme;
    std::vector<std::string> hosts;
    int port;
    std::string path_prefix;
};

class AllowList {
public:
    explicit AllowList(std::vector<UrlPattern> patterns) : m_patterns(std::move(patterns)) {}

    // Judges the URL as the HTTP client will read it (the same parser sends the request), so a
    // trick such as user info, an upper-case scheme or an explicit default port cannot make the
    // check and the request disagree. A path that a server could resolve differently (a dot
    // segment written with escapes, or made by an escaped slash) is refused on every pattern.
    bool allows(std::string_view url) const;

private:
    std::vector<UrlPattern> m_patterns;
};

// The three patterns of the build: the service API over https, the development API on loopback,
// and the release listing of the client's repository on GitHub.
AllowList build_allow_list(std::string_view api_host, int loopback_port);

// What transfers may fetch: the service's own origins only, which serve its media and archive
// files too (the API host over https, the development API on loopback). A transfer carries the
// user's token, which no other origin may see.
AllowList build_transfer_allow_list(std::string_view api_host, int loopback_port);

} // namespace cinavo::egress
