// The watch screen in the real host: a subscriber's film plays, and the screen's full-screen
// button drives the window.
#include "support/local_service.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// Its 480p archive file is an MP4 the web view plays from a signed address.
const std::string kFilm = "the-stone-choir";

// The test's own devapi with the generated media, and the test host pointed at it.
class LocalService {
public:
    LocalService() : m_service(own_devapi(SampleMedia::generated)) {}

    // The session talks to the devapi owned by this object, so this object must outlive it. The
    // test declares the service before the host, and so destroys it after.
    HostSession start_host() {
        return HostSession(CINAVO_TEST_HOST_BINARY, pointed_at(*m_service));
    }

    // A fresh account with a paid one-month plan, signed in; its token.
    std::string subscriber_token(HostSession& host) {
        // Registers an account, starts a payment with its token and settles that payment as paid,
        // each step using the answer of the one before. The time in the e-mail keeps a later run
        // from asking for the same account. A failure anywhere in the chain ends in null instead
        // of leaving the call waiting.
        Json token = host.execute_async(R"js(
            const [service, done] = arguments;
            const post = (path, body, token) => fetch(service + path, {method: 'POST',
                headers: Object.assign({'Content-Type': 'application/json', Accept: 'application/json'},
                                       token ? {Authorization: 'Bearer ' + token} : {}),
                body: JSON.stringify(body)}).then((r) => r.json());
            const email = 'host-watch-' + Date.now() + '@cinavo.test';
            (async () => {
                const account = await post('/api/v1/auth/register-token', {name: 'بیننده', email,
                    password: 'watcher-pass-1', password_confirmation: 'watcher-pass-1',
                    device_name: 'host test'});
                const token = account.data.access_token;
                const started = await post('/api/v1/subscription-payments', {plan_id: '1',
                    gateway: 'payping', return_url: 'cinavo://subscription/result'}, token);
                await post('/__dev/payments/' + started.data.payment.id + '/settle', {status: 'paid'});
                return token;
            })().then(done, () => done(null));)js",
                                        {m_service->origin()});
        // An ASSERT macro returns without a value and cannot be used here, so a failure is
        // recorded and an empty string returned, on which the caller stops.
        EXPECT_TRUE(token.is_string()) << "the devapi made no subscriber";
        return token.is_string() ? token.get<std::string>() : std::string{};
    }

private:
    std::unique_ptr<DevApi> m_service;
};

// Presses the first button with this accessible name once it is drawn, bringing the hidden
// controls back first with a press on the screen.
bool press(HostSession& host, const std::string& label) {
    // Looks every 100 ms and gives up with false after 30 seconds without a match, so callers need
    // no wait of their own between a press and the button it brings up. The label must equal the
    // whole accessible name or the whole text, spaces included.
    return host.execute_async(R"js(
        const [label, done] = arguments;
        const started = Date.now();
        const timer = setInterval(() => {
            const button = [...document.querySelectorAll('button')].find((b) =>
                b.getAttribute('aria-label') === label || b.textContent === label);
            if (!button) {
                const video = document.querySelector('video');
                if (video) video.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));
                if (Date.now() - started > 30000) { clearInterval(timer); done(false); }
                return;
            }
            clearInterval(timer);
            button.click();
            done(true);
        }, 100);)js",
                              Json::array({label})) == true;
}

// Gives null while the page has no video element, so callers check for an object before they read
// a field. The media error is null until the element fails.
Json video_state(HostSession& host) {
    return host.execute(R"js(
        const video = document.querySelector('video');
        return video ? {ready: video.readyState, time: video.currentTime, source: video.currentSrc,
                        paused: video.paused, mediaError: video.error && video.error.code}
                     : null;)js");
}

TEST(PlaybackWindow, ASubscriberPlaysAnArchiveFilmAndTheButtonTogglesFullScreen) {
    LocalService service;
    HostSession host = service.start_host();
    const std::string token = service.subscriber_token(host);
    ASSERT_FALSE(token.empty());
    // The token goes to the host before the watch address is opened, so that page starts out
    // signed in.
    ASSERT_EQ(host.invoke("set_access_token", {{"token", token}}), Json({{"ok", nullptr}}));
    host.navigate("cinavo://localhost/watch/" + kFilm);
    host.wait_for_document();

    // The first press opens the menu that holds the quality, the second picks from it.
    ASSERT_TRUE(press(host, "انتخاب کیفیت و نسخه صدا"));
    ASSERT_TRUE(press(host, "480p"));
    Json state;
    // Waits about 30 seconds at most. Ready state 2 means the current frame is there, and a time
    // past 0.5 shows that playback has moved as well.
    for (int attempt = 0; attempt < 300; ++attempt) {
        state = video_state(host);
        if (state.is_object() && state["ready"].get<int>() >= 2 &&
            state["time"].get<double>() > 0.5)
            break;
        std::this_thread::sleep_for(100ms);
    }
    // The loop may have run out with null, from which no time could be read.
    ASSERT_TRUE(state.is_object()) << "no player";
    ASSERT_GT(state["time"].get<double>(), 0.5) << "the film did not start: " << state;
    // The question mark closes the match, so the address has to carry a query after the file name,
    // as a signed one does.
    EXPECT_NE(
        state["source"].get<std::string>().find("/media/archive/" + kFilm + "/dubbed-480p.mp4?"),
        std::string::npos)
        << state;
    // 1.5 seconds of waiting must bring more than 0.5 seconds of film, which leaves room for a
    // slow machine: from 0.6 the time has to pass 1.1.
    const double first = state["time"].get<double>();
    std::this_thread::sleep_for(1500ms);
    EXPECT_GT(video_state(host)["time"].get<double>(), first + 0.5) << "playback does not advance";

    // Establishes the windowed state first, so that a later true can be put down to the button.
    ASSERT_EQ(host.invoke("window.is_fullscreen"), Json({{"ok", false}}));
    ASSERT_TRUE(press(host, "نمایش تمام صفحه"));
    bool entered = false;
    for (int attempt = 0; attempt < 100 && !entered; ++attempt) {
        std::this_thread::sleep_for(100ms);
        // The host's answer alone would not show that the page was given the larger area, so its
        // width is checked too. This needs a display wider than 1280 CSS pixels.
        entered = host.invoke("window.is_fullscreen") == Json({{"ok", true}}) &&
                  host.execute("return innerWidth > 1280") == true;
    }
    // Not fatal, so the way back is still tried.
    EXPECT_TRUE(entered) << "the window did not go full screen";
    // The button now offers the way back, and takes it.
    ASSERT_TRUE(press(host, "خروج از تمام صفحه"));
    bool left = false;
    for (int attempt = 0; attempt < 100 && !left; ++attempt) {
        std::this_thread::sleep_for(100ms);
        left = host.invoke("window.is_fullscreen") == Json({{"ok", false}});
    }
    EXPECT_TRUE(left) << "the window stayed in full screen";
    // Finding the first label again shows that the button followed the window back.
    EXPECT_TRUE(press(host, "نمایش تمام صفحه"));
}

} // namespace
} // namespace cinavo
