// Downloads as the user meets them in the real host: the download button, the downloads tab with
// its cards and its alert dialog, and the offline player, against a devapi of their own on the
// loopback port the local interface is built for. Media answers are throttled through the
// devapi's fault control so that a transfer can be paused, cut or removed while it runs.
#include "support/local_service.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cinavo {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The path of the program under test is set by the build as a macro, so this file does not compile
// without it.
const std::string kHost = CINAVO_TEST_HOST_BINARY;
const std::string kSeries = "cinavo://localhost/title/caspian-nights";
const std::string kFilm = "cinavo://localhost/title/the-silent-river";
// Also the page on which the setup scripts run, since they need a page of the host for its service
// address, its storage and its bridge.
const std::string kDownloadsTab = "cinavo://localhost/downloads";
// The sample behind every 720p Matroska file of the series above.
const std::string kEpisodeSample = "h264-aac-2audio.mkv";

// HOME must be set, because a path cannot be built from a null pointer. SetUp deletes this folder
// with all it holds before each test, so HOME decides whose downloads go.
fs::path downloads_folder() {
    return fs::path(std::getenv("HOME")) / "Documents" / "Cinavo";
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string and raises no error.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Uses the overload that reports through an error code, so a missing file counts as 0 bytes
// instead of throwing. The comparisons with the saved progress then fail with a readable number.
std::uintmax_t size_on_disk(const std::string& name) {
    std::error_code error;
    auto size = fs::file_size(downloads_folder() / name, error);
    return error ? 0 : size;
}

// Shared by every page script: waits, controls found by their accessible names among the
// screens that are shown, the stored download list, the devapi, and the offline player's checks.
const std::string kPage = R"js(
    const done = arguments[arguments.length - 1];
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const until = async (what, label, limit = 60000) => {
        const start = Date.now();
        for (;;) {
            const value = await what();
            if (value) return value;
            if (Date.now() - start > limit)
                throw new Error('timed out waiting for ' + (typeof label === 'function' ? label() : label));
            await sleep(100);
        }
    };
    const shown = (element) => !element.closest('[inert]');
    const control = (label, root = document) => [...root.querySelectorAll('button')]
        .find((b) => b.getAttribute('aria-label') === label && shown(b) && !b.disabled);
    const press = async (label, root) => (await until(() => control(label, root), label)).click();
    const cards = () => [...document.querySelectorAll('article')].filter(shown);
    const stored = () => JSON.parse(localStorage.getItem('cinavo.downloads.v1') || '[]');
    const service = document.querySelector('meta[name="cinavo-service"]').content;
    const api = (path, init = {}) => fetch(service + path, {
        ...init, headers: { 'Content-Type': 'application/json', Accept: 'application/json',
                            ...(init.headers || {}) } }).then((r) => r.json());
    const signIn = async (email, password) => {
        const answer = await api('/api/v1/auth/token', { method: 'POST',
            body: JSON.stringify({ email, password, device_name: 'downloads test' }) });
        await window.__CINAVO_HOST__.invoke('set_access_token', { token: answer.data.access_token });
        return answer.data.access_token;
    };
    const subscribe = async (token) => {
        const auth = { Authorization: 'Bearer ' + token };
        const started = await api('/api/v1/subscription-payments', { method: 'POST', headers: auth,
            body: JSON.stringify({ plan_id: '1', gateway: 'payping',
                                   return_url: 'cinavo://subscription/result' }) });
        if (!started.success) throw new Error('no payment: ' + JSON.stringify(started));
        await api('/__dev/payments/' + started.data.payment.id + '/settle', { method: 'POST',
            body: JSON.stringify({ status: 'paid' }) });
        const current = await api('/api/v1/subscription', { headers: auth });
        if (!(current.data && current.data.is_active))
            throw new Error('no active subscription: ' + JSON.stringify(current));
    };
    const throttle = (path, rate) => api('/__dev/faults', { method: 'POST',
        body: JSON.stringify({ path, bytes_per_second: rate }) });
    const fileOf = async (slug, season, episode) => {
        const title = (await api('/api/v1/movies/' + slug)).data;
        const variants = season === undefined ? title.downloads
            : title.downloads.find((s) => s.season === season).episodes
                .find((e) => e.episode === episode).audio_variants;
        return variants[0].qualities[0].titles[0].files[0].download_url;
    };
    const startFromSheet = async (button) => {
        await press(button);
        const row = await until(() => [...document.querySelectorAll('[role=dialog] button')]
            .find((b) => (b.getAttribute('aria-label') || '').startsWith('دانلود 720p') && !b.disabled), 'row');
        row.click();
    };
    const link = (path) => [...document.querySelectorAll('a[href="' + path + '"]')].find(shown);
    // Opens a title the way a user does, through the search tab, so the page keeps its transfers.
    // The result is found by where it leads: a card is named after the title's original name.
    const openThroughSearch = async (term, slug) => {
        (await until(() => link('/search'), 'the search tab')).click();
        const input = await until(() => [...document.querySelectorAll('input')]
            .find((i) => i.getAttribute('aria-label') === 'عبارت جست‌وجو' && shown(i)), 'the search field');
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, term);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        (await until(() => link('/title/' + slug), 'the search result')).click();
    };
    const downloadsTabShown = () => [...document.querySelectorAll('h1')]
        .some((h) => h.textContent === 'دانلودهای من' && shown(h));
    const confirmRemoval = async (title, card) => {
        await press('حذف دانلود ' + title, card);
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the dialog');
        [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'حذف').click();
    };
    // Plays from the start, then seeks past what a first stretch of media would hold.
    const playAndSeek = async () => {
        const video = await until(() => [...document.querySelectorAll('video')]
            .find((v) => shown(v) && v.src), () => 'the player (' + document.body.innerText.slice(0, 200) + ')');
        const describe = (what) => () => {
            const ranges = [];
            for (let i = 0; i < video.buffered.length; i++)
                ranges.push(video.buffered.start(i).toFixed(2) + '-' + video.buffered.end(i).toFixed(2));
            return what + ' (src ' + video.src + ', time ' + video.currentTime + ', ready ' + video.readyState +
                ', paused ' + video.paused + ', buffered ' + ranges.join(' ') + ', error ' +
                (video.error && video.error.code) + ')';
        };
        video.muted = true;
        if (video.paused) video.play().catch(() => undefined);
        await until(() => video.currentTime > 1, describe('playback'), 30000);
        const started = video.currentTime;
        video.currentTime = 75;
        await until(() => !video.seeking && video.currentTime >= 75 && video.readyState >= 3, describe('the seek'), 30000);
        const landed = video.currentTime;
        await until(() => video.currentTime > landed + 1, describe('playback after the seek'), 30000);
        // The arrow keys seek as on the watch screen, ten seconds a press.
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowLeft' }));
        await until(() => !video.seeking && video.currentTime > landed - 10 && video.currentTime < landed - 5 &&
            video.readyState >= 3, describe('the arrow key\'s seek'), 30000);
        const back = video.currentTime;
        await until(() => video.currentTime > back + 1, describe('playback after the arrow key'), 30000);
        return { src: video.src, started, landed, back, mediaError: video.error && video.error.code };
    };
    // Answers go back as text where a stored item could carry an "error" member, which the
    // WebDriver client would take for a failed command.
    const run = (body) => body().then(done, (error) => done({
        failed: String((error && error.message) || error), stored: JSON.stringify(stored()) }));
)js";

