#include "payments.hpp"
#include "ranged_content.hpp"
#include "request_input.hpp"
#include "routes.hpp"

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

namespace devapi {

namespace {

constexpr std::size_t max_generated_bytes = 512ull * 1024 * 1024;
constexpr std::int64_t max_playlist_window = 200'000;

json bool_member(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) {
        throw ApiError{422, texts::invalid_input, "validation_failed",
                       json{{key, {"must be a boolean"}}}};
    }
    return *it;
}

Fault parse_fault(const json& body) {
    Fault fault;
    auto invalid = [](const char* key, const char* why) {
        return ApiError{422, texts::invalid_input, "validation_failed", json{{key, {why}}}};
    };
    if (body.contains("delay_ms")) {
        const auto& delay = body["delay_ms"];
        if (!delay.is_number_integer() || delay.get<std::int64_t>() < 0 ||
            delay.get<std::int64_t>() > 120000) {
            throw invalid("delay_ms", "a whole number of milliseconds up to 120000");
        }
        fault.delay_ms = delay.get<int>();
    }
    if (body.contains("status")) {
        const auto& status = body["status"];
        if (!status.is_number_integer() || status.get<int>() < 100 || status.get<int>() > 599) {
            throw invalid("status", "an HTTP status");
        }
        fault.status = status.get<int>();
    }
    if (body.contains("html")) {
        if (!body["html"].is_string()) {
            throw invalid("html", "a string");
        }
        fault.html = body["html"].get<std::string>();
    }
    if (body.contains("playlist")) {
        if (!body["playlist"].is_string()) {
            throw invalid("playlist", "a string");
        }
        fault.playlist = body["playlist"].get<std::string>();
    }
    if (body.contains("playlist_window")) {
        const auto& window = body["playlist_window"];
        if (!window.is_number_integer() || window.get<std::int64_t>() < 1 ||
            window.get<std::int64_t>() > max_playlist_window) {
            throw invalid("playlist_window", "a whole number of segments from 1 to 200000");
        }
        fault.playlist_window = window.get<std::int64_t>();
    }
    if (body.contains("json")) {
        fault.json_body = body["json"].dump();
    }
    if (body.contains("drop_after_bytes")) {
        const auto& bytes = body["drop_after_bytes"];
        if (!bytes.is_number_unsigned()) {
            throw invalid("drop_after_bytes", "a whole number of bytes");
        }
        fault.drop_after_bytes = bytes.get<std::size_t>();
    }
    if (body.contains("bytes_per_second")) {
        const auto& rate = body["bytes_per_second"];
        if (!rate.is_number_unsigned() || rate.get<std::size_t>() == 0) {
            throw invalid("bytes_per_second", "a whole number of bytes above 0");
        }
        fault.bytes_per_second = rate.get<std::size_t>();
    }
    return fault;
}

char generated_byte(std::size_t offset) {
    return static_cast<char>((offset * 31 + 7) & 0xFF);
}

bool is_loopback_http(const std::string& url) {
    static const std::regex loopback{R"(^http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?(/.*)?$)"};
    return std::regex_match(url, loopback);
}

} // namespace

