#include "service_fixture.hpp"

#include <chrono>

namespace devapi::testing {
namespace {

using nlohmann::json;

class Control : public Service {
protected:
    static void inject(const json& fault) {
        auto result = client().Post("/__dev/faults", fault.dump(), "application/json");
        ASSERT_EQ(result->status, 200) << result->body;
    }
    void TearDown() override { client().Delete("/__dev/faults"); }
};

TEST_F(Control, FreeAccessSwitchesThePolicy) {
    auto c = client();
    EXPECT_EQ(c.Post("/__dev/free-access", R"({"enabled": "yes"})", "application/json")->status,
              422);
    c.Post("/__dev/free-access", R"({"enabled": true})", "application/json");
    EXPECT_EQ(body_of(c.Get("/api/v1/access-policy"))["data"]["is_free_access_enabled"], true);
    c.Post("/__dev/free-access", R"({"enabled": false})", "application/json");
    EXPECT_EQ(body_of(c.Get("/api/v1/access-policy"))["data"]["is_free_access_enabled"], false);
}

TEST_F(Control, FaultsDelayFailOrCutAnswers) {
    auto c = client();
    inject({{"path", "/api/v1/categories"}, {"delay_ms", 300}});
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Get("/api/v1/categories")->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));

    inject({{"path", "/api/v1/movies"}, {"status", 502}, {"html", "<html>bad gateway</html>"}});
    auto html = c.Get("/api/v1/movies?page=2");
    EXPECT_EQ(html->status, 502);
    EXPECT_EQ(html->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(html->body, "<html>bad gateway</html>");

    inject(
        {{"path", "/api/v1/homepage-slides"},
         {"json",
          {{"success", true}, {"data", json::array()}, {"meta", nullptr}, {"errors", nullptr}}}});
    EXPECT_EQ(body_of(c.Get("/api/v1/homepage-slides"))["data"], json::array());

    inject({{"path", "/api/v1/access-policy"}, {"drop_after_bytes", 5}});
    auto cut = c.Get("/api/v1/access-policy");
    EXPECT_FALSE(cut) << "the answer should end in the middle of its body";

    EXPECT_EQ(
        c.Post("/__dev/faults", R"({"path": "/__dev/ping", "status": 500})", "application/json")
            ->status,
        422);
    c.Delete("/__dev/faults");
    EXPECT_EQ(c.Get("/api/v1/access-policy")->status, 200);
}

TEST_F(Control, AThrottledMediaAnswerTricklesOutWholeAndRanged) {
    const std::string file = "/media/files/the-silent-river/dubbed-720p.mkv";
    auto token = sign_in("vip@cinavo.test", "cinavo-vip-1");
    EXPECT_EQ(client()
                  .Post("/__dev/faults", json{{"path", file}, {"bytes_per_second", 0}}.dump(),
                        "application/json")
                  ->status,
              422);
    inject({{"path", file}, {"bytes_per_second", 100000}});
    auto headers = bearer(token);
    headers.emplace("Range", "bytes=1000-30999");
    auto begin = std::chrono::steady_clock::now();
    auto ranged = client().Get(file, headers);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(250));
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->body, media_bytes("h264-aac-2audio.mkv").substr(1000, 30000));
}

TEST_F(Control, CommentsAppearOnceApproved) {
    auto c = client();
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    auto listed = body_of(c.Get("/api/v1/movies/the-silent-river/comments?page=1"));
    ASSERT_EQ(listed["data"].size(), 3u);
    EXPECT_EQ(listed["meta"]["pagination"]["total"], 3);
    const auto& anonymous = listed["data"][0];
    EXPECT_TRUE(anonymous["author"]["id"].is_null());
    EXPECT_EQ(anonymous["author"]["name"], "کاربر ناشناس");
    auto first = listed["data"][2];
    EXPECT_EQ(first["replies_count"], 2);
    auto replies = body_of(c.Get("/api/v1/movies/the-silent-river/comments?page=1&parent_id=" +
                                 first["id"].get<std::string>()));
    EXPECT_EQ(replies["data"].size(), 2u);

    auto posted = c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                         R"({"body": "عالی بود", "is_spoiler": false, "is_anonymous": false})",
                         "application/json");
    ASSERT_EQ(posted->status, 201) << posted->body;
    auto comment = body_of(posted);
    EXPECT_EQ(
        comment["message"],
        "نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.");
    EXPECT_EQ(comment["data"]["status"], "pending");
    EXPECT_EQ(body_of(c.Get("/api/v1/movies/the-silent-river/comments"))["data"].size(), 3u);

    auto id = comment["data"]["id"].get<std::string>();
    EXPECT_EQ(c.Post("/__dev/comments/" + id + "/approve", "", "application/json")->status, 200);
    auto after = body_of(c.Get("/api/v1/movies/the-silent-river/comments"));
    EXPECT_EQ(after["data"].size(), 4u);
    EXPECT_EQ(after["data"][0]["id"], id);
    EXPECT_EQ(after["data"][0]["status"], "approved");

    EXPECT_EQ(c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                     R"({"body": "", "is_spoiler": false, "is_anonymous": false})",
                     "application/json")
                  ->status,
              422);
    EXPECT_EQ(c.Post("/api/v1/movies/the-silent-river/comments", bearer(token),
                     R"({"body": "x", "is_spoiler": false, "is_anonymous": false,
                         "parent_id": "99999"})",
                     "application/json")
                  ->status,
              422);
}

TEST_F(Control, TransportHelpers) {
    auto c = client();
    auto bytes = c.Get("/__dev/bytes?size=1000000", {{"Range", "bytes=10-19"}});
    EXPECT_EQ(bytes->status, 206);
    EXPECT_EQ(bytes->body.size(), 10u);
    EXPECT_EQ(c.Get("/__dev/no-content")->status, 204);
    auto redirect = c.Get("/__dev/redirect?to=http%3A%2F%2F127.0.0.1%3A9%2Fx");
    EXPECT_EQ(redirect->status, 302);
    EXPECT_EQ(redirect->get_header_value("Location"), "http://127.0.0.1:9/x");
    EXPECT_EQ(c.Get("/__dev/redirect?to=https%3A%2F%2Fevil.example%2F")->status, 422);
}

TEST_F(Control, ReleaseListingAnswersConditionally) {
    auto c = client();
    const char* listing = "/repos/dovrel-maker/cinavo-releases/releases?per_page=20";
    auto first = c.Get(listing);
    ASSERT_EQ(first->status, 200);
    auto releases = json::parse(first->body);
    ASSERT_TRUE(releases.is_array());
    auto url = releases[2]["assets"][1]["browser_download_url"].get<std::string>();
    EXPECT_EQ(url, origin() + "/dovrel-maker/cinavo-releases/releases/download/v1.0.3/"
                              "Cinavo_1.0.3_x64.exe");
    EXPECT_EQ(c.Get(url.substr(origin().size()))->body.size(), 4096u);

    auto tag = first->get_header_value("ETag");
    EXPECT_EQ(c.Get(listing, {{"If-None-Match", tag}})->status, 304);

    ASSERT_EQ(c.Post("/__dev/releases", "[]", "application/json")->status, 200);
    auto replaced = c.Get(listing, {{"If-None-Match", tag}});
    EXPECT_EQ(replaced->status, 200);
    EXPECT_EQ(replaced->body, "[]");
    c.Delete("/__dev/releases");
    EXPECT_EQ(c.Get(listing, {{"If-None-Match", tag}})->status, 304);
}

} // namespace
} // namespace devapi::testing