// Runs the shared helpers and the body as one script. The body has to end in a call of run, which
// answers through done; otherwise the script never completes. A rejected promise comes back as an
// object with a failed member. That is recorded here as a failure but does not stop the test, so
// callers assert that the member they need exists before they read it.
Json run_page(HostSession& host, const std::string& body) {
    Json answer = host.execute_async(kPage + body);
    EXPECT_FALSE(answer.is_object() && answer.contains("failed")) << answer;
    return answer;
}

// A value that is not text, null included, counts as not holding the part. The expectation then
// fails and prints the answer, where converting the value would throw.
bool has(const Json& text, const std::string& part) {
    return text.is_string() && text.get<std::string>().find(part) != std::string::npos;
}

// Owns the service and the host of one test. start_devapi has to come before open, because open
// hands the stored environment to the new host; a test that skips it gets a host with a default
// environment. The page's storage, the access token and the downloads folder outlive a host, which
// is what lets a test quit and come back.
class DownloadsWindow : public testing::Test {
protected:
    // Removing a folder that does not exist is no error, so the first run needs no special case.
    // The stored list and the token are not touched here; start_clean clears those.
    void SetUp() override { fs::remove_all(downloads_folder()); }

    // The host goes first, so it does not run on against a service that has just ended. Both
    // resets do nothing when a test has already dropped the object or never made it.
    void TearDown() override {
        m_session.reset();
        m_devapi.reset();
    }

