#pragma once

#include "egress/curl_handles.hpp"
#include "result.hpp"

#include <string>
#include <string_view>

namespace cinavo::egress {

// A URL read by libcurl's own parser, kept so the request is sent to exactly what was checked.
class ParsedUrl {
public:
    struct Parts {
        std::string scheme; // lower case
        std::string host;   // lower case; IPv6 in brackets
        int port = 0;       // the scheme's default when none is written
        std::string path;   // dot segments already resolved
        bool user_info_empty = true;
    };

    static Result<ParsedUrl> parse(std::string_view url);

    const Parts& parts() const { return m_parts; }
    CURLU* handle() const { return m_handle.get(); }

private:
    ParsedUrl(CurlUrlHandle handle, Parts parts)
        : m_handle(std::move(handle)), m_parts(std::move(parts)) {}

    CurlUrlHandle m_handle;
    Parts m_parts;
};

} // namespace cinavo::egress
