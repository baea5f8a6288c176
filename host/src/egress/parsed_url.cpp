/*
 * Splits a URL into normalised parts with libcurl's URL API and keeps the parsed handle beside
 * them. Each part is read from that one handle, and a missing scheme, host, port or path fails the
 * whole parse.
 */
#include "egress/parsed_url.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace cinavo::egress {
namespace {

// Leaves `out` untouched on failure. A part the URL lacks also counts as failure, which the user
// info test in `parse` relies on.
bool read_part(CURLU* url, CURLUPart part, unsigned flags, std::string& out) {
    char* raw = nullptr;
    CURLUcode code = curl_url_get(url, part, &raw, flags);
    CurlString owned(raw);
    if (code != CURLUE_OK)
        return false;
    out = owned.get();
    return true;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

Result<ParsedUrl> ParsedUrl::parse(std::string_view url) {
    CurlUrlHandle handle(curl_url());
    if (!handle)
        return Error{ErrorCategory::Internal, "out of memory"};
    std::string text(url);
    // `c_str()` would end at an embedded NUL, and libcurl would parse a shorter URL than the one
    // given.
    if (text.find('\0') != std::string::npos)
        return Error{ErrorCategory::InvalidArgument, "invalid URL"};
    // Only absolute http(s) URLs: no guessed schemes, no relative forms.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return Error{ErrorCategory::InvalidArgument, "invalid URL"};

    Parts parts;
    std::string port_text;
    std::string ignored;
    if (!read_part(handle.get(), CURLUPART_SCHEME, 0, parts.scheme) ||
        !read_part(handle.get(), CURLUPART_HOST, 0, parts.host) ||
        !read_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT, port_text) ||
        !read_part(handle.get(), CURLUPART_PATH, 0, parts.path))
        return Error{ErrorCategory::InvalidArgument, "invalid URL"};
    // Only the copies in `parts` are lowered, so `Example.COM` compares as `example.com`.
    parts.scheme = lower(parts.scheme);
    parts.host = lower(parts.host);
    if (parts.scheme != "http" && parts.scheme != "https")
        return Error{ErrorCategory::InvalidArgument, "only http and https URLs can be fetched"};
    auto [end, error] =
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), parts.port);
    if (error != std::errc{} || end != port_text.data() + port_text.size())
        return Error{ErrorCategory::InvalidArgument, "invalid URL"};
    parts.user_info_empty = !read_part(handle.get(), CURLUPART_USER, 0, ignored) &&
                            !read_part(handle.get(), CURLUPART_PASSWORD, 0, ignored);
    return ParsedUrl(std::move(handle), std::move(parts));
}

} // namespace cinavo::egress
