// The real host brings its page back: a web process killed during playback on the watch screen,
// and a page that stops answering, both end in the same screen playing on from the progress it
// saved; a page whose process dies again at once ends on the start page. The test host is pointed
// at a devapi of the test's own.
#include "support/local_service.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

// Their first option is a dubbed 720p Matroska file, which the screen plays by itself through the
// remux adapter.
const std::string kCrashFilm = "the-silent-river";
const std::string kHangFilm = "the-stone-choir";
const std::string kTitle = "paper-kites";

// The seed's vip account plays without a subscription; its access token.
const char* const kVipToken = R"js(
    const done = arguments[arguments.length - 1];
    const [service] = arguments;
    fetch(service + '/api/v1/auth/token', { method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: JSON.stringify({ email: 'vip@cinavo.test', password: 'cinavo-vip-1',
                               device_name: 'recovery test' }) })
        .then((r) => r.json())
        .then((body) => done(body.data.access_token), (error) => done({ failed: String(error) }));)js";

// The route on screen, the video's state with the stretches it has played and buffered, the
// newest saved progress entry and any error shown.
const char* const kScreen = R"js(
    const video = document.querySelector('video');
    const played = [];
    for (let i = 0; video && i < video.played.length; i++)
        played.push([video.played.start(i), video.played.end(i)]);
    const buffered = [];
    for (let i = 0; video && i < video.buffered.length; i++)
        buffered.push([video.buffered.start(i), video.buffered.end(i)]);
    const saved = JSON.parse(localStorage.getItem('cinavo.local-progress') ?? '[]')[0] ?? null;
    return { route: location.pathname + location.search, video: video !== null,
             time: video ? video.currentTime : 0, ready: video ? video.readyState : 0, played,
             saved, buffered, seeking: video?.seeking, paused: video?.paused,
             network: video?.networkState, mediaError: video?.error?.code ?? null,
             alert: document.querySelector('[role=alert]')?.textContent ?? null };)js";

// Returns at once; the page's only thread then never comes back from the loop.
const char* const kHang = R"js(
    const done = arguments[arguments.length - 1];
    setTimeout(() => { for (;;) {} }, 100);
    done(true);)js";

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double time_of(const Json& screen) {
    return screen.is_object() ? screen.value("time", 0.0) : 0.0;
}

// Where playback began on this page: the start of the earliest stretch played.
double first_played(const Json& screen) {
    double first = -1;
    for (const Json& range : screen["played"])
        if (first < 0 || range[0].get<double>() < first)
            first = range[0].get<double>();
    return first;
}

// WebKitWebDriver ends its session when the page's web process goes, so the test starts the host
// itself and attaches a new session after each recovery.
class RecoveringWindow : public LocalServiceTest {
protected:
    void SetUp() override {
        m_service = own_devapi(SampleMedia::generated);
        m_running = std::make_unique<RunningHost>(CINAVO_TEST_HOST_BINARY, pointed_at(*m_service));
        m_host = m_running->attach();
        m_host->navigate("cinavo://localhost/");
        Json token = m_host->execute_async(kVipToken, {m_service->origin()});
        ASSERT_TRUE(token.is_string()) << token;
        ASSERT_EQ(m_host->invoke("set_access_token", {{"token", token}}), Json({{"ok", nullptr}}));
    }

    void TearDown() override {
        m_host.reset();
        if (HasFailure() && m_running)
            std::cout << "the host wrote:\n" << m_running->output();
        m_running.reset();
    }

    // The page on screen, through a session attached anew when the last one went with its page;
    // null while no page answers.
    Json screen() {
        try {
            if (!m_host)
                m_host = m_running->attach();
            return m_host->execute(kScreen);
        } catch (const std::exception& error) {
            if (std::string(error.what()).find("invalid session id") != std::string::npos)
                m_host.reset();
            return nullptr;
        }
    }

    template <typename Condition> Json wait_for(Condition condition, std::chrono::seconds limit) {
        auto until = Clock::now() + limit;
        Json current = screen();
        while (!condition(current) && Clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            current = screen();
        }
        return current;
    }

    std::vector<pid_t> web_processes() {
        return children_named(m_running->pid(), "WebKitWebProces");
    }