    // The hosts opened from now on stay pointed at this devapi, also once it has gone.
    void start_devapi() {
        // The environment is kept in its own member, so hosts can still be opened with it after
        // the service has been reset.
        m_devapi = own_devapi(SampleMedia::generated);
        m_host_environment = pointed_at(*m_devapi);
    }

    // A new host each time: opening again is quitting and starting the program again.
    HostSession& open(const std::string& url) {
        // Ends the running host before the next one starts, so the storage and the folder have one
        // user at a time. The returned reference leads into m_session, which is why the tests take
        // it anew after each open.
        m_session.reset();
        m_session.emplace(kHost, m_host_environment);
        m_session->navigate(url);
        return *m_session;
    }

    // Empties what an earlier test of the suite left in the page's storage and the keyring.
    void start_clean() {
        // Page storage belongs to an origin, so a page of the host must be open before it can be
        // cleared. The token is cleared through the host because it is not kept in that storage.
        // The page opened here may already have read the old list, so tests open a new host
        // afterwards.
        HostSession& host = open(kDownloadsTab);
        host.execute("localStorage.clear();");
        host.invoke("clear_access_token");
    }

    // Declared before the session. Members are destroyed in reverse order, so the host also ends
    // before the service if TearDown has not done it.
    std::unique_ptr<DevApi> m_devapi;
    Environment m_host_environment;
    std::optional<HostSession> m_session;
};