void add_dev_routes(httplib::Server& server, Context& context) {
    server.Get("/__dev/ping", [](const httplib::Request&, httplib::Response& res) {
        send_json(res, 200, envelope("pong"));
    });

    server.Post("/__dev/free-access",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    bool enabled = bool_member(parse_json_body(req), "enabled").get<bool>();
                    call.store().set_setting("free_access", enabled ? "1" : "0");
                    send_json(res, 200, envelope({{"is_free_access_enabled", enabled}}));
                }));

    server.Post(R"(/__dev/payments/([0-9]+)/settle)",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto body = parse_json_body(req);
                    auto status = body.value("status", json());
                    if (status != "paid" && status != "failed") {
                        throw ApiError{422, texts::invalid_input, "validation_failed",
                                       json{{"status", {"paid or failed"}}}};
                    }
                    auto id = parse_path_id(req.matches[1].str());
                    if (!id) {
                        throw ApiError{404, "پرداخت پیدا نشد.", "not_found"};
                    }
                    auto& store = call.store();
                    settle_payment(store, *id, status.get<std::string>());
                    send_json(res, 200, envelope(payment_json(store, *id)));
                }));

    server.Post(R"(/__dev/comments/([0-9]+)/approve)",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto statement = call.store().prepare(
                        "UPDATE comments SET status = 'approved', moderated_at = ? WHERE id = ? "
                        "RETURNING id");
                    statement.bind(1, now_iso()).bind(2, std::string(req.matches[1]));
                    if (!statement.step()) {
                        throw ApiError{404, texts::not_found, "not_found"};
                    }
                    send_json(res, 200, envelope({{"id", std::string(req.matches[1])}}));
                }));

    server.Post("/__dev/faults", guarded([&](const httplib::Request& req, httplib::Response& res) {
                    auto body = parse_json_body(req);
                    auto path = body.value("path", json());
                    if (!path.is_string() || path.get<std::string>().empty() ||
                        path.get<std::string>()[0] != '/' ||
                        path.get<std::string>().starts_with("/__dev/")) {
                        throw ApiError{422, texts::invalid_input, "validation_failed",
                                       json{{"path", {"a path outside /__dev/"}}}};
                    }
                    auto prefix = body.value("prefix", json(false));
                    if (!prefix.is_boolean()) {
                        throw ApiError{422, texts::invalid_input, "validation_failed",
                                       json{{"prefix", {"must be a boolean"}}}};
                    }
                    context.faults.set(path.get<std::string>(),
                                       prefix.get<bool>() ? PathMatch::prefix : PathMatch::exact,
                                       parse_fault(body));
                    send_json(res, 200, envelope({{"path", path}}));
                }));

    server.Delete("/__dev/faults", [&](const httplib::Request&, httplib::Response& res) {
        context.faults.clear();
        send_json(res, 200, envelope(nullptr));
    });

    // `rate` (bytes per second) slows the answer down so a client can act in the middle of it;
    // `etag` names the body's version, and an If-Range naming another version gets it whole.
    server.Get(
        "/__dev/bytes", guarded([&](const httplib::Request& req, httplib::Response& res) {
            auto size =
                static_cast<std::size_t>(integer_param(req, "size", 1024, 0, max_generated_bytes));
            auto rate =
                static_cast<std::size_t>(integer_param(req, "rate", 0, 0, max_generated_bytes));
            const std::size_t block = rate == 0 ? 256 * 1024 : std::max<std::size_t>(rate / 10, 1);
            httplib::Request ranged = req;
            if (req.has_param("etag")) {
                std::string etag = "\"" + req.get_param_value("etag") + "\"";
                res.set_header("ETag", etag);
                if (req.has_header("If-Range") && req.get_header_value("If-Range") != etag) {
                    ranged.headers.erase("Range");
                }
            }
            send_ranged(
                ranged, res, size, "application/octet-stream",
                [block, rate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::string chunk(std::min(length, block), '\0');
                    for (std::size_t i = 0; i < chunk.size(); ++i) {
                        chunk[i] = generated_byte(offset + i);
                    }
                    if (rate != 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                    return sink.write(chunk.data(), chunk.size());
                });
        }));

    server.Get("/__dev/no-content",
               [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    server.Get("/__dev/redirect", guarded([](const httplib::Request& req, httplib::Response& res) {
                   auto target = req.get_param_value("to");
                   if (!is_loopback_http(target)) {
                       throw ApiError{422, texts::invalid_input, "validation_failed",
                                      json{{"to", {"a loopback http address"}}}};
                   }
                   res.set_redirect(target, 302);
               }));
}

} // namespace devapi
