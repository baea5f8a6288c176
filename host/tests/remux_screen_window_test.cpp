// The watch screen in the real host on the devapi's Matroska files: a subscriber signs in, opens
// a film from its title page and it plays by itself through the remux adapter, with the dub the
// file flags as default; a seek past the converted media plays on; and every title and episode
// of the catalogue opens on its Matroska file and plays (or, for the video-only sample, says it
// cannot). The test host is pointed at a devapi of the test's own.
#include "support/local_service.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// Its first option is the dubbed 720p Matroska file, the sample with two audio tracks.
const std::string kFilm = "the-silent-river";
const std::string kFilmFile = "/media/files/the-silent-river/dubbed-720p.mkv";
const std::string kUnplayable = "این نسخهٔ ویدئو قابل پخش نیست؛ کیفیت دیگری را انتخاب کنید.";

// A fresh account with a paid one-month plan; its e-mail and password.
const char* const kMakeSubscriber = R"js(
    const done = arguments[arguments.length - 1];
    const [service] = arguments;
    const post = (path, body, token) => fetch(service + path, { method: 'POST',
        headers: Object.assign({ 'Content-Type': 'application/json', Accept: 'application/json' },
                               token ? { Authorization: 'Bearer ' + token } : {}),
        body: JSON.stringify(body) }).then((r) => r.json());
    const email = 'remux-watch-' + Date.now() + '@cinavo.test';
    const password = 'watcher-pass-1';
    (async () => {
        const account = await post('/api/v1/auth/register-token', { name: 'بیننده', email, password,
            password_confirmation: password, device_name: 'remux screen test' });
        const token = account.data.access_token;
        const started = await post('/api/v1/subscription-payments', { plan_id: '1',
            gateway: 'payping', return_url: 'cinavo://subscription/result' }, token);
        if (!started.success) throw new Error(JSON.stringify([account, started]));
        await post('/__dev/payments/' + started.data.payment.id + '/settle', { status: 'paid' });
        return { email, password };
    })().then(done, (error) => done({ failed: String(error) }));)js";

// Types into the sign-in form's fields as a user would and presses its submit button.
const char* const kSignIn = R"js(
    const done = arguments[arguments.length - 1];
    const [email, password] = arguments;
    const started = Date.now();
    const field = (label) => {
        const tag = [...document.querySelectorAll('label')].find((l) => l.textContent === label);
        return tag ? document.getElementById(tag.htmlFor) : null;
    };
    const type = (input, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const timer = setInterval(() => {
        const [mail, secret] = [field('ایمیل'), field('رمز عبور')];
        const submit = [...document.querySelectorAll('button[type=submit], button')]
            .find((b) => b.textContent.trim() === 'ورود');
        if (!mail || !secret || !submit) {
            if (Date.now() - started > 30000) { clearInterval(timer); done(false); }
            return;
        }
        clearInterval(timer);
        type(mail, email);
        type(secret, password);
        setTimeout(() => { submit.click(); done(true); }, 100);
    }, 100);)js";

// Presses the first button whose text or accessible name is the label, once it is drawn.
const char* const kPress = R"js(
    const [label, done] = arguments;
    const started = Date.now();
    const timer = setInterval(() => {
        const button = [...document.querySelectorAll('button')].find((b) =>
            b.getAttribute('aria-label') === label || b.textContent.trim() === label);
        if (button) {
            clearInterval(timer);
            button.click();
            done(true);
        } else if (Date.now() - started > 30000) {
            clearInterval(timer);
            done(false);
        }
    }, 100);)js";

// Counts every append to a media source buffer from now on.
const char* const kCountAppends = R"js(
    window.__appends = 0;
    const append = SourceBuffer.prototype.appendBuffer;
    SourceBuffer.prototype.appendBuffer = function (data) {
        window.__appends += 1;
        return append.call(this, data);
    };)js";