TEST_F(DownloadsWindow, ASubscriberDownloadsAnEpisodePausesQuitsResumesAndWatchesItOffline) {
    start_devapi();
    start_clean();
    // A pointer, because each open gives the test another host to talk to and a reference could
    // not be reseated.
    HostSession* host = &open(kDownloadsTab);
    // The subscription and the token are in place before the series page loads. At 400000 bytes a
    // second the first million takes about two and a half seconds, and the sample is longer than
    // 3000000 bytes, so the transfer is still running when the pause is pressed.
    run_page(*host, R"js(run(async () => {
        await subscribe(await signIn('user@cinavo.test', 'cinavo-user-1'));
        await throttle(await fileOf('caspian-nights', 1, 1), 400000);
        return true;
    });)js");

    host = &open(kSeries);
    // Progress is awaited in the stored list, since that is what the next host will read. The
    // card's text is taken before the pause, because the same card shows something else
    // afterwards.
    Json paused = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود قسمت ۱');
        await until(downloadsTabShown, 'the downloads tab');
        await until(() => stored()[0] && stored()[0].bytesWritten > 1000000, 'saved progress');
        const running = cards()[0].textContent;
        await press('توقف دانلود', cards()[0]);
        await until(() => stored()[0].status === 'paused', 'the pause');
        return { item: stored()[0], running, card: cards()[0].textContent };
    });)js");
    ASSERT_TRUE(paused.contains("item")) << paused;
    // The part of the name after the quality is not fixed here, so only the beginning is compared.
    // The full name is used from here on to find the file on disk.
    const std::string name = paused["item"]["fileName"];
    EXPECT_TRUE(name.starts_with("caspian-nights-S01E01-720p-")) << name;
    EXPECT_TRUE(has(paused["running"], "٪ · ")) << paused;
    EXPECT_TRUE(has(paused["card"], "دانلود متوقف شده")) << paused;
    // The next host has only the stored list and the partial file to go by, so the resume data
    // must have been saved with the item, as text.
    EXPECT_TRUE(paused["item"]["resumeData"].is_string());
    // The file may be ahead of the saved count but not behind it; a list that claims bytes the
    // disk does not hold would leave a gap on resume. The size is kept to judge the first progress
    // after the restart.
    const auto at_pause = size_on_disk(name);
    EXPECT_GE(at_pause, paused["item"]["bytesWritten"].get<std::uintmax_t>());

    // Quit, start again, resume: the first answer continues after what is on disk.
    host = &open(kDownloadsTab);
    // The listener is registered before the button is pressed, so the first event cannot be missed
    // and a later, larger one taken for it. The throttle is lifted first to let the rest arrive at
    // full speed. An absent first value is sent as null, which the assertion below catches.
    Json resumed = run_page(*host, R"js(run(async () => {
        await until(() => cards()[0] && cards()[0].textContent.includes('دانلود متوقف شده'), 'the paused card');
        await api('/__dev/faults', { method: 'DELETE' });
        const written = [];
        await window.__CINAVO_HOST__.listen('transfer-progress', ({ payload }) => written.push(payload.written));
        await press('ادامه دانلود', cards()[0]);
        await until(() => stored()[0].status === 'completed', 'completion', 120000);
        return { item: stored()[0], firstWritten: written[0] ?? null, card: cards()[0].textContent };
    });)js");
    ASSERT_TRUE(resumed.contains("item")) << resumed;
    ASSERT_TRUE(resumed["firstWritten"].is_number()) << resumed;
    // The count covers the whole file and not just the new piece. With 1200000 bytes on disk, a
    // first report of 1200000 or more is a continuation, while a small one means the transfer
    // began again at zero.
    EXPECT_GE(resumed["firstWritten"].get<std::uintmax_t>(), at_pause) << "the resume started over";
    EXPECT_TRUE(has(resumed["card"], "آمادهٔ پخش آفلاین")) << resumed;
    // The saved address is one of the host's own and not the service's, so it stays usable when
    // the service has gone.
    EXPECT_EQ(resumed["item"]["localUri"], "cinavo://localhost/__downloads/" + name);
    // The right length alone would not show a piece that was repeated or misplaced, so the bytes
    // are compared as well. That comparison is wrapped in EXPECT_TRUE to keep megabytes of media
    // out of the failure message.
    EXPECT_EQ(size_on_disk(name), resumed["item"]["totalBytes"].get<std::uintmax_t>());
    EXPECT_TRUE(contents(downloads_folder() / name) ==
                contents(testing_support::media_folder() / kEpisodeSample))
        << "the pieces before and after the pause do not make the file";

    // Offline: the service is gone, the file still plays and seeks.
    m_devapi.reset();
    // The page is still the downloads tab of the host that finished the transfer, so nothing has
    // to be loaded for this step.
    Json played = run_page(*host, R"js(run(async () => {
        await press('پخش آفلاین شب‌های خزر', cards()[0]);
        return playAndSeek();
    });)js");
    // A blob address is one the page created itself, so the video element is not loading the
    // file's address directly.
    EXPECT_TRUE(has(played["src"], "blob:")) << played;
    // The script seeks to 75 seconds and reads the position after that, so anything lower means
    // the seek did not land.
    EXPECT_GE(played["landed"].get<double>(), 75.0) << played;
    EXPECT_TRUE(played["mediaError"].is_null()) << played;

    // Removing asks first; only the destructive button deletes, and the file goes with the item.
    Json removed = run_page(*host, R"js(run(async () => {
        document.querySelector('video').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
        await press('بازگشت به دانلودها');
        await press('حذف دانلود شب‌های خزر', await until(() => cards()[0], 'the card'));
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the dialog');
        const asked = dialog.textContent;
        [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'انصراف').click();
        await sleep(300);
        const keptAfterCancel = stored().length;
        await confirmRemoval('شب‌های خزر', cards()[0]);
        await until(() => cards().length === 0 && stored().length === 0, 'the removal');
        return { asked, keptAfterCancel, empty: document.body.textContent.includes('هنوز چیزی دانلود نکرده‌اید') };
    });)js");
    EXPECT_TRUE(has(removed["asked"], "فایل ذخیره‌شده هم حذف شود؟"))
        << removed;
    // Counted after a short wait, so a removal wrongly set off by the cancel button would have had
    // time to show.
    EXPECT_EQ(removed["keptAfterCancel"], 1);
    EXPECT_EQ(removed["empty"], true);
    // Checked without waiting: the script returns once the list is empty, so the file has to be
    // gone by then.
    EXPECT_FALSE(fs::exists(downloads_folder() / name));
}

