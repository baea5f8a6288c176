#include "assets/scheme_gtk.hpp"

#include "assets/scheme_router.hpp"
#include "egress/body_stream_gtk.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <charconv>
#include <string>

namespace cinavo::assets {
namespace {

// The body id of an egress body path, or 0.
std::uint64_t body_id_of(std::string_view path) {
    if (!path.starts_with(egress::kBodyPathPrefix))
        return 0;
    path.remove_prefix(egress::kBodyPathPrefix.size());
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(path.data(), path.data() + path.size(), id);
    return error == std::errc{} && end == path.data() + path.size() ? id : 0;
}

void stream_body(WebKitURISchemeRequest* request, egress::Egress& egress, std::uint64_t id) {
    platform::ObjectHandle<GInputStream> stream(egress::body_stream_new(egress, id));
    platform::ObjectHandle<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), -1));
    webkit_uri_scheme_response_set_content_type(response.get(), "application/octet-stream");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/octet-stream");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    if (auto id = body_id_of(webkit_uri_scheme_request_get_path(request)))
        return stream_body(request, *static_cast<egress::Egress*>(data), id);
    SchemeResponse answer = serve(embedded_files(), webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::string(std::move(answer.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body);
    platform::ObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    g_bytes_unref(bytes);

    platform::ObjectHandle<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    std::string content_type(answer.content_type);
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // fetch() only sees the content type when it is also among the response headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void register_scheme(WebKitWebContext* context, egress::Egress& egress) {
    std::string scheme(kScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &egress, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace cinavo::assets
