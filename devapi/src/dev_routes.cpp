/*
 * Adds endpoints under /__dev/ that let a client steer the server during development: switch free
 * access, settle payments, approve comments, make other paths misbehave and fetch generated bytes.
 * Handlers that need the store are wrapped in route and reach it through a Call; the fault
 * handlers use context directly, captured by reference, so context must outlive the server. A
 * fault request is checked in full by parse_fault and, for its body, parse_fault_body before it is
 * put into context.faults, where it stays at least until replaced, used up or cleared.
 */
#include "crypto.hpp"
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
// Limits the body after repetition, not the request that describes it. The error text in
// parse_fault_body repeats the figure.
constexpr std::size_t max_fault_body_bytes = 64ull * 1024 * 1024;
// The error text in parse_fault repeats this number, so change both.
constexpr std::int64_t max_playlist_window = 200'000;

// A missing key and a value of another type give the same 422. The return value is still json, so
// the caller converts it.
json bool_member(const json& body, const char* key) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) {
        throw ApiError{422, texts::invalid_input, "validation_failed",
                       json{{key, {"must be a boolean"}}}};
    }
    return *it;
}

ApiError invalid_fault(const char* key, const char* why) {
    return ApiError{422, texts::invalid_input, "validation_failed", json{{key, {why}}}};
}

// A fault's body is a list of parts, each text or base64 bytes, repeated `times` times. In a
// repeated text "{n}" stands for the repetition's number from 0, so that one short part makes a
// long list of distinct lines (a playlist of many segments) within the request's size limit.
std::string parse_fault_body(const json& parts) {
    const char* why = "a list of {text or base64, times} parts";
    if (!parts.is_array()) {
        throw invalid_fault("body", why);
    }
    std::string bytes;
    for (const auto& part : parts) {
        // The two tests are equal when both keys are present or both are absent, so this demands
        // exactly one of them.
        if (!part.is_object() || part.contains("text") == part.contains("base64")) {
            throw invalid_fault("body", why);
        }
        std::size_t times = 1;
        if (part.contains("times")) {
            // A parsed JSON number counts as unsigned only when it is a whole number without a
            // minus sign, so -1 and 2.0 are both refused.
            if (!part["times"].is_number_unsigned() || part["times"].get<std::size_t>() == 0) {
                throw invalid_fault("body", "times: a whole number above 0");
            }
            times = part["times"].get<std::size_t>();
        }
        const auto& content = part.contains("text") ? part["text"] : part["base64"];
        if (!content.is_string()) {
            throw invalid_fault("body", why);
        }
        std::string text = content.get<std::string>();
        if (part.contains("base64")) {
            auto decoded = from_base64(text);
            if (!decoded) {
                throw invalid_fault("body", "base64: standard base64 text");
            }
            text = std::move(*decoded);
        }
        // Empty content never makes `bytes` grow, so the size limit would not end the loop below,
        // and a huge `times` would keep it spinning.
        if (text.empty()) {
            continue;
        }
        // Only text parts are numbered. Decoded base64 is copied as it is, even if its bytes
        // happen to contain "{n}".
        bool numbered = part.contains("text") && text.find("{n}") != std::string::npos;
        for (std::size_t i = 0; i < times; ++i) {
            if (!numbered) {
                bytes += text;
            } else {
                // Copies the text up to each marker, then the number, and goes on after the
                // marker's three characters. For "a{n}b" in repetition 2 it appends "a", then "2",
                // continues from position 4, appends "b" and stops, giving "a2b".
                for (std::size_t from = 0;;) {
                    auto at = text.find("{n}", from);
                    bytes.append(text, from, at == std::string::npos ? at : at - from);
                    if (at == std::string::npos) {
                        break;
                    }
                    bytes += std::to_string(i);
                    from = at + 3;
                }
            }
            // Checked after each repetition, so `bytes` passes the limit by no more than one
            // repetition before the request is refused.
            if (bytes.size() > max_fault_body_bytes) {
                throw invalid_fault("body", "at most 64 MiB in all");
            }
        }
    }
    return bytes;
}