// Both downloads start from one life of the page, as a user would start them: a reload or a new
// address would end the first transfer before the kill.
TEST_F(DownloadsWindow, AKilledHostLeavesTwoStoppedDownloadsThatResumeWhereTheyWere) {
    start_devapi();
    start_clean();
    HostSession* host = &open(kDownloadsTab);
    // The throttle is set by path, so each episode needs its own. At 300000 bytes a second a file
    // of more than 3000000 bytes takes over ten seconds, which leaves time to start the second
    // download while the first still runs.
    run_page(*host, R"js(run(async () => {
        await subscribe(await signIn('user@cinavo.test', 'cinavo-user-1'));
        for (const episode of [1, 2]) await throttle(await fileOf('caspian-nights', 1, episode), 300000);
        return true;
    });)js");
    host = &open(kSeries);
    // Both items must have saved progress and resume data, or there would be nothing to continue
    // from after the kill. During the final two seconds each transfer may add about 600000 bytes,
    // so the files can be well ahead of the list returned here.
    Json running = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود قسمت ۱');
        // A start shows the downloads tab; from there the way back to the series is the search.
        await until(() => stored().length === 1 && downloadsTabShown(), 'the first item');
        await openThroughSearch('شب‌های خزر', 'caspian-nights');
        await startFromSheet('دانلود قسمت ۲');
        await until(() => stored().length === 2 && stored().every((item) =>
            item.bytesWritten > 600000 && typeof item.resumeData === 'string'), 'saved progress of both');
        // The web view writes its storage to disk on its own schedule.
        await sleep(2000);
        return stored();
    });)js");
    // A failed script answers with an object, the stored list is an array. The loops below index
    // it, so the test stops here otherwise.
    ASSERT_TRUE(running.is_array()) << running;

    pid_t pid = host->host_pid();
    // Zero or a negative number would make kill signal a group of processes instead of the one
    // host, the test's own group in the case of zero.
    ASSERT_GT(pid, 0);
    // SIGKILL cannot be caught, so the host gets no chance to pause its transfers or save
    // anything. What the next host finds is what had already been written.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // The session is dropped before the sizes are read, so they are measured when the host is gone
    // and the files no longer grow.
    m_session.reset();
    // Both lists follow the order of the stored items, so index 0 is episode 2 and index 1 is
    // episode 1. The checks after the restart rely on that.
    std::vector<std::string> names;
    std::vector<std::uintmax_t> at_kill;
    for (const auto& item : running) {
        names.push_back(item["fileName"]);
        // Taken from the disk and not from the list, because the resume has to continue after the
        // bytes that are really there.
        at_kill.push_back(size_on_disk(names.back()));
        EXPECT_GE(at_kill.back(), item["bytesWritten"].get<std::uintmax_t>());
    }

    host = &open(kDownloadsTab);
    // The texts are read before any button is pressed, while the cards still show how the kill
    // left them. Events of the two transfers arrive mixed, so the first count is kept for each id.
    // The service outlived the host and still throttles, which keeps the older download running
    // when it is removed; the throttle is lifted only after that.
    Json restarted = run_page(*host, R"js(run(async () => {
        await until(() => cards().length === 2, 'two cards');
        const texts = cards().map((card) => card.textContent);
        const first = {};
        await window.__CINAVO_HOST__.listen('transfer-progress', ({ payload }) => {
            if (!(payload.id in first)) first[payload.id] = payload.written;
        });
        for (const card of cards()) await press('ادامه دانلود', card);
        await until(() => Object.keys(first).length === 2 && cards().every((card) =>
            card.textContent.includes('٪')), 'progress of both');
        // The older download, at the bottom, is removed while it runs; the other one finishes.
        await confirmRemoval('شب‌های خزر', cards()[1]);
        await until(() => stored().length === 1, 'the removal');
        await api('/__dev/faults', { method: 'DELETE' });
        await until(() => stored()[0].status === 'completed', 'the rest', 120000);
        return { texts, first, kept: stored()[0], cards: cards().length };
    });)js");
    ASSERT_TRUE(restarted.contains("texts")) << restarted;
    // The items were saved while running, so the new host has to recognise that their transfers
    // are gone and offer them as stopped.
    for (const auto& text : restarted["texts"])
        EXPECT_TRUE(has(text, "دانلود متوقف شده است؛ دوباره تلاش کنید.")) << text;
    // Looks each transfer up by the id it had before the kill, so this also checks that a resume
    // keeps the item's id. Each first count is compared with the size of its own file.
    for (std::size_t i = 0; i < running.size(); ++i) {
        const std::string id = running[i]["id"];
        ASSERT_TRUE(restarted["first"].contains(id)) << restarted;
        EXPECT_GE(restarted["first"][id].get<std::uintmax_t>(), at_kill[i])
            << "the download of " << names[i] << " started over";
    }
    // Newest first: the first stored item is episode 2, the one that was kept.
    EXPECT_EQ(restarted["kept"]["fileName"], names[0]);
    EXPECT_EQ(restarted["cards"], 1);
    // The kept file was written by two hosts with a kill in between, so comparing all its bytes
    // shows that the pieces join without a gap or an overlap.
    EXPECT_TRUE(contents(downloads_folder() / names[0]) ==
                contents(testing_support::media_folder() / kEpisodeSample));
    // This one was removed in the middle of its transfer. The partial file must go too, and the
    // transfer must not leave it behind again.
    EXPECT_FALSE(fs::exists(downloads_folder() / names[1]));
}

