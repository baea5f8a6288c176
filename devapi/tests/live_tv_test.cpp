#include "live_tv.hpp"
#include "service_fixture.hpp"

#include <regex>

namespace devapi::testing {
namespace {

using nlohmann::json;

std::int64_t media_sequence(const std::string& playlist) {
    std::smatch found;
    EXPECT_TRUE(std::regex_search(playlist, found, std::regex{"#EXT-X-MEDIA-SEQUENCE:([0-9]+)"}));
    return std::stoll(found[1]);
}

TEST(LivePlaylist, SlidesWithTheClockAndMarksEachReturnToTheLoopStart) {
    // At 20 s the newest finished segment is number 9, so the window is 5..9, and 8 is the loop's
    // first segment again.
    EXPECT_EQ(live_playlist(20'000), "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
                                     "#EXT-X-MEDIA-SEQUENCE:5\n#EXT-X-DISCONTINUITY-SEQUENCE:0\n"
                                     "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:10Z\n"
                                     "#EXTINF:2.000,\nsegments/5.ts\n"
                                     "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:12Z\n"
                                     "#EXTINF:2.000,\nsegments/6.ts\n"
                                     "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:14Z\n"
                                     "#EXTINF:2.000,\nsegments/7.ts\n#EXT-X-DISCONTINUITY\n"
                                     "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:16Z\n"
                                     "#EXTINF:2.000,\nsegments/8.ts\n"
                                     "#EXT-X-PROGRAM-DATE-TIME:1970-01-01T00:00:18Z\n"
                                     "#EXTINF:2.000,\nsegments/9.ts\n");

    struct Case {
        std::int64_t now_ms;
        std::int64_t sequence;
        std::int64_t discontinuities;
    };
    for (auto [now, sequence, discontinuities] :
         {Case{21'999, 5, 0}, Case{22'000, 6, 0}, Case{26'000, 8, 1},
          Case{1'765'000'000'000, 882'499'995, 110'312'499}}) {
        auto text = live_playlist(now);
        EXPECT_EQ(media_sequence(text), sequence) << now;
        EXPECT_NE(
            text.find("#EXT-X-DISCONTINUITY-SEQUENCE:" + std::to_string(discontinuities) + "\n"),
            std::string::npos)
            << now;
        // The window's first segment never carries the mark: the sequence above counts it.
        EXPECT_EQ(text.find(std::to_string(discontinuities) + "\n#EXT-X-DISCONTINUITY\n"),
                  std::string::npos)
            << now;
        EXPECT_EQ(text.find("ENDLIST"), std::string::npos);
    }
    // Right after the epoch there are fewer finished segments than the window holds.
    auto early = live_playlist(4'500);
    EXPECT_EQ(media_sequence(early), 0);
    EXPECT_NE(early.find("segments/1.ts\n"), std::string::npos);
    EXPECT_EQ(early.find("segments/2.ts"), std::string::npos);
}

class Live : public Service {
protected:
    static json channels(const std::string& query) {
        return body_of(client().Get("/api/v1/live-channels?" + query));
    }
};

TEST_F(Live, PagesTheChannelsWithFlatMeta) {
    auto first = channels("page=1&per_page=48");
    EXPECT_EQ(first["data"].size(), 48U);
    EXPECT_EQ(first["meta"],
              (json{{"current_page", 1}, {"per_page", 48}, {"last_page", 2}, {"total", 64}}));
    auto second = channels("page=2&per_page=48");
    EXPECT_EQ(second["data"].size(), 16U);
    EXPECT_EQ(second["meta"]["current_page"], 2);
    EXPECT_NE(first["data"][0]["id"], second["data"][0]["id"]);

    auto beyond = channels("page=3");
    EXPECT_TRUE(beyond["data"].empty());
    EXPECT_EQ(client().Get("/api/v1/live-channels?page=0")->status, 422);
    EXPECT_EQ(client().Get("/api/v1/live-channels?sort=name")->status, 422);
}

TEST_F(Live, FiltersByCategorySlugAndSearchText) {
    auto kids = channels("category=Kids_TV");
    ASSERT_FALSE(kids["data"].empty());
    for (const auto& channel : kids["data"]) {
        EXPECT_EQ(channel["categories"][0]["slug"], "Kids_TV") << channel["slug"];
    }
    EXPECT_EQ(kids["meta"]["total"], kids["data"].size());
    EXPECT_TRUE(channels("category=kids_tv")["data"].empty());

    auto news = channels("q=CINAVO%20news");
    EXPECT_EQ(news["meta"]["total"], 8);
    for (const auto& channel : news["data"]) {
        EXPECT_EQ(channel["name"].get<std::string>().rfind("Cinavo News ", 0), 0U);
    }
    // Khabar 55 is in no category.
    EXPECT_EQ(channels("category=news&q=khabar")["meta"]["total"], 7);
    auto none = channels("q=nothing-like-this");
    EXPECT_TRUE(none["data"].empty());
    EXPECT_EQ(none["meta"]["last_page"], 1);
}

TEST_F(Live, AnswersCategoriesAndOneChannelWithoutAToken) {
    auto categories = body_of(client().Get("/api/v1/live-channels/categories"))["data"];
    EXPECT_EQ(categories[2], (json{{"id", "3"}, {"slug", "Kids_TV"}, {"name", "Children"}}));

    auto channel = body_of(client().Get("/api/v1/live-channels/cinavo-news-1"))["data"];
    EXPECT_EQ(channel["name"], "Cinavo News 1");
    EXPECT_EQ(channel["logo_url"], origin() + "/live-logos/logo-01.png");
    EXPECT_EQ(channel["streams"].size(), 1U);
    auto several = body_of(client().Get("/api/v1/live-channels/varzesh-plus-2"))["data"];
    EXPECT_EQ(several["streams"].size(), 3U);
    EXPECT_EQ(several["streams"][0]["is_primary"], false);
    EXPECT_EQ(several["streams"][2]["quality"], nullptr);
    EXPECT_EQ(several["streams"][2]["label"], nullptr);

    auto missing = client().Get("/api/v1/live-channels/no-such-channel");
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(body_of(missing)["message"], "شبکه پیدا نشد.");

    auto logo = client().Get("/live-logos/logo-01.png");
    EXPECT_EQ(logo->status, 200);
    EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
}

TEST_F(Live, ProxyAnswersALivePlaylistWhoseSegmentsAnswer) {
    auto channel = body_of(client().Get("/api/v1/live-channels/varzesh-plus-2"))["data"];
    std::string stream = channel["streams"][1]["id"];
    httplib::Headers from_host{{"Origin", "cinavo://localhost"}};
    auto playlist = client().Get("/api/v1/live-streams/" + stream + "/proxy", from_host);
    ASSERT_EQ(playlist->status, 200);
    EXPECT_EQ(playlist->get_header_value("Content-Type"), "application/vnd.apple.mpegurl");
    EXPECT_EQ(playlist->get_header_value("Access-Control-Allow-Origin"), "cinavo://localhost");
    EXPECT_EQ(playlist->body.find("ENDLIST"), std::string::npos);
    auto sequence = media_sequence(playlist->body);

    auto segment = client().Get("/api/v1/live-streams/" + stream + "/segments/" +
                                std::to_string(sequence) + ".ts");
    ASSERT_EQ(segment->status, 200);
    EXPECT_EQ(segment->get_header_value("Content-Type"), "video/mp2t");
    // The second stream of this channel plays the loop of variant "b".
    EXPECT_EQ(segment->body,
              live_segment_bytes("b", static_cast<int>(sequence % live_segment_count)));

    EXPECT_EQ(client().Get("/api/v1/live-streams/999999/proxy")->status, 404);
    EXPECT_EQ(client().Get("/api/v1/live-streams/" + stream + "/segments/x.ts")->status, 404);
}

} // namespace
} // namespace devapi::testing
