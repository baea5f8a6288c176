#include "payment/payment_addresses.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <algorithm>
#include <cctype>

namespace cinavo::payment {
namespace {

using platform::UriHandle;

// Parts stay percent-encoded as written, so an encoded character never compares equal to the
// one it stands for.
UriHandle parse_uri(std::string_view url) {
    std::string text(url);
    if (text.find('\0') != std::string::npos)
        return nullptr;
    return UriHandle(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string lower(const char* text) {
    std::string out = text ? text : "";
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string text_of(const char* text) {
    return text ? text : "";
}

} // namespace

Result<void> check_gateway_address(std::string_view url) {
    UriHandle uri = parse_uri(url);
    if (!uri || lower(g_uri_get_scheme(uri.get())) != "https" ||
        text_of(g_uri_get_host(uri.get())).empty())
        return Error{ErrorCategory::InvalidArgument, std::string(kNotAGatewayAddress)};
    return {};
}

bool ReturnAddress::read(std::string_view url, Parts& parts) {
    UriHandle uri = parse_uri(url);
    if (!uri)
        return false;
    parts.scheme = lower(g_uri_get_scheme(uri.get()));
    parts.user_info = text_of(g_uri_get_userinfo(uri.get()));
    parts.host = lower(g_uri_get_host(uri.get()));
    parts.port = g_uri_get_port(uri.get());
    parts.path = text_of(g_uri_get_path(uri.get()));
    return true;
}

Result<ReturnAddress> ReturnAddress::parse(std::string_view url) {
    Parts parts;
    if (!read(url, parts) || parts.host.empty())
        return Error{ErrorCategory::InvalidArgument, std::string(kNotAReturnAddress)};
    return ReturnAddress(std::move(parts));
}

bool ReturnAddress::reached_by(std::string_view url) const {
    Parts parts;
    if (!read(url, parts))
        return false;
    return parts.scheme == m_parts.scheme && parts.user_info == m_parts.user_info &&
           parts.host == m_parts.host && parts.port == m_parts.port && parts.path == m_parts.path;
}

Navigation judge_navigation(const ReturnAddress& return_address, std::string_view url) {
    if (return_address.reached_by(url))
        return Navigation::Complete;
    // Subframes of gateway pages start out blank; every other non-web scheme (the app's own,
    // file:, data:, blob:) stays out of the window.
    if (url == "about:blank" || url == "about:srcdoc")
        return Navigation::Follow;
    UriHandle uri = parse_uri(url);
    if (!uri)
        return Navigation::Refuse;
    std::string scheme = lower(g_uri_get_scheme(uri.get()));
    return scheme == "https" || scheme == "http" ? Navigation::Follow : Navigation::Refuse;
}

} // namespace cinavo::payment