TEST_F(DownloadsWindow, TheDownloadRightHasItsOwnRule) {
    start_devapi();
    start_clean();
    HostSession* host = &open(kDownloadsTab);
    // Nobody is signed in after start_clean, so the switch at the service is the only thing that
    // can allow the next download.
    run_page(*host, R"js(run(async () => {
        await api('/__dev/free-access', { method: 'POST', body: JSON.stringify({ enabled: true }) });
        return true;
    });)js");

    // Free access: a signed-out user may download.
    host = &open(kFilm);
    // The item is copied before it is removed, since its name is needed afterwards to look for the
    // file. The same script then turns free access off and signs in, and both still hold when the
    // next host opens.
    Json free = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود فیلم');
        await until(() => cards().length === 1, 'the card');
        const item = stored()[0];
        await confirmRemoval('رود خاموش', cards()[0]);
        await until(() => stored().length === 0, 'the removal');
        await api('/__dev/free-access', { method: 'POST', body: JSON.stringify({ enabled: false }) });
        await signIn('vip@cinavo.test', 'cinavo-vip-1');
        return { fileName: item.fileName, status: item.status };
    });)js");
    EXPECT_TRUE(free["fileName"].get<std::string>().starts_with("the-silent-river-720p-")) << free;
    EXPECT_FALSE(fs::exists(downloads_folder() / free["fileName"].get<std::string>()));

    // Without free access a vip still needs a subscription; the sheet stays open under the alert.
    host = &open(kFilm);
    // The pause after closing the alert gives the sheet time to disappear if it were going to, so
    // finding it afterwards means that it stayed.
    Json refused = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود فیلم');
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the alert');
        const text = dialog.textContent;
        dialog.querySelector('button').click();
        await sleep(300);
        return { text, sheet: !!document.querySelector('[role=dialog]'), items: stored().length };
    });)js");
    // The alert has to name the reason as well as the failure, so both texts are looked for.
    EXPECT_TRUE(has(refused["text"], "دانلود شروع نشد")) << refused;
    EXPECT_TRUE(has(refused["text"], "برای دانلود فیلم و سریال به اشتراک فعال نیاز دارید."))
        << refused;
    EXPECT_EQ(refused["sheet"], true);
    // A refused start must leave no item behind, or the tab would show a download that never
    // began.
    EXPECT_EQ(refused["items"], 0);
}