// Every key is optional, and an absent one leaves the default of Fault in place. Unknown keys are
// not refused, because the same object also carries the path and prefix that the handler reads.
// The first invalid value throws, so a partly filled Fault is never returned.
Fault parse_fault(const json& body) {
    Fault fault;
    auto invalid = [](const char* key, const char* why) {
        return ApiError{422, texts::invalid_input, "validation_failed", json{{key, {why}}}};
    };
    if (body.contains("delay_ms")) {
        // The range is tested on the 64-bit value before it is narrowed to int; the other order
        // could wrap a large number into the permitted range.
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
    if (body.contains("playlist_window")) {
        const auto& window = body["playlist_window"];
        if (!window.is_number_integer() || window.get<std::int64_t>() < 1 ||
            window.get<std::int64_t>() > max_playlist_window) {
            throw invalid("playlist_window", "a whole number of segments from 1 to 200000");
        }
        fault.playlist_window = window.get<std::int64_t>();
    }
    // Any JSON value will do, null included: it is kept as its serialised text, so null becomes
    // the four letters "null".
    if (body.contains("json")) {
        fault.json_body = body["json"].dump();
    }
    if (body.contains("drop_after_bytes")) {
        const auto& bytes = body["drop_after_bytes"];
        // Zero is accepted here and for truncate_at_bytes, whereas a rate of zero bytes per second
        // is refused.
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
    if (body.contains("body")) {
        // Held through a shared pointer to const, so copies of the Fault share one body, which may
        // be as large as 64 MiB, instead of duplicating it.
        fault.body = std::make_shared<const std::string>(parse_fault_body(body["body"]));
    }
    if (body.contains("content_type")) {
        const auto& type = body["content_type"];
        // A line break cannot stand inside a header value, so a type containing one is refused
        // along with the empty string.
        if (!type.is_string() || type.get<std::string>().empty() ||
            type.get<std::string>().find_first_of("\r\n") != std::string::npos) {
            throw invalid("content_type", "a media type");
        }
        fault.content_type = type.get<std::string>();
    }
    if (body.contains("truncate_at_bytes")) {
        const auto& bytes = body["truncate_at_bytes"];
        if (!bytes.is_number_unsigned()) {
            throw invalid("truncate_at_bytes", "a whole number of bytes");
        }
        fault.truncate_at_bytes = bytes.get<std::size_t>();
    }
    if (body.contains("count")) {
        const auto& count = body["count"];
        if (!count.is_number_integer() || count.get<std::int64_t>() < 1 ||
            count.get<std::int64_t>() > 1000) {
            throw invalid("count", "a whole number of requests from 1 to 1000");
        }
        fault.count = count.get<int>();
    }
    return fault;
}

// The value depends on the offset alone, so any range can be produced without the bytes before it,
// and a client can check what it received. Offset 0 gives 7, offset 8 gives 255, and offset 9
// gives 286, which the mask cuts to 30. The pattern repeats every 256 bytes.
char generated_byte(std::size_t offset) {
    return static_cast<char>((offset * 31 + 7) & 0xFF);
}

// The whole text must match, so after the host only a port, a slash or the end may follow; a
// longer host name that merely starts with localhost fails. A query is accepted only after a
// slash. The expression is static because building a regex is costly.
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
                    // A missing status is null, which equals neither word and so is refused too.
                    // This runs before the id is looked at, so a bad status on an unknown payment
                    // answers 422, not 404.
                    if (status != "paid" && status != "failed") {
                        throw ApiError{422, texts::invalid_input, "validation_failed",
                                       json{{"status", {"paid or failed"}}}};
                    }
                    // The route pattern admits digits of any length, so the id can still fail to
                    // parse.
                    auto id = parse_path_id(req.matches[1].str());
                    if (!id) {
                        throw ApiError{404, "پرداخت پیدا نشد.", "not_found"};
                    }
                    auto& store = call.store();
                    settle_payment(store, *id, status.get<std::string>());
                    // Built after settling, so the answer is read from the store in its new state.
                    send_json(res, 200, envelope(payment_json(store, *id)));
                }));

    server.Post(R"(/__dev/comments/([0-9]+)/approve)",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    // RETURNING makes the update yield a row only when the id exists, so one
                    // statement both changes the comment and detects a missing one. The current
                    // status is not tested: approving again succeeds and sets moderated_at to the
                    // new time.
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
                    // Paths beginning with /__dev/ are refused, as the endpoints that set and
                    // clear faults live there.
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
                    // parse_fault runs before set is entered, so a rejected body leaves the
                    // registered faults as they were.
                    context.faults.set(path.get<std::string>(),
                                       prefix.get<bool>() ? PathMatch::prefix : PathMatch::exact,
                                       parse_fault(body));
                    send_json(res, 200, envelope({{"path", path}}));
                }));

    server.Delete("/__dev/faults", [&](const httplib::Request&, httplib::Response& res) {
        // Clears the faults of all paths at once; the request cannot single one out.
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
            // At a given rate, one block goes out per 100 ms, so it holds a tenth of a second's
            // bytes: 1000 gives blocks of 100. Below 10 the division gives 0 and is raised to 1,
            // so such rates all come out near 10 bytes per second. Without a rate, blocks are 256
            // KiB with no pause.
            const std::size_t block = rate == 0 ? 256 * 1024 : std::max<std::size_t>(rate / 10, 1);
            // The incoming request is const, so the Range header is removed from a copy.
            httplib::Request ranged = req;
            if (req.has_param("etag")) {
                std::string etag = "\"" + req.get_param_value("etag") + "\"";
                res.set_header("ETag", etag);
                // The comparison is exact and includes the quotes, so a date or a weak tag in
                // If-Range also leads to the whole body. Without the etag parameter, If-Range is
                // not looked at here.
                if (req.has_header("If-Range") && req.get_header_value("If-Range") != etag) {
                    ranged.headers.erase("Range");
                }
            }
            send_ranged(
                ranged, res, size, "application/octet-stream",
                [block, rate](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // Writes at most one block per call, even when more is asked for; the rest
                    // needs further calls with a later offset.
                    std::string chunk(std::min(length, block), '\0');
                    for (std::size_t i = 0; i < chunk.size(); ++i) {
                        chunk[i] = generated_byte(offset + i);
                    }
                    if (rate != 0) {
                        // The pause comes before the write, so the first block is delayed as well,
                        // and it holds up the thread that is sending the answer.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    }
                    // A failed write returns false, which tells the sender to stop.
                    return sink.write(chunk.data(), chunk.size());
                });
        }));

    server.Get("/__dev/no-content",
               [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    server.Get("/__dev/redirect", guarded([](const httplib::Request& req, httplib::Response& res) {
                   // A missing parameter reads as an empty string, which the pattern refuses, so
                   // it also ends in a 422.
                   auto target = req.get_param_value("to");
                   if (!is_loopback_http(target)) {
                       throw ApiError{422, texts::invalid_input, "validation_failed",
                                      json{{"to", {"a loopback http address"}}}};
                   }
                   res.set_redirect(target, 302);
               }));
}

} // namespace devapi
