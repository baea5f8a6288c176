/*
 * Answers the web view's requests for the app's own URI scheme. register_scheme installs
 * on_request on a web context, and on_request sends each request down one of two paths: a path
 * under the downloads prefix goes to serve_download, and the rest is looked up in the embedded
 * table, with HTML pages getting the loopback ports put in first. Both paths end alike: a body
 * stream is wrapped in a response, given a status, a type and headers, and used to finish the
 * request. Nothing is kept here between requests.
 */
#include "assets/scheme_gtk.hpp"

#include "app/build_config.hpp"
#include "assets/scheme_router.hpp"
#include "egress/loopback_port.hpp"
#include "files/download_answer.hpp"
#include "files/file_stream_gtk.hpp"
#include "platform/linux/webkit_handles.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace cinavo::assets {
namespace {

// The bytes' destroy notify takes back the body it was handed.
void release_body(gpointer body) {
    // Gets the string object itself, not its characters, and runs once the last reference to the
    // bytes is dropped, which may be long after on_request has returned.
    std::unique_ptr<std::string> owned(static_cast<std::string*>(body));
}

// Sets the headers fetch() reads; the response takes the header set over.
void set_headers(WebKitURISchemeResponse* response,
                 std::initializer_list<std::pair<const char*, const char*>> values) {
    platform::SoupHeadersHandle headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    for (const auto& [name, value] : values)
        soup_message_headers_append(headers.get(), name, value);
    webkit_uri_scheme_response_set_http_headers(response, headers.release());
}

// A finished download, answered with byte ranges so the media element can seek in it.
void serve_download(WebKitURISchemeRequest* request, std::string_view path) {
    SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
    const char* range = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
    // A request without headers or without a Range header passes nullopt, so "no range asked"
    // stays distinct from an empty range text.
    files::DownloadAnswer answer =
        files::answer_download(files::downloads_folder_path(), path,
                               range ? std::optional<std::string_view>(range) : std::nullopt);
    // A reference into answer; moving answer.file out below leaves the plan intact.
    const files::RangePlan& plan = answer.plan;
    // Without a file the body is an empty stream, while the status and headers still come from the
    // plan.
    platform::ObjectHandle<GInputStream> stream =
        answer.file ? files::file_range_stream_new(std::move(answer.file), plan.first, plan.length)
                    : platform::ObjectHandle<GInputStream>(g_memory_input_stream_new());
    platform::ObjectHandle<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(plan.length)));
    std::string content_type(answer.content_type.empty() ? "text/plain" : answer.content_type);
    // The length of the part sent, not of the file: a plan with first 100 and length 50 announces
    // 50 however large the file is.
    std::string length = std::to_string(plan.length);
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(plan.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    platform::SoupHeadersHandle headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    soup_message_headers_append(headers.get(), "Content-Type", content_type.c_str());
    soup_message_headers_append(headers.get(), "Content-Length", length.c_str());
    soup_message_headers_append(headers.get(), "Accept-Ranges", "bytes");
    soup_message_headers_append(headers.get(), "Cache-Control", "no-store");
    if (!plan.content_range.empty())
        soup_message_headers_append(headers.get(), "Content-Range", plan.content_range.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path.starts_with(files::kDownloadsPathPrefix))
        return serve_download(request, path);
    SchemeResponse answer = serve(embedded_files(), webkit_uri_scheme_request_get_uri(request));
    // A prefix test, so a type with a parameter such as "text/html; charset=utf-8" matches too.
    // The ports go in before the size is taken, since they can change the body's length.
    if (answer.content_type.starts_with("text/html"))
        answer.body = with_loopback_ports(std::move(answer.body), build_config::kLoopbackApiPort,
                                          egress::loopback_api_port(), egress::page_service_port());
    // The bytes below refer to this string without copying it, so it has to live on the heap
    // beyond this call. It must reach its final place before data() is read, because moving a
    // short string changes the address of its characters.
    auto body = std::make_unique<std::string>(std::move(answer.body));
    // Pointer and size are read ahead of the call below: arguments are evaluated in no fixed
    // order, so body.release() could otherwise empty the pointer first.
    const char* bytes_start = body->data();
    const std::size_t size = body->size();
    platform::BytesHandle bytes(
        g_bytes_new_with_free_func(bytes_start, size, release_body, body.release()));
    platform::ObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto length = static_cast<gint64>(size);

    platform::ObjectHandle<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    std::string content_type(answer.content_type);
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // fetch() only sees the content type when it is also among the response headers.
    set_headers(response.get(), {{"Content-Type", content_type.c_str()}});
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

// Applies to this context only; views on another context do not know the scheme.
void register_scheme(WebKitWebContext* context) {
    std::string scheme(kScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

} // namespace cinavo::assets
