// The remux adapter inside the real host: the page loads the adapter's own chunk, hands it a
// media address of the service and plays what it answers in a video element. Media addresses
// must be on the service's origin, so these tests point the test host at a devapi of their own.
#include "support/local_service.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The adapter's chunk as the host embeds it; its name carries a content hash.
std::string adapter_chunk() {
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(CINAVO_INTERFACE_DIST) / "assets")) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("desktop-media-") && name.ends_with(".js"))
            return "/assets/" + name;
    }
    return {};
}

// Signs the seed VIP in and sorts the catalogue's media addresses by container; of the two
// Matroska samples the one without audio is the smaller.
const char* const kFindMedia = R"js(
    const done = arguments[arguments.length - 1];
    const [origin] = arguments;
    (async () => {
        const api = origin + '/api/v1/';
        const signIn = await fetch(api + 'auth/token', { method: 'POST',
            headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
            body: JSON.stringify({ email: 'vip@cinavo.test', password: 'cinavo-vip-1',
                                   device_name: 'remux test' }) });
        const token = (await signIn.json()).data.access_token;
        const auth = { Authorization: 'Bearer ' + token, Accept: 'application/json' };
        const list = await (await fetch(api + 'movies?per_page=40', { headers: auth })).text();
        const slugs = [...new Set([...list.matchAll(/"slug":"([^"]+)"/g)].map((m) => m[1]))];
        const paths = new Set();
        for (const slug of slugs) {
            const detail = await (await fetch(api + 'movies/' + slug, { headers: auth })).text();
            for (const m of detail.matchAll(/\/media\/(?:files|archive)\/[^"?]+/g)) paths.add(m[0]);
        }
        const bySize = new Map();
        for (const path of [...paths].filter((p) => p.endsWith('.mkv'))) {
            const head = await fetch(origin + path, { method: 'HEAD', headers: auth });
            bySize.set(Number(head.headers.get('Content-Length')), path);
        }
        const sizes = [...bySize.keys()].sort((a, b) => a - b);
        const find = (suffix) => [...paths].find((p) => p.endsWith(suffix));
        done({ token, videoOnly: bySize.get(sizes[0]), twoAudio: bySize.get(sizes[sizes.length - 1]),
               mp4: find('.mp4'), webm: find('.webm'), sizes });
    })().catch((error) => done({ failed: String(error) }));)js";

// Starts the adapter on a muted video element; what it answers is kept on window.__remux, and
// every append to a source buffer is counted. As the player does, the page seeks through a seek
// queue that waits for the adapter's buffer, steps over a short gap before the buffered media and
// seeks again where a seek was left unfinished.
const char* const kStart = R"js(
    const done = arguments[arguments.length - 1];
    const [chunk, url, token] = arguments;
    (async () => {
        const { createDesktopMedia, createSeekQueue, createStallWatch } = await import(chunk);
        const video = document.createElement('video');
        video.muted = true;
        document.body.append(video);
        const state = { video, handed: null, errors: [], appends: 0, seeks: 0, queue: null };
        window.__remux = state;
        video.addEventListener('seeking', () => { state.seeks += 1; });
        const append = SourceBuffer.prototype.appendBuffer;
        SourceBuffer.prototype.appendBuffer = function (data) {
            state.appends += 1;
            return append.call(this, data);
        };
        state.dispose = createDesktopMedia(url, () => video.currentTime, (address, gate) => {
            state.handed = address;
            state.queue = createSeekQueue(video, gate);
            const watchStall = createStallWatch(video, state.queue);
            setInterval(watchStall, 250);
            video.addEventListener('waiting', watchStall);
            video.addEventListener('loadeddata', watchStall);
            video.src = address;
            video.play().catch(() => undefined);
        }, (error) => state.errors.push(String((error && error.message) || error)),
        token ? { Authorization: 'Bearer ' + token } : undefined);
        done(true);
    })().catch((error) => done({ failed: String(error) }));)js";

const char* const kState = R"js(
    const state = window.__remux;
    const ranges = [];
    for (let i = 0; i < state.video.buffered.length; i++)
        ranges.push([state.video.buffered.start(i), state.video.buffered.end(i)]);
    const tracks = state.video.audioTracks
        ? [...state.video.audioTracks].map((t) => t.language) : null;
    return { handed: state.handed, errors: state.errors, appends: state.appends, seeks: state.seeks,
             time: state.video.currentTime, ranges, tracks, seeking: state.video.seeking,
             ready: state.video.readyState, mediaError: state.video.error && state.video.error.code };)js";

// Sets a fault of the devapi's control surface, or with none, lifts every fault again.
const char* const kFault = R"js(
    const done = arguments[arguments.length - 1];
    const [origin, fault] = arguments;
    fetch(origin + '/__dev/faults', fault
        ? { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(fault) }
        : { method: 'DELETE' })
        .then((r) => done(r.status), (error) => done(String(error)));)js";

// Polls the page's state until the condition holds or the time runs out; the last state either way.
template <typename Condition>
Json wait_for(HostSession& host, Condition condition, std::chrono::seconds limit = 60s) {
    auto until = std::chrono::steady_clock::now() + limit;
    Json state = host.execute(kState);
    while (!condition(state) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
        state = host.execute(kState);
    }
    return state;
}

class RemuxInTheHost : public LocalServiceTest {
protected:
    void SetUp() override {
        m_chunk = adapter_chunk();
        ASSERT_FALSE(m_chunk.empty()) << "the interface build has no desktop-media chunk";
        start_service_and_host(CINAVO_TEST_HOST_BINARY);
        m_media = m_host->execute_async(kFindMedia, {m_service->origin()});
        ASSERT_FALSE(m_media.contains("failed")) << m_media;
        ASSERT_EQ(m_media["sizes"].size(), 2u) << m_media;
    }

    Json fault(const Json& wanted) {
        return m_host->execute_async(kFault, {m_service->origin(), wanted});
    }

    void start(const std::string& path) {
        Json started =
            m_host->execute_async(kStart, {m_chunk, m_service->origin() + path, m_media["token"]});
        ASSERT_EQ(started, true) << started;
    }

    std::string m_chunk;
    Json m_media;
};

TEST_F(RemuxInTheHost, AMatroskaPlaysWithItsDefaultAudioTrack) {
    start(m_media["twoAudio"]);
    Json state = wait_for(*m_host, [](const Json& s) { return s["time"].get<double>() > 2; });
    EXPECT_TRUE(state["handed"].get<std::string>().starts_with("blob:")) << state;
    EXPECT_TRUE(state["errors"].empty()) << state;
    EXPECT_GT(state["time"].get<double>(), 2) << state;
    // The default-flagged track is the second one of the file, the Persian dub.
    EXPECT_EQ(state["tracks"], Json::array({"fa"})) << state;
    // Conversion runs about 25 seconds ahead of playback, not to the end of the file.
    Json later = wait_for(
        *m_host, [](const Json&) { return false; }, 3s);
    ASSERT_FALSE(later["ranges"].empty()) << later;
    double buffered_end = later["ranges"].back()[1].get<double>();
    EXPECT_GT(buffered_end, later["time"].get<double>() + 20) << later;
    EXPECT_LT(buffered_end, later["time"].get<double>() + 45) << later;
}

TEST_F(RemuxInTheHost, SeekingPastTheConvertedMediaRestartsAtTheKeyFrameBeforeTheTarget) {
    start(m_media["twoAudio"]);
    wait_for(*m_host, [](const Json& s) { return s["time"].get<double>() > 1; });
    m_host->execute("window.__remux.video.currentTime = 80;");
    Json state = wait_for(*m_host, [](const Json& s) { return s["time"].get<double>() > 81; });
    EXPECT_GT(state["time"].get<double>(), 81) << state;
    bool starts_at_key_frame = false;
    // Key frames every 3 seconds from the start: the one at or before 80 is at 78 (its first
    // frame shown a few frames later).
    for (const Json& range : state["ranges"])
        starts_at_key_frame |= range[0].get<double>() >= 78 && range[0].get<double>() < 78.2;
    EXPECT_TRUE(starts_at_key_frame) << state;
    EXPECT_TRUE(state["errors"].empty()) << state;
}

TEST_F(RemuxInTheHost, WebMAndMp4AreHandedBackUnconverted) {
    for (const char* kind : {"webm", "mp4"}) {
        std::string path = m_media[kind];
        start(path);
        Json state = wait_for(*m_host, [](const Json& s) { return !s["handed"].is_null(); });
        EXPECT_EQ(state["handed"], m_service->origin() + path) << kind;
        EXPECT_EQ(state["appends"], 0) << kind;
        m_host->execute("window.__remux.dispose(); window.__remux.video.remove();");
    }
}

TEST_F(RemuxInTheHost, AVideoOnlyMatroskaFailsWithAMissingTrack) {
    start(m_media["videoOnly"]);
    Json state = wait_for(*m_host, [](const Json& s) { return !s["errors"].empty(); });
    EXPECT_EQ(state["errors"], Json::array({"Missing media track"})) << state;
    EXPECT_TRUE(state["handed"].is_null()) << state;
}

TEST_F(RemuxInTheHost, LeavingDuringAConversionAppendsNothingMore) {
    start(m_media["twoAudio"]);
    wait_for(*m_host, [](const Json& s) { return s["appends"].get<int>() >= 1; });
    m_host->execute("window.__remux.dispose();");
    Json at_dispose = m_host->execute(kState);
    Json later = wait_for(
        *m_host, [](const Json&) { return false; }, 3s);
    EXPECT_EQ(later["appends"], at_dispose["appends"]) << later;
    EXPECT_TRUE(later["errors"].empty()) << later;
}

// Every answer for the file breaks off after a megabyte, about seven seconds of its media, until
// the first piece plays: its twelve seconds take a resumption from the byte reached, since a
// request from the start would break at the same place again and one from elsewhere would hand
// the demultiplexer bytes that do not belong there. The cuts are lifted then (a request that
// fails twice in a row is final), and playback goes on.
TEST_F(RemuxInTheHost, BodiesCutMidTransferAreResumedAndPlaybackGoesOn) {
    const std::string path = m_media["twoAudio"];
    ASSERT_EQ(fault({{"path", path}, {"drop_after_bytes", 1024 * 1024}}), 200);
    start(path);
    Json cut = wait_for(
        *m_host, [](const Json& s) { return s["time"].get<double>() > 1; }, 60s);
    ASSERT_GT(cut["time"].get<double>(), 1) << cut;
    ASSERT_EQ(fault(nullptr), 200);
    Json state = wait_for(
        *m_host, [](const Json& s) { return s["time"].get<double>() > 15; }, 120s);
    EXPECT_GT(state["time"].get<double>(), 15) << state;
    EXPECT_TRUE(state["errors"].empty()) << state;
}

// The file is served as if it ended after three megabytes, about 21 seconds of media, while its
// header still promises two minutes. What there is plays; then, where the player would wait for
// ever, the adapter gives up.
TEST_F(RemuxInTheHost, AMatroskaCutShortPlaysWhatItHoldsAndThenFails) {
    const std::string path = m_media["twoAudio"];
    ASSERT_EQ(fault({{"path", path}, {"truncate_at_bytes", 3000000}}), 200);
    start(path);
    Json state = wait_for(
        *m_host, [](const Json& s) { return !s["errors"].empty(); }, 90s);
    EXPECT_EQ(state["errors"], Json::array({"Truncated media"})) << state;
    EXPECT_GT(state["time"].get<double>(), 15) << state;
}

TEST_F(RemuxInTheHost, ASeekPastWhereAMatroskaIsCutShortFailsAtOnce) {
    const std::string path = m_media["twoAudio"];
    ASSERT_EQ(fault({{"path", path}, {"truncate_at_bytes", 3000000}}), 200);
    start(path);
    wait_for(*m_host, [](const Json& s) { return s["time"].get<double>() > 1; });
    m_host->execute("window.__remux.queue.seek(60);");
    Json state = wait_for(
        *m_host, [](const Json& s) { return !s["errors"].empty(); }, 30s);
    EXPECT_EQ(state["errors"], Json::array({"Truncated media"})) << state;
}

// An error page answered with a success status in place of the file: no container recognises it.
TEST_F(RemuxInTheHost, ABodyThatNoContainerRecognisesFails) {
    const std::string path = m_media["twoAudio"];
    ASSERT_EQ(fault({{"path", path}, {"status", 200}, {"html", "<h1>Service unavailable</h1>"}}),
              200);
    start(path);
    Json state = wait_for(
        *m_host, [](const Json& s) { return !s["errors"].empty(); }, 30s);
    EXPECT_EQ(state["errors"], Json::array({"Unrecognised container"})) << state;
    EXPECT_TRUE(state["handed"].is_null()) << state;
}

} // namespace
} // namespace cinavo