const char* const kVideoState = R"js(
    const video = document.querySelector('video');
    const text = document.body.textContent;
    // What the screen says of its failures and rebuilds, for the reports below.
    const screen = document.querySelector('[data-playback-rebuilds]');
    const recovery = { failure: screen?.dataset.playbackFailure ?? null,
                       rebuilds: screen ? Number(screen.dataset.playbackRebuilds) : null };
    if (!video) return { video: false, unplayable: text.includes(arguments[0]), ...recovery };
    const ranges = [];
    for (let i = 0; i < video.buffered.length; i++)
        ranges.push([video.buffered.start(i), video.buffered.end(i)]);
    return { video: true, source: video.currentSrc, time: video.currentTime, paused: video.paused,
             ready: video.readyState, ranges, appends: window.__appends ?? null,
             tracks: video.audioTracks ? [...video.audioTracks].map((t) => t.language) : null,
             unplayable: text.includes(arguments[0]), seeking: video.seeking,
             mediaError: video.error && video.error.code, seeks: window.__seeks ?? null,
             overlaps: window.__overlaps ?? null, ...recovery };)js";

// Counts the element's seeks from now on, and those that start while another runs.
const char* const kCountSeeks = R"js(
    const video = document.querySelector('video');
    window.__seeks = 0;
    window.__overlaps = 0;
    let running = false;
    video.addEventListener('seeking', () => {
        window.__seeks += 1;
        if (running) window.__overlaps += 1;
        running = true;
    });
    video.addEventListener('seeked', () => { running = false; });)js";

// Ten presses of the right arrow key, 30 ms apart, as a held key repeats on the desktop by default.
const char* const kHoldArrowKey = R"js(
    const done = arguments[arguments.length - 1];
    let press = 0;
    const timer = setInterval(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowRight', key: 'ArrowRight',
                                                            bubbles: true }));
        if (++press < 10) return;
        clearInterval(timer);
        done(true);
    }, 30);)js";

// Sets a fault of the devapi's control surface.
const char* const kFault = R"js(
    const done = arguments[arguments.length - 1];
    const [origin, fault] = arguments;
    fetch(origin + '/__dev/faults', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                      body: JSON.stringify(fault) })
        .then((r) => done(r.status), (error) => done(String(error)));)js";

// The file each title and episode opens on, as the watch screen picks it: the first file of the
// first quality of the first audio variant; for a series, of every episode of every season.
const char* const kCatalogueSources = R"js(
    const done = arguments[arguments.length - 1];
    const [service] = arguments;
    const read = (path) => fetch(service + '/api/v1/' + path, { headers: { Accept: 'application/json' } })
        .then((r) => r.json());
    const first = (variants) => variants?.[0]?.qualities?.[0]?.titles?.[0]?.files?.[0];
    (async () => {
        const slugs = [];
        for (let page = 1; ; page++) {
            const listed = await read('movies?per_page=100&page=' + page);
            slugs.push(...listed.data.map((t) => t.slug));
            if (!listed.meta.pagination.has_more) break;
        }
        const sources = [];
        for (const slug of slugs) {
            const title = (await read('movies/' + slug)).data;
            if (title.type === 'series') {
                for (const season of title.downloads)
                    for (const episode of season.episodes)
                        sources.push({ slug, season: season.season, episode: episode.episode,
                                       file: first(episode.audio_variants) });
            } else {
                sources.push({ slug, file: first(title.downloads) });
            }
        }
        return sources.filter((s) => s.file?.download_url.endsWith('.mkv')).map((s) => ({
            slug: s.slug, season: s.season, episode: s.episode, size: s.file.size_bytes }));
    })().then(done, (error) => done({ failed: String(error) }));)js";

class RemuxWatchScreen : public LocalServiceTest {
protected:
    void SetUp() override {
        start_service_and_host(CINAVO_TEST_HOST_BINARY);
        Json account = m_host->execute_async(kMakeSubscriber, {m_service->origin()});
        ASSERT_FALSE(account.contains("failed")) << account;

        m_host->navigate("cinavo://localhost/login");
        m_host->wait_for_document();
        ASSERT_EQ(m_host->execute_async(kSignIn, {account["email"], account["password"]}), true);
        bool signed_in = false;
        for (int attempt = 0; attempt < 100 && !signed_in; ++attempt) {
            std::this_thread::sleep_for(100ms);
            signed_in = m_host->invoke("get_access_token")["ok"].is_string();
        }
        ASSERT_TRUE(signed_in) << "the sign-in stored no token";
        // The profile outlives the test, and a watch screen opened at its address resumes from
        // the progress an earlier test saved.
        save_progress(std::nullopt);
    }