// Starts no service and clears nothing first, because the stored list is overwritten below and
// reading it needs only the page.
TEST_F(DownloadsWindow, ACorruptedListReadsAsEmpty) {
    HostSession& host = open(kDownloadsTab);
    // The text breaks off inside the first object, as a write that was cut short would leave it,
    // so JSON.parse throws on it.
    host.execute("localStorage.setItem('cinavo.downloads.v1', '[{\"id\": \"f1\", ');");
    // The open page read the list when it loaded, so it has to load again to meet the damaged
    // text. The script then counts cards and leaves stored() alone, which would throw on such
    // text.
    host.refresh();
    Json shown = run_page(host, R"js(run(async () => {
        await until(() => document.body.textContent.includes('هنوز چیزی دانلود نکرده‌اید'), 'the empty list');
        return { cards: cards().length };
    });)js");
    EXPECT_EQ(shown["cards"], 0);
}

// Every container a download can hold plays offline: finished files put in the folder, and the
// stored list that names them, as the download manager leaves them.
TEST_F(DownloadsWindow, EveryContainerPlaysOfflineAndSeeks) {
    const fs::path media = testing_support::media_folder();
    // SetUp has removed the folder, and no download runs here that would create it again. Missing
    // parent folders are made as well.
    fs::create_directories(downloads_folder());
    Json items = Json::array();
    for (const char* sample : {"h264-aac-2audio.mkv", "h264-aac.mp4", "vp9-opus.webm"}) {
        fs::copy_file(media / sample, downloads_folder() / sample);
        // The file name doubles as the id, so it can be appended to the downloads address below.
        // Written and total bytes are both the real size, which is what a finished item looks
        // like.
        items.push_back({{"id", sample},
                         {"fileId", sample},
                         {"slug", "sample"},
                         {"title", sample},
                         {"type", "movie"},
                         {"quality", "480p"},
                         {"audioLabel", "زبان اصلی"},
                         {"localUri", "cinavo://localhost/__downloads/" + std::string(sample)},
                         {"fileName", sample},
                         {"bytesWritten", fs::file_size(media / sample)},
                         {"totalBytes", fs::file_size(media / sample)},
                         {"status", "completed"},
                         {"createdAt", "2026-01-01T00:00:00.000Z"},
                         {"completedAt", "2026-01-01T00:00:00.000Z"}});
    }
    HostSession& host = open(kDownloadsTab);
    // The list travels as an argument, so its quotes need no escaping inside the script. A page of
    // the host has to be open first, because the storage belongs to its origin.
    host.execute("localStorage.setItem('cinavo.downloads.v1', arguments[0]);", {items.dump()});
    for (const auto& item : items) {
        const std::string id = item["id"];
        // Each address is loaded as a new page, which reads the list that has just been stored, so
        // no refresh is needed.
        host.navigate("cinavo://localhost/downloads/" + id);
        // run gets the function itself and calls it. Passing its result would start playback
        // outside the error handling.
        Json played = run_page(host, "run(playAndSeek);");
        EXPECT_TRUE(has(played["src"], "blob:")) << id << " " << played;
        // The script also plays on for a second after the seek and then presses the arrow key.
        // Landing at 75, it goes on past 76, and ten seconds back is about 66, inside the allowed
        // range of 65 to 70. The samples must therefore be longer than 76 seconds.
        EXPECT_GE(played["landed"].get<double>(), 75.0) << id << " " << played;
        EXPECT_TRUE(played["mediaError"].is_null()) << id << " " << played;
    }
}

