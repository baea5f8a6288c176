/*
 * Gives the handlers their common tools: the JSON envelope for success and failure, readers for
 * bodies, headers and query parameters, the playback rule and conversions between Unix seconds and
 * ISO text. Readers report bad input by throwing ApiError, which guarded catches and send_error
 * turns into an answer. Times travel as UTC text of one fixed shape, and may_play depends on that
 * when it compares them inside SQL.
 */
#include "api.hpp"

#include "request_input.hpp"

#include <charconv>
#include <chrono>
#include <ctime>
#include <set>

namespace devapi {

json envelope(json data, json meta) {
    return json{{"success", true},
                {"data", std::move(data)},
                {"meta", std::move(meta)},
                {"errors", nullptr}};
}

// dump() throws on text that is not valid UTF-8. Under guarded, such a failure becomes a 500 that
// overwrites the status set here.
void send_json(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json; charset=utf-8");
}

void send_error(httplib::Response& res, const ApiError& error) {
    // Here errors is an object even when the ApiError carries none, while a success answer has
    // null in its place. The error_code member appears just when there is a code.
    json body{{"success", false},
              {"data", nullptr},
              {"meta", nullptr},
              {"errors", error.errors.is_null() ? json::object() : error.errors},
              {"message", error.what()}};
    if (!error.code.empty()) {
        body["error_code"] = error.code;
    }
    send_json(res, error.status, body);
}

json user_json(const User& user) {
    return json{{"id", std::to_string(user.id)},
                {"name", user.name},
                {"email", user.email},
                {"role", user.role},
                {"email_verified_at",
                 user.email_verified_at ? json(*user.email_verified_at) : json(nullptr)},
                {"created_at", user.created_at}};
}

// ApiError must be caught first: it derives from std::exception, and the general branch would turn
// every one into a 500. That branch drops the exception's own text and sends a fixed message.
httplib::Server::Handler guarded(JsonHandler handler) {
    return [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(req, res);
        } catch (const ApiError& error) {
            send_error(res, error);
        } catch (const std::exception&) {
            send_error(res, ApiError{500, texts::server_error, "server_error"});
        }
    };
}

json parse_json_body(const httplib::Request& req) {
    json body = parse_json_text(req.body);
    // Valid JSON such as a list or a bare number is refused too, so callers can look members up by
    // name.
    if (!body.is_object()) {
        throw ApiError{400, texts::bad_json, "invalid_json"};
    }
    return body;
}

std::optional<std::string> bearer_token(const httplib::Request& req) {
    auto header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The prefix is matched with its case and single space. A header of just "Bearer " has size 7,
    // not above the prefix size, and counts as no token.
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    return header.substr(prefix.size());
}

// The free_access setting or either of two roles is enough without a subscription; otherwise one
// running period is needed.
bool may_play(Store& store, const User& user) {
    if (store.setting("free_access") == "1" || user.role == "admin" || user.role == "vip") {
        return true;
    }
    auto statement =
        store.prepare("SELECT 1 FROM subscriptions WHERE user_id = ? AND starts_at <= ? "
                      "AND ends_at > ? LIMIT 1");
    // One instant serves both bounds. A period includes its start and excludes its end, and
    // comparing text works because ISO times of equal width sort in time order.
    auto now = now_iso();
    statement.bind(1, user.id).bind(2, now).bind(3, now);
    return statement.step();
}

void reject_unknown_params(const httplib::Request& req,
                           std::initializer_list<const char*> allowed) {
    std::set<std::string> known(allowed.begin(), allowed.end());
    // Unknown keys are gathered before throwing, so one answer names them all.
    json unknown = json::array();
    for (const auto& [key, value] : req.params) {
        if (!known.contains(key)) {
            unknown.push_back(key);
        }
    }
    if (!unknown.empty()) {
        throw ApiError{422, texts::invalid_input, "unknown_parameter",
                       json{{"unknown_parameters", unknown}}};
    }
}

std::int64_t integer_param(const httplib::Request& req, const char* key, std::int64_t fallback,
                           std::int64_t min, std::int64_t max) {
    if (!req.has_param(key)) {
        return fallback;
    }
    auto text = req.get_param_value(key);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "5x", and ec reports empty or overflowing input.
    // The fallback returned above is not held to the range.
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        throw ApiError{422, texts::invalid_input, "invalid_parameter",
                       json{{key,
                             {"must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max)}}}};
    }
    return value;
}

json pagination_meta(std::int64_t page, std::int64_t per_page, std::int64_t total) {
    // Rounds up, so per_page must not be 0: 41 titles at 20 a page give 60 / 20 = 3. An empty list
    // gives 19 / 20 = 0, which is raised to page 1.
    std::int64_t last_page = std::max<std::int64_t>(1, (total + per_page - 1) / per_page);
    return json{{"pagination",
                 {{"current_page", page},
                  {"per_page", per_page},
                  {"last_page", last_page},
                  {"total", total},
                  {"has_more", page < last_page}}}};
}

namespace {

std::string format_iso(std::time_t seconds) {
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[32];
    // A four-digit year gives 20 characters plus the terminator, well inside the buffer.
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

} // namespace

std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string iso_from_unix(std::int64_t seconds) {
    return format_iso(static_cast<std::time_t>(seconds));
}

std::string now_iso() {
    return iso_from_unix(unix_now());
}

// Expects text in the shape format_iso writes. timegm reads the fields as UTC, where mktime would
// shift them by the local time zone.
std::int64_t unix_from_iso(const std::string& iso) {
    std::tm parts{};
    strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &parts);
    return static_cast<std::int64_t>(timegm(&parts));
}

// UTC has no daylight saving shifts, so the time of day is kept: 30 days add 2592000 seconds.
std::string iso_after_days(const std::string& iso, std::int64_t days) {
    return iso_from_unix(unix_from_iso(iso) + days * 86400);
}

} // namespace devapi