    // Waits until the web process is gone and another one runs in its place.
    bool replaced(pid_t web, std::chrono::seconds limit) {
        auto until = Clock::now() + limit;
        for (;;) {
            auto now = web_processes();
            if (std::find(now.begin(), now.end(), web) == now.end() && !now.empty())
                return true;
            if (Clock::now() >= until)
                return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    // Plays the film on its own watch screen until it has saved progress past its first seconds.
    Json play_until_saved(const std::string& film) {
        m_host->navigate("cinavo://localhost/watch/" + film);
        return wait_for(
            [&film](const Json& s) {
                return time_of(s) > 8 && s["saved"].is_object() &&
                       s["saved"].value("slug", "") == film && s["saved"]["position"] > 4;
            },
            120s);
    }

    // The same route back, playing from at least the saved position and at most where playback
    // was when the page went, and going on.
    void expect_back_and_playing_on(const Json& before, Clock::time_point failed_at,
                                    const std::string& what) {
        const std::string route = before["route"];
        const double saved = before["saved"]["position"];
        Json back = wait_for(
            [&route](const Json& s) { return s.is_object() && s["route"] == route; }, 120s);
        ASSERT_EQ(back.is_object() ? back["route"] : Json(), route) << back;
        const double route_after = seconds(Clock::now() - failed_at);

        Json playing = wait_for(
            [](const Json& s) { return s.is_object() && s["ready"] >= 2 && first_played(s) >= 0; },
            120s);
        ASSERT_GE(first_played(playing), 0) << playing;
        const double playing_after = seconds(Clock::now() - failed_at);
        EXPECT_GE(first_played(playing), saved - 0.5) << playing << " saved " << saved;
        EXPECT_LE(first_played(playing), time_of(before) + 6) << playing << " before " << before;
        const double resumed_at = time_of(playing);
        Json later =
            wait_for([resumed_at](const Json& s) { return time_of(s) > resumed_at + 2; }, 60s);
        EXPECT_GT(time_of(later), resumed_at + 2) << "playback does not go on: " << later;
        std::cout << what << ": route back after " << route_after << " s, playing again from "
                  << first_played(playing) << " s (saved " << saved << " s, " << time_of(before)
                  << " s played before) after " << playing_after << " s\n";
    }

    std::unique_ptr<RunningHost> m_running;
};

TEST_F(RecoveringWindow, AKilledWebProcessBringsTheWatchScreenBackPlayingFromTheSavedProgress) {
    Json before = play_until_saved(kCrashFilm);
    ASSERT_GT(time_of(before), 8) << before;
    ASSERT_EQ(before["route"], "/watch/" + kCrashFilm);
    std::vector<pid_t> web = web_processes();
    ASSERT_EQ(web.size(), 1u);

    ASSERT_EQ(kill(web[0], SIGKILL), 0);
    const auto killed_at = Clock::now();
    ASSERT_TRUE(replaced(web[0], 60s)) << "no web process came in place of the killed one";
    expect_back_and_playing_on(before, killed_at, "killed");
    EXPECT_NE(m_running->output().find("web process crashed; loading cinavo://localhost/watch/" +
                                       kCrashFilm + " again\n"),
              std::string::npos);
}

TEST_F(RecoveringWindow, APageThatStopsAnsweringIsEndedAfterTenSecondsAndComesBackAtItsRoute) {
    Json before = play_until_saved(kHangFilm);
    ASSERT_GT(time_of(before), 8) << before;
    std::vector<pid_t> web = web_processes();
    ASSERT_EQ(web.size(), 1u);

    ASSERT_EQ(m_host->execute_async(kHang), true);
    const auto hung_at = Clock::now();
    // A WebDriver command to the hung page would wait as long as the page; the processes tell.
    ASSERT_TRUE(replaced(web[0], 60s)) << "the hung page's process was not ended";
    const auto ended_after = Clock::now() - hung_at;
    EXPECT_GE(ended_after, 9s) << "ended before the page had been silent for ten seconds";
    EXPECT_LT(ended_after, 30s);
    std::cout << "hung: process ended after " << seconds(ended_after) << " s\n";
    expect_back_and_playing_on(before, hung_at, "hung");
    EXPECT_NE(m_running->output().find("web process stopped answering; loading "
                                       "cinavo://localhost/watch/" +
                                       kHangFilm + " again\n"),
              std::string::npos);
}

TEST_F(RecoveringWindow, APageWhoseProcessDiesAgainAtOnceEndsOnTheStartPage) {
    const std::string route = "/title/" + kTitle;
    m_host->navigate("cinavo://localhost" + route);
    // Twice the route comes back; the third failure in a row loads the start page instead.
    for (const std::string& expected : {route, route, std::string("/")}) {
        std::vector<pid_t> web = web_processes();
        ASSERT_EQ(web.size(), 1u);
        ASSERT_EQ(kill(web[0], SIGKILL), 0);
        ASSERT_TRUE(replaced(web[0], 60s));
        Json shown = wait_for(
            [&expected](const Json& s) { return s.is_object() && s["route"] == expected; }, 60s);
        ASSERT_TRUE(shown.is_object()) << "no page after the crash";
        EXPECT_EQ(shown["route"], expected);
    }
    EXPECT_NE(m_running->output().find("loading cinavo://localhost/index.html again in 1000 ms\n"),
              std::string::npos);
}

} // namespace
} // namespace cinavo
