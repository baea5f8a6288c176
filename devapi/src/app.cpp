#include "app.hpp"

#include "routes.hpp"

#include <regex>

namespace devapi {

namespace {

constexpr std::size_t max_body_bytes = 1024 * 1024;

void add_cors_headers(const httplib::Request& req, httplib::Response& res) {
    auto origin = req.get_header_value("Origin");
    // The error handler runs after the pre-routing hook has already added them.
    if (!is_allowed_origin(origin) || res.has_header("Access-Control-Allow-Origin")) {
        return;
    }
    res.set_header("Access-Control-Allow-Origin", origin);
    res.set_header("Vary", "Origin");
    res.set_header("Access-Control-Expose-Headers",
                   "Content-Length, Content-Range, Accept-Ranges, ETag");
}

} // namespace

bool is_allowed_origin(const std::string& origin) {
    static const std::regex loopback{R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)"};
    return origin == "cinavo://localhost" || std::regex_match(origin, loopback);
}

void create_app(httplib::Server& server, Context& context) {
    server.set_payload_max_length(max_body_bytes);

    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        add_cors_headers(req, res);
        return context.faults.apply(req, res) ? httplib::Server::HandlerResponse::Handled
                                              : httplib::Server::HandlerResponse::Unhandled;
    });

    server.Options(".*", [](const httplib::Request& req, httplib::Response& res) {
        if (is_allowed_origin(req.get_header_value("Origin"))) {
            res.set_header("Access-Control-Allow-Methods",
                           "GET, POST, PUT, PATCH, DELETE, OPTIONS");
            res.set_header("Access-Control-Allow-Headers",
                           "Authorization, Content-Type, Accept, Accept-Language, Range");
            res.set_header("Access-Control-Max-Age", "600");
        }
        res.status = 204;
    });

    add_catalog_routes(server, context);
    add_comment_routes(server, context);
    add_account_routes(server, context);
    add_subscription_routes(server, context);
    add_media_routes(server, context);
    add_dev_routes(server, context);
    add_release_routes(server, context);

    // Every error answer without a body of its own (unrouted paths, injected statuses, a body
    // over the size limit) still carries the envelope.
    server.set_error_handler(httplib::Server::HandlerWithResponse{
        [](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty() || res.status < 400) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            add_cors_headers(req, res);
            const char* message = res.status == 404   ? texts::route_not_found
                                  : res.status >= 500 ? texts::server_error
                                                      : texts::invalid_input;
            send_error(res, ApiError{res.status, message});
            return httplib::Server::HandlerResponse::Handled;
        }});

    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            send_error(res, ApiError{500, texts::server_error, "server_error"});
        });
}

} // namespace devapi
