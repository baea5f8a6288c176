#include "egress/allow_list.hpp"

#include "app/build_config.hpp"
#include "egress/parsed_url.hpp"

#include <algorithm>
#include <optional>

namespace cinavo::egress {
namespace {

std::optional<char> hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<char>(c - 'A' + 10);
    return std::nullopt;
}

// True when some server could read a segment of the path as "." or "..": libcurl has resolved
// the written ones, but not those spelt with escapes, nor those that an escaped slash or a
// backslash (which some servers take for a slash) would make. A server resolving them would
// answer for a path the allow-list never judged.
bool has_dot_segment(std::string_view path) {
    std::size_t dots = 0;
    bool other = false;
    // One step past the end reads as a slash, which closes the last segment.
    for (std::size_t i = 0; i <= path.size();) {
        char c = i < path.size() ? path[i] : '/';
        std::size_t length = 1;
        if (c == '%' && i + 2 < path.size()) {
            auto high = hex_digit_value(path[i + 1]);
            auto low = hex_digit_value(path[i + 2]);
            if (high && low) {
                c = static_cast<char>(*high * 16 + *low);
                length = 3;
            }
        }
        if (c == '/' || c == '\\') {
            if (!other && (dots == 1 || dots == 2))
                return true;
            dots = 0;
            other = false;
        } else if (c == '.') {
            ++dots;
        } else {
            other = true;
        }
        i += length;
    }
    return false;
}

// The prefix covers whole segments only, so a prefix ".../releases" admits ".../releases" and
// ".../releases/latest" (a query is not part of the path) but not ".../releases-other".
bool within_prefix(std::string_view path, std::string_view prefix) {
    return path.starts_with(prefix) &&
           (path.size() == prefix.size() || prefix.ends_with('/') || path[prefix.size()] == '/');
}

} // namespace

bool AllowList::allows(std::string_view url) const {
    auto parsed = ParsedUrl::parse(url);
    if (!parsed)
        return false;
    const auto& parts = parsed.value().parts();
    if (!parts.user_info_empty || has_dot_segment(parts.path))
        return false;
    return std::any_of(m_patterns.begin(), m_patterns.end(), [&](const UrlPattern& pattern) {
        return parts.scheme == pattern.scheme && parts.port == pattern.port &&
               std::find(pattern.hosts.begin(), pattern.hosts.end(), parts.host) !=
                   pattern.hosts.end() &&
               within_prefix(parts.path, pattern.path_prefix);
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