    // The film's saved progress, or none.
    void save_progress(std::optional<double> position) {
        m_host->execute(R"js(
            const [slug, position] = arguments;
            localStorage.setItem('cinavo.local-progress', JSON.stringify(position === null ? [] :
                [{ slug, title: slug, position, duration: 120, updatedAt: new Date().toISOString() }]));)js",
                        {kFilm, position ? Json(*position) : Json()});
    }

    void start_host() {
        m_host.reset();
        m_host = std::make_unique<HostSession>(CINAVO_TEST_HOST_BINARY, pointed_at(*m_service));
        m_host->navigate("cinavo://localhost/");
        m_host->wait_for_document();
    }

    bool press(const std::string& label) {
        return m_host->execute_async(kPress, Json::array({label})) == true;
    }

    Json state() { return m_host->execute(kVideoState, Json::array({kUnplayable})); }

    Json fault(const Json& wanted) {
        return m_host->execute_async(kFault, {m_service->origin(), wanted});
    }

    // Polls the screen until the condition holds or the time runs out; the last state either way.
    template <typename Condition> Json wait_for(Condition condition, std::chrono::seconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        Json current = state();
        while (!condition(current) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            current = state();
        }
        return current;
    }

    // A seek far past the converted media: it lands on the key frame at or before the target (key
    // frames every 3 seconds, so 78 for 80, its first frame shown a few frames later) and plays on.
    testing::AssertionResult seeks_and_plays_on() {
        m_host->execute("document.querySelector('video').currentTime = 80;");
        Json sought = wait_for([](const Json& s) { return s.value("time", 0.0) > 83; }, 60s);
        bool from_key_frame = false;
        for (const Json& range : sought["ranges"])
            from_key_frame |= range[0].get<double>() >= 78 && range[0].get<double>() < 78.2;
        if (sought.value("time", 0.0) > 83 && from_key_frame && !sought["unplayable"].get<bool>())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "after a seek to 80: " << sought.dump();
    }
};

double time_of(const Json& state) {
    return state.value("time", 0.0);
}

TEST_F(RemuxWatchScreen, AMatroskaFilmPlaysByItselfWithItsDefaultDubAndPlaysOnAfterASeek) {
    m_host->navigate("cinavo://localhost/title/" + kFilm);
    m_host->wait_for_document();
    m_host->execute(kCountAppends);
    ASSERT_TRUE(press("تماشا"));

    // Nothing here presses play: the screen starts the player, and the media starts at zero.
    Json started = wait_for([](const Json& s) { return time_of(s) > 3; }, 60s);
    ASSERT_GT(time_of(started), 3) << started;
    EXPECT_TRUE(started["source"].get<std::string>().starts_with("blob:")) << started;
    EXPECT_FALSE(started["paused"].get<bool>()) << started;
    // The file's default-flagged audio track is its second one, the Persian dub.
    EXPECT_EQ(started["tracks"], Json::array({"fa"})) << started;
    // Three pieces reach 25 seconds past the start; converting them again would append more.
    EXPECT_LE(started["appends"].get<int>(), 4) << started;

    // As the native control's slider does: far past what was converted.
    m_host->execute("document.querySelector('video').currentTime = 80;");
    Json sought = wait_for([](const Json& s) { return time_of(s) > 83; }, 60s);
    EXPECT_GT(time_of(sought), 83) << sought;
    EXPECT_FALSE(sought["unplayable"].get<bool>()) << sought;
    bool from_key_frame = false;
    // Key frames every 3 seconds: the one at or before 80 is at 78.
    for (const Json& range : sought["ranges"])
        from_key_frame |= range[0].get<double>() >= 78 && range[0].get<double>() < 78.2;
    EXPECT_TRUE(from_key_frame) << sought;
}

