/*
 * Drives the account endpoints over HTTP: registration, sign-in, the current user and sign-out,
 * with the messages for refused input. Requests with a body go through post or the sign_in helper,
 * and later ones carry the token as a bearer header. Several tests lean on seeded accounts, so
 * their addresses, passwords and roles must match the seed.
 */
#include "service_fixture.hpp"

namespace devapi::testing {
namespace {

using nlohmann::json;

class Accounts : public Service {
protected:
    // Hands back the raw result, so a test can check the status and the body separately.
    static httplib::Result post(const char* path, const json& body) {
        return client().Post(path, body.dump(), "application/json");
    }
};

TEST_F(Accounts, RegisterSignInMeAndSignOut) {
    json registration{{"name", "نگار"},
                      {"email", "Negar@Example.com"},
                      {"password", "a-good-pass"},
                      {"password_confirmation", "a-good-pass"},
                      {"device_name", "Cinavo Mobile - device"}};
    auto created = post("/api/v1/auth/register-token", registration);
    ASSERT_EQ(created->status, 201) << created->body;
    auto data = body_of(created)["data"];
    EXPECT_EQ(data["user"]["email"], "negar@example.com");
    EXPECT_EQ(data["user"]["role"], "user");
    EXPECT_TRUE(data["user"]["email_verified_at"].is_null());

    // The very same body is refused the second time, as a validation error with status 422.
    auto duplicate = post("/api/v1/auth/register-token", registration);
    EXPECT_EQ(duplicate->status, 422);
    EXPECT_EQ(body_of(duplicate)["message"], "این ایمیل قبلاً ثبت شده است.");

    // A third spelling of the address still finds the account. This sign-in issues a second token
    // beside the one from registration, and the sign-out check below needs both.
    auto token = sign_in("NEGAR@example.com", "a-good-pass");
    auto c = client();
    auto me = body_of(c.Get("/api/v1/auth/me", bearer(token)));
    EXPECT_EQ(me["data"]["name"], "نگار");
    // Equal ids show that the new token leads to the registered account and not to another with
    // the same name.
    EXPECT_EQ(me["data"]["id"], data["user"]["id"]);

    // Signing out ends this token only; the one from registration still works.
    auto out = c.Post("/api/v1/auth/logout", bearer(token), "", "application/json");
    EXPECT_EQ(out->status, 200);
    EXPECT_EQ(c.Get("/api/v1/auth/me", bearer(token))->status, 401);
    EXPECT_EQ(c.Get("/api/v1/auth/me", bearer(data["access_token"]))->status, 200);
}

TEST_F(Accounts, RegistrationRulesAnswerWithPersianMessages) {
    // This body would be accepted as it is, so each refusal below is caused by the change of its
    // case alone.
    auto valid = json{{"name", "سارا"},
                      {"email", "sara@example.com"},
                      {"password", "12345678"},
                      {"password_confirmation", "12345678"}};
    // The first name has three characters with its blanks and one without, so the answer shows
    // that blanks are trimmed before counting. The short password changes its confirmation too, or
    // the mismatch could be the reason for the refusal. A number or null where text belongs gets
    // the general message.
    const std::pair<json, const char*> cases[] = {
        {{{"name", " س "}}, "نام باید حداقل ۲ نویسه باشد."},
        {{{"email", "not-an-address"}}, "ایمیل معتبر وارد کنید."},
        {{{"password", "1234567"}, {"password_confirmation", "1234567"}},
         "رمز عبور باید حداقل ۸ نویسه باشد."},
        {{{"password_confirmation", "87654321"}}, "تکرار رمز عبور مطابقت ندارد."},
        {{{"email", "user@cinavo.test"}}, "این ایمیل قبلاً ثبت شده است."},
        {{{"name", 12}}, "اطلاعات ارسال‌شده معتبر نیست."},
        {{{"password", nullptr}}, "اطلاعات ارسال‌شده معتبر نیست."},
    };
    for (const auto& [change, message] : cases) {
        // A fresh copy for each case keeps one change from leaking into the next. update replaces
        // only the members named in the change.
        auto body = valid;
        body.update(change);
        auto result = post("/api/v1/auth/register-token", body);
        EXPECT_EQ(result->status, 422) << change.dump();
        EXPECT_EQ(body_of(result)["message"], message) << change.dump();
    }
}

TEST_F(Accounts, WrongCredentialsAreOneAnswer) {
    // A wrong password and an unknown address must look alike, so that the answer does not tell
    // which addresses have an account.
    for (const auto& [email, password] :
         {std::pair{"user@cinavo.test", "wrong-password"}, {"nobody@cinavo.test", "whatever"}}) {
        auto result = post("/api/v1/auth/token", {{"email", email}, {"password", password}});
        EXPECT_EQ(result->status, 422);
        EXPECT_EQ(body_of(result)["message"], "ایمیل یا رمز عبور اشتباه است.");
    }
}

TEST_F(Accounts, SeedUsersHaveTheirRoles) {
    const std::tuple<const char*, const char*, const char*> seeds[] = {
        {"user@cinavo.test", "cinavo-user-1", "user"},
        {"vip@cinavo.test", "cinavo-vip-1", "vip"},
        {"admin@cinavo.test", "cinavo-admin-1", "admin"},
    };
    for (const auto& [email, password, role] : seeds) {
        // The role is read back with a new token, so each row covers sign-in and token lookup as
        // well.
        auto me = body_of(client().Get("/api/v1/auth/me", bearer(sign_in(email, password))));
        EXPECT_EQ(me["data"]["role"], role);
    }
}

} // namespace
} // namespace devapi::testing
