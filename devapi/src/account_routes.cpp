/*
 * Handles sign-in, sign-up, the current user's profile and sign-out over HTTP. The two handlers
 * that hand out tokens turn the JSON body into checked strings, query the users table, then load
 * the user row and pass it to issue_token. Failures leave a handler as a thrown ApiError, so no
 * handler here writes an error answer itself. Password hashing is kept out of the time a call
 * holds the store, which fixes the order of steps: sign-up hashes before call.store(), and sign-in
 * calls call.release() before it verifies.
 */
#include "crypto.hpp"
#include "routes.hpp"

#include <algorithm>
#include <cctype>

namespace devapi {

namespace {

// Compared with utf16_length, not with a byte count. The sign-up message spells the number out in
// Persian digits, so the two must change together.
constexpr std::size_t min_password_length = 8;
// Counted in bytes, so 190 leaves room for 95 two-byte Persian letters. The message in
// string_member repeats the number.
constexpr std::size_t max_field_length = 190;

// The message is wrapped in a one-element array, so a field maps to a list of messages, such as
// email to ["required"].
json field_error(const char* field, const char* message) {
    return json{{field, {message}}};
}

// Reads a string member; a missing or non-string member is a 422 naming the field.
std::string string_member(const json& body, const char* field, bool required = true) {
    auto it = body.find(field);
    // JSON null counts as missing. An optional member then reads as an empty string, while one of
    // the wrong type is still refused below. An empty string passes even when the member is
    // required, so callers check lengths themselves.
    if (it == body.end() || it->is_null()) {
        if (required) {
            throw ApiError{422, texts::invalid_input, "validation_failed",
                           field_error(field, "required")};
        }
        return {};
    }
    if (!it->is_string() || it->get_ref<const std::string&>().size() > max_field_length) {
        throw ApiError{422, texts::invalid_input, "validation_failed",
                       field_error(field, "must be a string of at most 190 bytes")};
    }
    return it->get<std::string>();
}

std::string lower_ascii(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes of multi-byte characters become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks must stop here: substr would throw std::out_of_range for a start
    // of npos.
    if (begin == std::string::npos) {
        return {};
    }
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool plausible_email(const std::string& email) {
    auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
        return false;
    }
    auto dot = email.find('.', at);
    bool has_space = std::any_of(email.begin(), email.end(),
                                 [](unsigned char c) { return std::isspace(c) != 0; });
    return dot != std::string::npos && dot > at + 1 && dot + 1 < email.size() && !has_space;
}

// Counts UTF-16 code units of UTF-8 text without converting it, by looking at lead bytes alone.
std::size_t utf16_length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) add nothing. A lead byte of 0xF0 or above starts a
        // four-byte character, which takes a surrogate pair and counts as 2; a two-byte Persian
        // letter counts as 1.
        if ((c & 0xC0) != 0x80) {
            units += c >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

// Stores the hash of a fresh token and returns the token itself, so this answer is the one place
// where the client can read it. Each call adds a row, which lets one user hold tokens for several
// devices.
json issue_token(Store& store, const User& user, const std::string& device_name) {
    auto token = random_hex(32);
    store
        .prepare("INSERT INTO tokens(user_id, token_hash, device_name, created_at) "
                 "VALUES(?, ?, ?, ?)")
        .bind_all(
            {user.id, token_hash(token), device_name.empty() ? "unknown" : device_name, now_iso()})
        .run();
    return json{{"access_token", token}, {"token_type", "Bearer"}, {"user", user_json(user)}};
}

// The id must belong to an existing row, because the result of step() is not looked at. Column
// numbers follow the order of the SELECT list.
User load_user(Store& store, std::int64_t id) {
    auto statement = store.prepare(
        "SELECT id, name, email, role, email_verified_at, created_at FROM users WHERE id = ?");
    statement.bind(1, id).step();
    return User{statement.integer(0), statement.text(1),          statement.text(2),
                statement.text(3),    statement.optional_text(4), statement.text(5)};
}

} // namespace

void add_account_routes(httplib::Server& server, Context& context) {
    server.Post("/api/v1/auth/token",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto body = parse_json_body(req);
                    auto email = lower_ascii(trim(string_member(body, "email")));
                    auto password = string_member(body, "password");
                    auto device = string_member(body, "device_name", false);
                    std::optional<std::int64_t> id;
                    std::string hash;
                    {
                        // The enclosing block destroys the statement before call.release() gives
                        // up the store it came from.
                        auto statement = call.store().prepare(
                            "SELECT id, password_hash FROM users WHERE email = ?");
                        statement.bind(1, email);
                        if (statement.step()) {
                            id = statement.integer(0);
                            hash = statement.text(1);
                        }
                    }
                    // An unknown address is checked against a stand-in hash, so it costs as
                    // much time as a wrong password. Hashing runs outside the store lock.
                    call.release();
                    // Built once, on the first request that gets here, and shared by later ones.
                    static const std::string stand_in = hash_password(random_hex(16));
                    bool verified = verify_password(id ? hash : stand_in, password);
                    // Both causes share one message and code, so the answer does not tell whether
                    // the address is registered. Past this check id is known to hold a value.
                    if (!id || !verified) {
                        throw ApiError{422, "ایمیل یا رمز عبور اشتباه است.", "invalid_credentials"};
                    }
                    auto& store = call.store();
                    auto user = load_user(store, *id);
                    send_json(res, 200, envelope(issue_token(store, user, device)));
                }));

    server.Post("/api/v1/auth/register-token",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    auto body = parse_json_body(req);
                    auto name = trim(string_member(body, "name"));
                    auto email = lower_ascii(trim(string_member(body, "email")));
                    auto password = string_member(body, "password");
                    auto confirmation = string_member(body, "password_confirmation");
                    auto device = string_member(body, "device_name", false);
                    // Checks run in order and the first failure is the one reported. The name is
                    // measured after trimming; the password is never trimmed, so its blanks count.
                    if (utf16_length(name) < 2) {
                        throw ApiError{422, "نام باید حداقل ۲ نویسه باشد.", "validation_failed",
                                       field_error("name", "too short")};
                    }
                    if (!plausible_email(email)) {
                        throw ApiError{422, "ایمیل معتبر وارد کنید.", "validation_failed",
                                       field_error("email", "invalid")};
                    }
                    if (utf16_length(password) < min_password_length) {
                        throw ApiError{422, "رمز عبور باید حداقل ۸ نویسه باشد.",
                                       "validation_failed", field_error("password", "too short")};
                    }
                    if (password != confirmation) {
                        throw ApiError{422, "تکرار رمز عبور مطابقت ندارد.", "validation_failed",
                                       field_error("password_confirmation", "mismatch")};
                    }
                    auto hash = hash_password(password);
                    auto& store = call.store();
                    // The lookup and the insert below use the same store reference, with no
                    // release between them.
                    auto taken = store.prepare("SELECT 1 FROM users WHERE email = ?");
                    taken.bind(1, email);
                    if (taken.step()) {
                        throw ApiError{422, "این ایمیل قبلاً ثبت شده است.", "email_taken",
                                       field_error("email", "taken")};
                    }
                    store
                        .prepare("INSERT INTO users(name, email, password_hash, role, created_at) "
                                 "VALUES(?, ?, ?, 'user', ?)")
                        .bind_all({name, email, hash, now_iso()})
                        .run();
                    // The id has to be read before issue_token runs, since its insert into tokens
                    // would replace the last inserted id.
                    auto user = load_user(store, store.last_insert_id());
                    send_json(res, 201, envelope(issue_token(store, user, device)));
                }));

    server.Get("/api/v1/auth/me",
               route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                   send_json(res, 200, envelope(user_json(call.user())));
               }));

    server.Post("/api/v1/auth/logout",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    // Called for its check, not its result: the dereference of bearer_token below
                    // relies on a request without a token having been refused here.
                    call.user();
                    // Matches the hash of the presented token, so the user's other tokens stay
                    // valid.
                    call.store()
                        .prepare("DELETE FROM tokens WHERE token_hash = ?")
                        .bind(1, token_hash(*bearer_token(req)))
                        .run();
                    auto body = envelope(nullptr);
                    body["message"] = "با موفقیت از حساب خارج شدید.";
                    send_json(res, 200, body);
                }));
}

} // namespace devapi
