#include "app.hpp"

#include "request_input.hpp"
#include "routes.hpp"

#include <regex>

namespace devapi {

namespace {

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

// Keys and values are echoed in answers, and JSON text cannot carry broken UTF-8.
bool has_valid_params(const httplib::Request& req) {
    for (const auto& [key, value] : req.params) {
        if (!is_valid_utf8(key) || !is_valid_utf8(value)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_allowed_origin(const std::string& origin) {
    static const std::regex loopback{R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?$)"};
    return origin == "cinavo://localhost" || std::regex_match(origin, loopback);
}

void create_app(HttpServer& server, Context& context) {
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        add_cors_headers(req, res);
        if (context.faults.apply(req, res)) {
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!has_valid_params(req)) {
            send_error(res, ApiError{422, texts::invalid_input, "invalid_parameter"});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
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
    add_live_routes(server, context);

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
            // When the library refuses a malformed Range itself, no hook has run to drop the
            // ranges it read, and it would cut this envelope to them. The request is the
            // library's own mutable object, handed to hooks as const.
            const_cast<httplib::Request&>(req).ranges.clear();
            send_error(res, ApiError{res.status, message});
            return httplib::Server::HandlerResponse::Handled;
        }});

    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            send_error(res, ApiError{500, texts::server_error, "server_error"});
        });
}

} // namespace devapi