// Finished downloads that cannot play: a page saved in place of the film, and a film cut short,
// which plays what it holds first. The offline player builds its player again once where it
// stood, and then says the file cannot play instead of staying black.
TEST_F(DownloadsWindow, AnOfflineFileThatCannotPlaySaysSo) {
    const fs::path media = testing_support::media_folder();
    fs::create_directories(downloads_folder());
    {
        // The streams live in a block of their own, so both files are flushed and closed before
        // their sizes are read and the host opens them.
        std::ofstream page(downloads_folder() / "not-media.mkv", std::ios::binary);
        page << "<h1>Service unavailable</h1>";
        std::ofstream cut(downloads_folder() / "cut-short.mkv", std::ios::binary);
        // Keeps the first 3000000 bytes. The beginning is intact, so playback can start and fails
        // only where the data runs out. The sample has to be longer than that, or nothing would be
        // cut.
        cut << contents(media / "h264-aac-2audio.mkv").substr(0, 3000000);
    }
    // Pairs each file with the reason the player records for it. The user sees the same message
    // for both, so these texts are what tells the two failures apart.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"not-media.mkv", "Unrecognised container"}, {"cut-short.mkv", "Truncated media"}};
    Json items = Json::array();
    for (const auto& [name, failure] : files) {
        // The true size of the damaged file is stored, so the list and the disk agree and only
        // playing the file can reveal the problem.
        const auto size = fs::file_size(downloads_folder() / name);
        items.push_back({{"id", name},
                         {"fileId", name},
                         {"slug", "sample"},
                         {"title", name},
                         {"type", "movie"},
                         {"quality", "480p"},
                         {"audioLabel", "زبان اصلی"},
                         {"localUri", "cinavo://localhost/__downloads/" + name},
                         {"fileName", name},
                         {"bytesWritten", size},
                         {"totalBytes", size},
                         {"status", "completed"},
                         {"createdAt", "2026-01-01T00:00:00.000Z"},
                         {"completedAt", "2026-01-01T00:00:00.000Z"}});
    }
    HostSession& host = open(kDownloadsTab);
    host.execute("localStorage.setItem('cinavo.downloads.v1', arguments[0]);", {items.dump()});
    for (const auto& [name, failure] : files) {
        host.navigate("cinavo://localhost/downloads/" + name);
        // Waits up to two minutes, because the shortened film first plays what it holds and the
        // player is then built again before it gives up. The reason and the number of rebuilds are
        // read from data attributes of the player's screen.
        Json shown = run_page(host, R"js(run(async () => {
            const alert = await until(() => [...document.querySelectorAll('[role=alert]')].find(shown),
                                      'the message', 120000);
            const screen = document.querySelector('[data-playback-rebuilds]');
            return { text: alert.textContent, failure: screen.dataset.playbackFailure,
                     rebuilds: Number(screen.dataset.playbackRebuilds),
                     back: Boolean(control('بازگشت به دانلودها')) };
        });)js");
        EXPECT_TRUE(has(shown["text"], "این نسخهٔ ویدئو قابل پخش نیست.")) << name << " " << shown;
        EXPECT_EQ(shown["failure"], failure) << name << " " << shown;
        // Exactly one is expected: zero would mean giving up without a second attempt, and more
        // would mean trying again and again on a file that cannot recover.
        EXPECT_EQ(shown["rebuilds"], 1) << name << " " << shown;
        // The button is looked up as shown and enabled, so the user has a way out of the failed
        // player.
        EXPECT_EQ(shown["back"], true) << name << " " << shown;
    }
}

} // namespace
} // namespace cinavo
