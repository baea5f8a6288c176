// Live television in the real host: a channel plays, a stream whose segments start failing ends in
// the live screen's error state while the page keeps answering, and its retry plays the stream
// again once the segments are back. Each test has its own devapi and the test host pointed at it.
#include "support/local_service.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

const std::string kChannel = "cinavo-news-1";
const std::string kUnavailable = "پخش زنده در دسترس نیست.";
// Far longer than any script here takes; a page past it is stuck.
constexpr auto kAnswerLimit = 20s;

class LiveWindow : public LocalServiceTest {
protected:
    void SetUp() override {
        start_service_and_host(CINAVO_TEST_HOST_BINARY);
        Json channel = http_json("GET", service("/api/v1/live-channels/" + kChannel));
        m_stream = channel["data"]["streams"][0]["id"].get<std::string>();
    }
    std::string service(const std::string& path) const { return m_service->origin() + path; }

    // What the screen shows: the player's position, or the failure; every look is also a script
    // call the page has to answer.
    Json screen() {
        return m_host->execute(R"js(
            const video = document.querySelector('video');
            return { time: video ? video.currentTime : null,
                     failed: document.body.innerText.includes(arguments[0]) };)js",
                               Json::array({kUnavailable}), kAnswerLimit);
    }

    // Waits for the player's position to move on by more than a second.
    bool plays() {
        double first = -1;
        for (int look = 0; look < 300; ++look) {
            Json now = screen();
            if (now["time"].is_number()) {
                double time = now["time"].get<double>();
                if (first < 0 && time > 0)
                    first = time;
                else if (first >= 0 && time > first + 1)
                    return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    bool shows_failure() {
        for (int look = 0; look < 300; ++look) {
            if (screen()["failed"] == true)
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    void fail_segments(int status) {
        http_json("POST", service("/__dev/faults"),
                  {{"path", "/api/v1/live-streams/" + m_stream + "/segments/"},
                   {"prefix", true},
                   {"status", status}});
    }

    std::string m_stream;
};

TEST_F(LiveWindow, SegmentsThatFailEndInTheErrorStateWhileThePageAnswersAndTheRetryPlaysAgain) {
    m_host->navigate("cinavo://localhost/tv/" + kChannel);
    ASSERT_TRUE(plays()) << "the channel does not play";

    fail_segments(404);
    ASSERT_TRUE(shows_failure()) << "no error state for a stream whose segments answer 404";
    // The failure is where the page used to stop answering for good; it must go on answering and
    // let go of the player.
    for (int look = 0; look < 10; ++look) {
        Json now = screen();
        EXPECT_EQ(now["failed"], true);
        EXPECT_TRUE(now["time"].is_null()) << "the failed player is still there";
        std::this_thread::sleep_for(300ms);
    }

    http_json("DELETE", service("/__dev/faults"));
    Json pressed = m_host->execute(R"js(
        const retry = [...document.querySelectorAll('button')].find(
            (button) => button.textContent === 'تلاش دوباره');
        if (retry) retry.click();
        return Boolean(retry);)js",
                                   Json::array(), kAnswerLimit);
    ASSERT_EQ(pressed, true) << "the error state has no retry";
    EXPECT_TRUE(plays()) << "the retry does not play the mended stream";
    EXPECT_EQ(screen()["failed"], false);
}

// A fault that answers the text as the stream's playlist.
Json playlist_fault(const std::string& path, const std::string& playlist) {
    return {{"path", path},
            {"content_type", "application/vnd.apple.mpegurl"},
            {"body", Json::array({{{"text", playlist}}})}};
}

// A media playlist of four two-second segments at these addresses.
std::string media_playlist(const std::string& segment) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (int n = 0; n < 4; ++n)
        text += "#EXTINF:2.000,\n" + segment + std::to_string(n) + ".ts\n";
    return text;
}

// Each way a relayed stream goes wrong, opened afresh: the error state every time, and the page
// still leaves for another route afterwards.
TEST_F(LiveWindow, EveryKindOfBrokenStreamEndsInTheErrorStateAndThePageStillNavigates) {
    const std::string proxy = "/api/v1/live-streams/" + m_stream + "/proxy";
    struct Case {
        const char* name;
        Json fault;
    };
    const Case cases[] = {
        {"segments that answer 500",
         {{"path", "/api/v1/live-streams/" + m_stream + "/segments/"},
          {"prefix", true},
          {"status", 500}}},
        {"a playlist that answers 404", {{"path", proxy}, {"status", 404}}},
        {"a playlist whose only variant is itself",
         playlist_fault(proxy, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nproxy\n")},
        {"a playlist whose segments are itself", playlist_fault(proxy, media_playlist("proxy?"))},
        {"segments on a host outside the service",
         playlist_fault(proxy, media_playlist("http://192.0.2.1/"))},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        http_json("POST", service("/__dev/faults"), fault);
        m_host->navigate("cinavo://localhost/tv/" + kChannel);
        EXPECT_TRUE(shows_failure());
        http_json("DELETE", service("/__dev/faults"));
        m_host->navigate("cinavo://localhost/television");
        EXPECT_EQ(m_host->execute("return location.pathname", Json::array(), kAnswerLimit),
                  "/television");
    }
}

// Some 9 MB of playlist, read again every two seconds.
TEST_F(LiveWindow, APlaylistOf100000SegmentsPlaysAndThePageAnswers) {
    http_json(
        "POST", service("/__dev/faults"),
        {{"path", "/api/v1/live-streams/" + m_stream + "/proxy"}, {"playlist_window", 100000}});
    m_host->navigate("cinavo://localhost/tv/" + kChannel);
    ASSERT_TRUE(plays()) << "the channel does not play";
    for (int look = 0; look < 10; ++look) {
        EXPECT_EQ(screen()["failed"], false);
        std::this_thread::sleep_for(300ms);
    }
}

} // namespace
} // namespace cinavo
