#pragma once

#include "faults.hpp"
#include "store.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace devapi {

using nlohmann::json;

// A failure a handler answers with; the route wrapper turns it into the service envelope.
class ApiError : public std::runtime_error {
public:
    ApiError(int status, std::string message, std::string code = {}, json errors = nullptr)
        : std::runtime_error(message), status(status), code(std::move(code)),
          errors(std::move(errors)) {}

    int status;
    std::string code;
    json errors;
};

namespace texts {
inline constexpr const char* unauthenticated = "برای ادامه وارد حساب کاربری شوید.";
inline constexpr const char* forbidden_playback = "برای پخش به اشتراک فعال نیاز دارید.";
inline constexpr const char* not_found = "مورد درخواستی پیدا نشد.";
inline constexpr const char* route_not_found = "مسیر درخواستی پیدا نشد.";
inline constexpr const char* bad_json = "بدنه درخواست معتبر نیست.";
inline constexpr const char* invalid_input =
    "اطلاعات ارسال‌شده معتبر نیست.";
inline constexpr const char* server_error = "خطای داخلی سرور رخ داد.";
} // namespace texts

json envelope(json data, json meta = nullptr);
void send_json(httplib::Response& res, int status, const json& body);
void send_error(httplib::Response& res, const ApiError& error);

struct User {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::string role;
    std::optional<std::string> email_verified_at;
    std::string created_at;
};

json user_json(const User& user);

// What every route needs: the store, the faults, the origins and the folders.
struct Context {
    Store& store;
    Faults& faults;
    std::string origin;         // http://127.0.0.1:PORT
    std::string gateway_origin; // https://127.0.0.1:PORT of the payment page
    std::filesystem::path media_root;
    std::filesystem::path live_root;
};

using JsonHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

// Runs a handler and answers any ApiError (or unexpected exception) with the envelope.
httplib::Server::Handler guarded(JsonHandler handler);

json parse_json_body(const httplib::Request& req);
std::optional<std::string> bearer_token(const httplib::Request& req);
bool may_play(Store& store, const User& user);

// Rejects any query parameter outside `allowed` (keys as sent, including a trailing "[]").
void reject_unknown_params(const httplib::Request& req, std::initializer_list<const char*> allowed);
// A whole number within [min, max] or an ApiError 422 naming the parameter.
std::int64_t integer_param(const httplib::Request& req, const char* key, std::int64_t fallback,
                           std::int64_t min, std::int64_t max);

json pagination_meta(std::int64_t page, std::int64_t per_page, std::int64_t total);

std::string now_iso();
std::string iso_from_unix(std::int64_t seconds);
std::int64_t unix_from_iso(const std::string& iso);
std::string iso_after_days(const std::string& iso, std::int64_t days);
std::int64_t unix_now();

} // namespace devapi