// Each entry opens at its own address, as a reload would, and is left through the screen's back
// button before the next one, as a user leaves it: the screen lets go of its player and media
// source, where a page torn down with a live media source has hung WebKit's media pipeline (and
// with it the web process and every WebDriver command after it). A fresh host every so many
// entries keeps the web process from growing with every page life.
TEST_F(RemuxWatchScreen, EveryMatroskaTitleAndEpisodeOfTheCataloguePlays) {
    constexpr std::size_t kEntriesPerHost = 50;
    Json sources = m_host->execute_async(kCatalogueSources, {m_service->origin()});
    ASSERT_TRUE(sources.is_array()) << sources;
    ASSERT_GT(sources.size(), 50u) << sources;
    const auto video_only =
        std::filesystem::file_size(testing_support::media_folder() / "h264-video-only.mkv");

    std::string failures;
    int unplayable = 0;
    std::set<std::uintmax_t> sought;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const Json& source = sources[index];
        std::string route = "watch/" + source["slug"].get<std::string>();
        if (source["season"].is_number())
            route += "?season=" + std::to_string(source["season"].get<int>()) +
                     "&episode=" + std::to_string(source["episode"].get<int>());
        // The sample without audio cannot play; the screen says so. The other one plays with its
        // default-flagged audio track, the second of the file, the Persian dub.
        const auto size = source["size"].get<std::uintmax_t>();
        const bool plays = size != video_only;
        unplayable += plays ? 0 : 1;
        try {
            if (index > 0 && index % kEntriesPerHost == 0)
                start_host();
            m_host->navigate("cinavo://localhost/" + route);
            Json reached = wait_for(
                [plays](const Json& s) {
                    return plays ? time_of(s) > 0.5 : s["unplayable"].get<bool>();
                },
                60s);
            bool ok = plays ? time_of(reached) > 0.5 && !reached["unplayable"].get<bool>() &&
                                  reached["tracks"] == Json::array({"fa"})
                            : reached["unplayable"].get<bool>();
            if (!ok)
                failures += route + " " + reached.dump() + "\n";
            if (ok && plays && sought.insert(size).second) {
                testing::AssertionResult seek = seeks_and_plays_on();
                if (!seek)
                    failures += route + " " + seek.message() + "\n";
            }
            // The controls hide a few seconds into playback; a pointer move over the player
            // shows them again, as it does for a user.
            m_host->execute("document.querySelector('video')?.dispatchEvent("
                            "new PointerEvent('pointermove', { bubbles: true }));");
            if (!press("بازگشت"))
                failures += route + " has no back button\n";
            Json left = wait_for([](const Json& s) { return !s["video"].get<bool>(); }, 30s);
            if (left["video"].get<bool>())
                failures += route + " still shows its player after leaving\n";
        } catch (const std::exception& error) {
            // A hung web process answers nothing more; the rest of the walk goes on in a new host.
            failures += route + " " + error.what() + "\n";
            start_host();
        }
    }
    EXPECT_TRUE(failures.empty()) << failures;
    // The seed gives every fifth title the video-only sample; the others all play.
    EXPECT_GT(unplayable, 0);
    EXPECT_LT(unplayable * 3, static_cast<int>(sources.size()));
    EXPECT_FALSE(sought.empty());
}

// A held arrow key on the watch screen: ten seeks of 10 seconds within a second reach the element
// as the first and then the last target, one after the other, and playback goes on from there.
TEST_F(RemuxWatchScreen, AHeldArrowKeySeeksOnceToWhereItWasHeadingAndPlaysOn) {
    m_host->navigate("cinavo://localhost/watch/" + kFilm);
    Json started = wait_for([](const Json& s) { return time_of(s) > 2; }, 60s);
    ASSERT_GT(time_of(started), 2) << started;
    m_host->execute(kCountSeeks);
    const double from = time_of(state());
    ASSERT_EQ(m_host->execute_async(kHoldArrowKey), true);
    Json sought = wait_for([from](const Json& s) { return time_of(s) > from + 101; }, 60s);
    EXPECT_GT(time_of(sought), from + 101) << sought;
    EXPECT_LT(time_of(sought), from + 106) << sought;
    // A seek into media already buffered ends before the next press, so the element may see a
    // few; never ten, and never two at once.
    EXPECT_LT(sought["seeks"].get<int>(), 10) << sought;
    EXPECT_EQ(sought["overlaps"], 0) << sought;
    EXPECT_FALSE(sought["unplayable"].get<bool>()) << sought;
    // WebKit now and then fails a seek into media it holds (media error 4, with no append or
    // removal running); the screen's one rebuild then goes on at the target the keys were heading
    // for.
    EXPECT_LE(sought["rebuilds"].get<int>(), 1) << sought;
}

