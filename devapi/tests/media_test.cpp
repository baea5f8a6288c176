#include "service_fixture.hpp"

namespace devapi::testing {
namespace {

using nlohmann::json;

class Media : public Service {
protected:
    static constexpr const char* protected_file = "/media/files/the-silent-river/dubbed-720p.mkv";
    static constexpr const char* archive_file = "/media/archive/the-silent-river/dubbed-480p.mp4";

    static std::string vip() { return sign_in("vip@cinavo.test", "cinavo-vip-1"); }

    static httplib::Headers with_range(const std::string& token, const std::string& range) {
        auto headers = bearer(token);
        headers.emplace("Range", range);
        return headers;
    }

    static std::string archive_file_id() {
        auto title = body_of(client().Get("/api/v1/movies/the-silent-river"))["data"];
        for (const auto& quality : title["downloads"][0]["qualities"]) {
            for (const auto& group : quality["titles"]) {
                for (const auto& file : group["files"]) {
                    if (file["download_url"] == archive_file) {
                        return file["id"];
                    }
                }
            }
        }
        ADD_FAILURE() << "the seed lost its archive file";
        return {};
    }
};

TEST_F(Media, AnswersByteRanges) {
    auto token = vip();
    auto bytes = media_bytes("h264-aac-2audio.mkv");
    auto total = std::to_string(bytes.size());
    auto c = client();

    auto whole = c.Get(protected_file, bearer(token));
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/x-matroska");

    auto open_ended = c.Get(protected_file, with_range(token, "bytes=100-"));
    EXPECT_EQ(open_ended->status, 206);
    EXPECT_EQ(open_ended->get_header_value("Content-Range"),
              "bytes 100-" + std::to_string(bytes.size() - 1) + "/" + total);
    EXPECT_EQ(open_ended->body, bytes.substr(100));

    auto middle = c.Get(protected_file, with_range(token, "bytes=1000-1999"));
    EXPECT_EQ(middle->status, 206);
    EXPECT_EQ(middle->body, bytes.substr(1000, 1000));

    auto suffix = c.Get(protected_file, with_range(token, "bytes=-10"));
    EXPECT_EQ(suffix->status, 206);
    EXPECT_EQ(suffix->body, bytes.substr(bytes.size() - 10));

    for (const auto& range :
         {"bytes=" + total + "-", std::string("bytes=99999999-"), std::string("bytes=-0")}) {
        auto refused = c.Get(protected_file, with_range(token, range));
        EXPECT_EQ(refused->status, 416) << range;
        EXPECT_EQ(refused->get_header_value("Content-Range"), "bytes */" + total) << range;
    }
}

TEST_F(Media, ProtectedFilesNeedATokenWithTheRightToPlay) {
    auto c = client();
    EXPECT_EQ(c.Get(protected_file)->status, 401);
    EXPECT_EQ(c.Get(protected_file, bearer("not-a-token"))->status, 401);
    auto user = sign_in("user@cinavo.test", "cinavo-user-1");
    auto refused = c.Get(protected_file, bearer(user));
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(body_of(refused)["message"], "برای پخش به اشتراک فعال نیاز دارید.");
    EXPECT_EQ(c.Get(archive_file)->status, 401) << "archive files are not open either";

    // Free access opens playback to every signed-in user, never to anonymous callers.
    ASSERT_EQ(c.Post("/__dev/free-access", R"({"enabled": true})", "application/json")->status,
              200);
    EXPECT_EQ(c.Get(protected_file, bearer(user))->status, 200);
    EXPECT_EQ(c.Get(protected_file)->status, 401);
    c.Post("/__dev/free-access", R"({"enabled": false})", "application/json");
}

TEST_F(Media, PathsNeverReachTheFileSystem) {
    auto token = vip();
    auto c = client();
    for (const char* path :
         {"/media/files/../devapi.sqlite3", "/media/files/%2e%2e/%2e%2e/devapi.sqlite3",
          "/media/files/the-silent-river/..%2f..%2fdevapi.sqlite3",
          "/media/archive/..%2F..%2Fgateway-key.pem", "/media/files/h264-aac-2audio.mkv",
          "/media/files/%00", "/images/..%2fdevapi.sqlite3", "/images/poster-1.png",
          "/media/files/the-silent-river/dubbed-720p.mkv%00.png"}) {
        auto result = c.Get(path, bearer(token));
        ASSERT_TRUE(result) << path;
        EXPECT_TRUE(result->status == 404 || result->status == 400)
            << path << " " << result->status;
        EXPECT_EQ(result->body.find("SQLite"), std::string::npos) << path;
        EXPECT_EQ(result->body.find("PRIVATE KEY"), std::string::npos) << path;
    }
}

TEST_F(Media, ArchiveFilesPlayFromASignedTimeLimitedAddress) {
    auto c = client();
    auto id = archive_file_id();
    EXPECT_EQ(c.Get("/api/v1/playback/external-files/" + id)->status, 401);

    auto answer = body_of(c.Get("/api/v1/playback/external-files/" + id, bearer(vip())));
    auto url = answer["data"]["url"].get<std::string>();
    ASSERT_TRUE(url.starts_with(origin() + archive_file + "?expires=")) << url;
    EXPECT_TRUE(answer["data"]["expires_at"].is_string());

    auto path = url.substr(origin().size());
    auto played = c.Get(path, {{"Range", "bytes=0-15"}});
    EXPECT_EQ(played->status, 206);
    EXPECT_EQ(played->body, media_bytes("h264-aac.mp4").substr(0, 16));

    auto tampered = path;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(c.Get(tampered)->status, 401);
    auto other_file =
        std::string("/media/archive/glass-garden/original-480p.mp4") + path.substr(path.find('?'));
    EXPECT_EQ(c.Get(other_file)->status, 401) << "a signature covers one path only";
    EXPECT_EQ(c.Get(std::string(archive_file) + "?expires=1&signature=00")->status, 401);

    auto protected_id =
        body_of(c.Get("/api/v1/movies/the-silent-river"))["data"]["downloads"][0]["qualities"][0]
                                                         ["titles"][0]["files"][0]["id"];
    EXPECT_EQ(
        c.Get("/api/v1/playback/external-files/" + protected_id.get<std::string>(), bearer(vip()))
            ->status,
        404);
}

TEST_F(Media, SubtitlesComeWithTheOffsetApplied) {
    auto c = client();
    auto token = vip();
    auto title = body_of(c.Get("/api/v1/movies/the-silent-river"))["data"];
    json vtt, srt;
    for (const auto& variant : title["downloads"]) {
        for (const auto& subtitle : variant["qualities"][0]["titles"][0]["files"][0]["subtitles"]) {
            (subtitle["language"] == "fa" ? vtt : srt) = subtitle;
        }
    }
    ASSERT_TRUE(vtt.is_object() && srt.is_object());
    auto vtt_path = vtt["playback_url"].get<std::string>();
    EXPECT_EQ(c.Get(vtt_path + "?offset=0")->status, 401);

    auto shifted = c.Get(vtt_path + "?offset=2000", bearer(token));
    EXPECT_EQ(shifted->status, 200);
    EXPECT_EQ(shifted->get_header_value("Content-Type"), "text/vtt; charset=utf-8");
    EXPECT_NE(shifted->body.find("00:00:03.000 --> 00:00:07.000"), std::string::npos);

    auto subrip = c.Get(srt["playback_url"].get<std::string>() + "?offset=-500", bearer(token));
    EXPECT_EQ(subrip->status, 200);
    EXPECT_TRUE(subrip->body.starts_with("1\n00:00:00,500 --> 00:00:04,500\n")) << subrip->body;
    EXPECT_EQ(c.Get(vtt_path + "?offset=abc", bearer(token))->status, 422);
}

TEST_F(Media, ImagesAreCacheable) {
    auto c = client();
    auto first = c.Get("/images/poster-01.png");
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(first->get_header_value("Cache-Control"), "public, max-age=86400");
    auto again =
        c.Get("/images/poster-01.png", {{"If-None-Match", first->get_header_value("ETag")}});
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
}

} // namespace
} // namespace devapi::testing
