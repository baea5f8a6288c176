/*
 * Checks from the client's side that success and error answers keep one JSON envelope, that bad
 * input is refused with a fitting status, and that cross-origin headers go only to permitted
 * origins. Error answers pass through expect_error_envelope, which parses the body and tests its
 * members. Most requests only read; the test that injects a fault also lifts it.
 */
#include "service_fixture.hpp"

namespace devapi::testing {
namespace {

using nlohmann::json;

// Has no TearDown of its own that clears faults, so a test that sets one has to delete it itself.
class EnvelopeAndInput : public Service {};

// Parsing runs without exceptions: a body that is not JSON gives a discarded value, which fails
// the is_object check with a readable report instead of throwing. An ASSERT here ends only this
// helper, so the caller goes on to its next request. Errors carry a non-empty message besides the
// four members.
void expect_error_envelope(const httplib::Result& result, int status, const std::string& where) {
    ASSERT_TRUE(result) << where;
    EXPECT_EQ(result->status, status) << where << ": " << result->body;
    auto body = json::parse(result->body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << where << ": " << result->body;
    for (const char* member : {"success", "data", "meta", "errors"}) {
        EXPECT_TRUE(body.contains(member)) << where << " lacks " << member;
    }
    EXPECT_EQ(body["success"], false) << where;
    EXPECT_TRUE(body["message"].is_string() && !body["message"].get<std::string>().empty())
        << where;
}

TEST_F(EnvelopeAndInput, SuccessCarriesTheFourMembers) {
    auto body = body_of(client().Get("/api/v1/access-policy"));
    // Compares the whole object, so an extra member fails as surely as a missing one. It also
    // expects free access to be off.
    EXPECT_EQ(body, (json{{"success", true},
                          {"data", {{"is_free_access_enabled", false}}},
                          {"meta", nullptr},
                          {"errors", nullptr}}));
}

TEST_F(EnvelopeAndInput, EveryErrorPathAnswersWithTheEnvelope) {
    auto user = sign_in("user@cinavo.test", "cinavo-user-1");
    auto c = client();
    expect_error_envelope(c.Get("/api/v1/favorites"), 401, "no token");
    expect_error_envelope(c.Get("/api/v1/auth/me", bearer("forged")), 401, "forged token");
    expect_error_envelope(c.Get("/api/v1/playback/external-files/2", bearer(user)), 403,
                          "no subscription");
    expect_error_envelope(c.Get("/api/v1/movies/no-such-title"), 404, "unknown title");
    expect_error_envelope(c.Get("/api/v1/nothing-here"), 404, "unknown route");
    // Text that is not JSON, or JSON that is not an object, is 400. An object whose member has the
    // wrong type is 422.
    expect_error_envelope(c.Post("/api/v1/auth/token", "{bad", "application/json"), 400,
                          "malformed JSON");
    expect_error_envelope(c.Post("/api/v1/auth/token", "[1,2]", "application/json"), 400,
                          "JSON that is not an object");
    expect_error_envelope(
        c.Post("/api/v1/auth/token", R"({"email": 5, "password": "x"})", "application/json"), 422,
        "wrong member type");
    expect_error_envelope(c.Post("/api/v1/subscription-payments",
                                 R"({"plan_id": "1", "gateway": "bank", "return_url": "x://y"})",
                                 "application/json"),
                          401, "payment without token");
    // Two MiB of "x" is not JSON either, so 413 instead of 400 shows that the size is judged
    // before the content.
    std::string huge(2 * 1024 * 1024, 'x');
    expect_error_envelope(c.Post("/api/v1/auth/token", huge, "application/json"), 413,
                          "oversized body");

    // This fault gives a status and no body, so the service has to fill in the envelope itself.
    auto fault = c.Post("/__dev/faults", R"({"path": "/api/v1/popular-genres", "status": 500})",
                        "application/json");
    ASSERT_EQ(fault->status, 200);
    auto injected = c.Get("/api/v1/popular-genres", {{"Origin", "cinavo://localhost"}});
    expect_error_envelope(injected, 500, "injected 500");
    // Browsers refuse an answer that names its allowed origin twice.
    EXPECT_EQ(injected->get_header_value_count("Access-Control-Allow-Origin"), 1u);
    c.Delete("/__dev/faults");
}

TEST_F(EnvelopeAndInput, HostileCatalogueInputIsRefusedOrHarmless) {
    auto c = client();
    // The page number with twenty nines is too large for 64 bits; it must be refused, not wrapped
    // or cut to a valid page.
    for (const char* query :
         {"page=-1", "page=0", "page=99999999999999999999", "per_page=100000", "per_page=x",
          "sort=DROP%20TABLE%20titles", "type=%27%20OR%201%3D1", "genre=drama", "has_dub=yes"}) {
        expect_error_envelope(c.Get(std::string("/api/v1/movies?") + query), 422, query);
    }
    expect_error_envelope(c.Get("/api/v1/movies?search=" + std::string(300, 'a')), 422,
                          "very long search");

    // Text that looks like SQL is just text to search for.
    for (const char* search :
         {"%27%20OR%20%271%27%3D%271", "%25", "_", "%5C", "x%27%3B%20DROP%20TABLE%20titles%3B--"}) {
        auto body = body_of(c.Get(std::string("/api/v1/movies?search=") + search));
        EXPECT_EQ(body["success"], true) << search;
        EXPECT_EQ(body["data"].size(), 0u) << search;
    }
    // All 64 titles are still there after the searches that contain SQL commands.
    auto all = body_of(c.Get("/api/v1/movies"));
    EXPECT_EQ(all["meta"]["pagination"]["total"], 64);

    // A page past the end is empty, not an error.
    auto beyond = body_of(c.Get("/api/v1/movies?page=500"));
    EXPECT_EQ(beyond["data"].size(), 0u);
    EXPECT_EQ(beyond["meta"]["pagination"]["has_more"], false);
}

TEST_F(EnvelopeAndInput, CrossOriginOnlyForTheAppAndLoopbackPages) {
    auto c = client();
    // Loopback pages may use any of these ports. The last two origins begin with a permitted one,
    // so a check that compares only the start would let them in.
    const std::pair<const char*, bool> origins[] = {
        {"cinavo://localhost", true},
        {"http://127.0.0.1:8081", true},
        {"http://localhost:41234", true},
        {"https://evil.example", false},
        {"http://127.0.0.1.evil.example", false},
        {"cinavo://localhost.evil", false},
    };
    for (const auto& [origin, allowed] : origins) {
        // get_header_value gives an empty string for an absent header, so a refused origin is
        // expected to get no allow header.
        auto simple = c.Get("/api/v1/access-policy", {{"Origin", origin}});
        EXPECT_EQ(simple->get_header_value("Access-Control-Allow-Origin"), allowed ? origin : "")
            << origin;
        // A preflight is answered 204 either way; only the presence of the allow headers tells the
        // browser whether it may go on.
        auto preflight =
            c.Options("/api/v1/favorites/x", {{"Origin", origin},
                                              {"Access-Control-Request-Method", "POST"},
                                              {"Access-Control-Request-Headers", "authorization"}});
        EXPECT_EQ(preflight->status, 204);
        EXPECT_EQ(preflight->has_header("Access-Control-Allow-Headers"), allowed) << origin;
    }
    // Errors are readable cross-origin too, or the page could not show their message.
    auto error = c.Get("/api/v1/favorites", {{"Origin", "cinavo://localhost"}});
    EXPECT_EQ(error->status, 401);
    EXPECT_EQ(error->get_header_value("Access-Control-Allow-Origin"), "cinavo://localhost");
}

} // namespace
} // namespace devapi::testing