// A screen opened at its address (as after a reload, or the host bringing back a crashed page)
// starts from the saved progress: the player takes in the first piece, the adapter converts from
// the key frame at or before the saved position (87.021 for 90), far enough on that the feed
// would give up the first piece or evict it, and the first start plays from there, with no
// rebuild.
TEST_F(RemuxWatchScreen, AReopenedScreenPlaysOnFromTheSavedProgress) {
    save_progress(90);
    m_host->navigate("cinavo://localhost/watch/" + kFilm);
    Json resumed = wait_for([](const Json& s) { return time_of(s) > 92; }, 60s);
    EXPECT_GT(time_of(resumed), 92) << resumed;
    EXPECT_LT(time_of(resumed), 105) << resumed;
    EXPECT_EQ(resumed["rebuilds"], 0) << resumed;
}

// The first answer for the film's file is cut short after three megabytes (about 21 seconds); a
// seek to 60 then lands past where that file runs out. The screen builds its source again where
// it stood, the new adapter reads the whole file, and playback goes on from the key frame at or
// before 60: key frames come every 3 seconds, 21 ms in, so that is the one at 57.021 (its first
// frame shown a few frames later).
TEST_F(RemuxWatchScreen, AFailureMidPlayIsRebuiltWhereItStoodAndPlaysOn) {
    ASSERT_EQ(fault({{"path", kFilmFile}, {"truncate_at_bytes", 3000000}, {"count", 1}}), 200);
    m_host->navigate("cinavo://localhost/watch/" + kFilm);
    Json started = wait_for([](const Json& s) { return time_of(s) > 3; }, 60s);
    ASSERT_GT(time_of(started), 3) << started;
    m_host->execute("document.querySelector('video').currentTime = 60;");
    Json resumed = wait_for([](const Json& s) { return time_of(s) > 62; }, 60s);
    EXPECT_GT(time_of(resumed), 62) << resumed;
    EXPECT_EQ(resumed["rebuilds"], 1) << resumed;
    EXPECT_EQ(resumed["failure"], "Truncated media") << resumed;
    EXPECT_FALSE(resumed["unplayable"].get<bool>()) << resumed;
    bool from_key_frame = false;
    for (const Json& range : resumed["ranges"])
        from_key_frame |= range[0].get<double>() >= 57 && range[0].get<double>() < 57.2;
    EXPECT_TRUE(from_key_frame) << resumed;
}

// The film's file answered as a file cut short after three megabytes (about 21 seconds of its two
// minutes), or as an error page with a success status: the screen plays what there is, rebuilds
// its source once where it stood, and then says the file cannot play, where it used to wait for
// ever or show nothing.
struct BrokenFile {
    const char* name;
    Json fault;
    // How the screen's last failure may begin. On a loaded machine WebKit now and then fails on
    // its own where the cut-short media runs out ("media error 4: Failed to push buffer") before
    // the adapter does; the screen ends the same way.
    std::vector<std::string> failures;
    // Saved progress the screen resumes from: its rebuild then starts where the failed source did.
    std::optional<double> saved;
};

class RemuxWatchScreenBrokenFile : public RemuxWatchScreen,
                                   public testing::WithParamInterface<BrokenFile> {};

TEST_P(RemuxWatchScreenBrokenFile, EndsWithTheUnplayableMessage) {
    Json wanted = GetParam().fault;
    wanted["path"] = kFilmFile;
    ASSERT_EQ(fault(wanted), 200);
    save_progress(GetParam().saved);
    m_host->navigate("cinavo://localhost/watch/" + kFilm);
    Json ended = wait_for([](const Json& s) { return s["unplayable"].get<bool>(); }, 120s);
    EXPECT_TRUE(ended["unplayable"].get<bool>()) << ended;
    const std::string failure = ended.value("failure", Json("")).get<std::string>();
    bool known = false;
    for (const std::string& start : GetParam().failures)
        known |= failure.starts_with(start);
    EXPECT_TRUE(known) << ended;
    EXPECT_EQ(ended["rebuilds"], 1) << ended;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RemuxWatchScreenBrokenFile,
    testing::Values(BrokenFile{"CutShort",
                               {{"truncate_at_bytes", 3000000}},
                               {"Truncated media", "media error 4"},
                               std::nullopt},
                    BrokenFile{"NoMedia",
                               {{"status", 200}, {"html", "<h1>Service unavailable</h1>"}},
                               {"Unrecognised container"},
                               std::nullopt},
                    BrokenFile{"NoMediaOnAReopenedScreen",
                               {{"status", 200}, {"html", "<h1>Service unavailable</h1>"}},
                               {"Unrecognised container"},
                               40}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

} // namespace
} // namespace cinavo
