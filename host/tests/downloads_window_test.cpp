// Downloads as the user meets them in the real host: the download button, the downloads tab with
// its cards and its alert dialog, and the offline player, against the devapi of this build on the
// loopback port the local interface is built for. Media answers are throttled through the
// devapi's fault control so that a transfer can be paused, cut or removed while it runs.
#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace cinavo {
namespace {

using testing_support::DevApi;
using testing_support::HostSession;
using testing_support::Json;
namespace fs = std::filesystem;

const std::string kHost = CINAVO_HOST_BINARY;
constexpr int kLocalServicePort = 8080;
const std::string kSeries = "cinavo://localhost/title/caspian-nights";
const std::string kFilm = "cinavo://localhost/title/the-silent-river";
const std::string kDownloadsTab = "cinavo://localhost/downloads";

fs::path downloads_folder() {
    return fs::path(std::getenv("HOME")) / "Documents" / "Cinavo";
}

bool port_in_use(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listening;
}

// The host that WebKitWebDriver started for this test: the one process running this build's
// binary (the suite runs one session at a time).
pid_t host_pid() {
    const fs::path binary = fs::canonical(kHost);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe == binary)
            return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
    return -1;
}

// Shared by every page script: waits, controls found by their accessible names among the
// screens that are shown, the stored download list, and the devapi.
const std::string kPage = R"js(
    const done = arguments[arguments.length - 1];
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const until = async (what, label, limit = 60000) => {
        const start = Date.now();
        for (;;) {
            const value = await what();
            if (value) return value;
            if (Date.now() - start > limit) throw new Error('timed out waiting for ' + label);
            await sleep(100);
        }
    };
    const shown = (element) => !element.closest('[inert]');
    const control = (label, root = document) => [...root.querySelectorAll('button')]
        .find((b) => b.getAttribute('aria-label') === label && shown(b) && !b.disabled);
    const press = async (label, root) => (await until(() => control(label, root), label)).click();
    const cards = () => [...document.querySelectorAll('article')].filter(shown);
    const stored = () => JSON.parse(localStorage.getItem('cinavo.downloads.v1') || '[]');
    const api = (path, init = {}) => fetch('http://127.0.0.1:8080' + path, {
        ...init, headers: { 'Content-Type': 'application/json', Accept: 'application/json',
                            ...(init.headers || {}) } }).then((r) => r.json());
    const signIn = async (email, password) => {
        const answer = await api('/api/v1/auth/token', { method: 'POST',
            body: JSON.stringify({ email, password, device_name: 'downloads test' }) });
        await window.__CINAVO_HOST__.invoke('set_access_token', { token: answer.data.access_token });
        return answer.data.access_token;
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
    // Answers go back as text where a stored item could carry an "error" member, which the
    // WebDriver client would take for a failed command.
    const run = (body) => body().then(done, (error) => done({
        failed: String((error && error.message) || error), stored: JSON.stringify(stored()) }));
)js";

Json run_page(HostSession& host, const std::string& body, const Json& args = Json::array()) {
    Json answer = host.execute_async(kPage + body, args);
    EXPECT_FALSE(answer.is_object() && answer.contains("failed")) << answer;
    return answer;
}

std::uintmax_t size_on_disk(const std::string& name) {
    std::error_code error;
    auto size = fs::file_size(downloads_folder() / name, error);
    return error ? 0 : size;
}

class DownloadsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (testing_support::devapi_binary().empty())
            GTEST_SKIP() << "this build has no devapi";
        if (port_in_use(kLocalServicePort))
            GTEST_SKIP() << "port 8080 is taken; these tests need a devapi of their own there";
        m_devapi.emplace(kLocalServicePort);
        fs::remove_all(downloads_folder());
    }

    void TearDown() override {
        m_session.reset();
        m_devapi.reset();
    }

    HostSession& open(const std::string& url) {
        m_session.reset();
        m_session.emplace(kHost);
        m_session->navigate(url);
        m_session->wait_for_document();
        return *m_session;
    }

    // Empties what an earlier test of the suite left in the page's storage and the keyring.
    void start_clean() {
        HostSession& host = open(kDownloadsTab);
        host.execute("localStorage.clear();");
        host.invoke("clear_access_token");
    }

    std::optional<DevApi> m_devapi;
    std::optional<HostSession> m_session;
};

TEST_F(DownloadsWindow, ASubscriberDownloadsAnEpisodePausesQuitsResumesAndWatchesItOffline) {
    start_clean();
    HostSession* host = &open(kDownloadsTab);
    run_page(*host, R"js(run(async () => {
        const token = await signIn('user@cinavo.test', 'cinavo-user-1');
        const auth = { Authorization: 'Bearer ' + token };
        const plans = (await api('/api/v1/subscription-plans')).data;
        const payment = await api('/api/v1/subscription-payments', { method: 'POST', headers: auth,
            body: JSON.stringify({ plan_id: plans.plans[0].id, gateway: plans.gateways[0].driver,
                                   return_url: 'cinavo://subscription/result' }) });
        const id = payment.data.id ?? payment.data.payment.id;
        await api('/__dev/payments/' + id + '/settle', { method: 'POST',
            body: JSON.stringify({ status: 'paid' }) });
        if (!(await api('/api/v1/subscription', { headers: auth })).data.is_active)
            throw new Error('no active subscription');
        await throttle(await fileOf('caspian-nights', 1, 1), 400000);
        return true;
    });)js");

    host = &open(kSeries);
    Json paused = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود قسمت ۱');
        await until(() => [...document.querySelectorAll('h1')].some((h) => h.textContent === 'دانلودهای من' && shown(h)), 'the downloads tab');
        await until(() => stored()[0] && stored()[0].bytesWritten > 1000000, 'saved progress');
        const running = cards()[0].textContent;
        await press('توقف دانلود', cards()[0]);
        await until(() => stored()[0].status === 'paused', 'the pause');
        return { item: stored()[0], running, card: cards()[0].textContent };
    });)js");
    ASSERT_TRUE(paused.contains("item")) << paused;
    const std::string name = paused["item"]["fileName"];
    EXPECT_TRUE(name.starts_with("caspian-nights-S01E01-720p-")) << name;
    EXPECT_NE(paused["running"].get<std::string>().find("٪ · "), std::string::npos) << paused;
    EXPECT_NE(paused["card"].get<std::string>().find("دانلود متوقف شده"), std::string::npos);
    EXPECT_TRUE(paused["item"]["resumeData"].is_string());
    const auto at_pause = size_on_disk(name);
    EXPECT_GE(at_pause, paused["item"]["bytesWritten"].get<std::uintmax_t>());

    // Quit, start again, resume: the transfer continues from what is on disk.
    host = &open(kDownloadsTab);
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
    EXPECT_GE(resumed["firstWritten"].get<std::uintmax_t>(), at_pause) << "the resume started over";
    EXPECT_NE(resumed["card"].get<std::string>().find("آمادهٔ پخش آفلاین"), std::string::npos);
    const auto whole = resumed["item"]["totalBytes"].get<std::uintmax_t>();
    EXPECT_EQ(size_on_disk(name), whole);
    EXPECT_EQ(resumed["item"]["localUri"], "cinavo://localhost/__downloads/" + name);

    // Offline: the service is gone, the file still plays and seeks.
    m_devapi.reset();
    Json played = run_page(*host, R"js(run(async () => {
        await press('پخش آفلاین شب‌های خزر', cards()[0]);
        const video = await until(() => [...document.querySelectorAll('video')].find(shown), 'the player');
        video.muted = true;
        await sleep(1000);
        if (video.paused) await video.play();
        await until(() => video.currentTime > 0.5, 'playback', 30000);
        video.currentTime = 60;
        await until(() => !video.seeking && video.currentTime >= 60 && video.readyState >= 2, 'the seek', 30000);
        return { src: video.currentSrc, time: video.currentTime };
    });)js");
    EXPECT_EQ(played["src"], "cinavo://localhost/__downloads/" + name);
    EXPECT_GE(played["time"].get<double>(), 60.0);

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
        await press('حذف دانلود شب‌های خزر', cards()[0]);
        const again = await until(() => document.querySelector('[role=alertdialog]'), 'the dialog');
        [...again.querySelectorAll('button')].find((b) => b.textContent === 'حذف').click();
        await until(() => cards().length === 0 && stored().length === 0, 'the removal');
        return { asked, keptAfterCancel, empty: document.body.textContent.includes('هنوز چیزی دانلود نکرده‌اید') };
    });)js");
    EXPECT_NE(removed["asked"].get<std::string>().find(
                  "فایل ذخیره‌شده هم حذف شود؟"),
              std::string::npos);
    EXPECT_EQ(removed["keptAfterCancel"], 1);
    EXPECT_EQ(removed["empty"], true);
    EXPECT_FALSE(fs::exists(downloads_folder() / name));
}

TEST_F(DownloadsWindow, AKilledHostLeavesTwoStoppedDownloadsThatResumeWhereTheyWere) {
    start_clean();
    HostSession* host = &open(kDownloadsTab);
    run_page(*host, R"js(run(async () => {
        await signIn('admin@cinavo.test', 'cinavo-admin-1');
        for (const episode of [1, 2]) await throttle(await fileOf('caspian-nights', 1, episode), 300000);
        return true;
    });)js");
    host = &open(kSeries);
    run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود قسمت ۱');
        await until(() => stored().length === 1, 'the first item');
        return true;
    });)js");
    host->navigate(kSeries);
    host->wait_for_document();
    Json running = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود قسمت ۲');
        await until(() => stored().length === 2 && stored().every((item) =>
            item.bytesWritten > 600000 && typeof item.resumeData === 'string'), 'saved progress of both');
        return stored();
    });)js");
    ASSERT_TRUE(running.is_array()) << running;

    pid_t pid = host_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    m_session.reset();
    std::vector<std::string> names;
    std::vector<std::uintmax_t> at_kill;
    for (const auto& item : running) {
        names.push_back(item["fileName"]);
        at_kill.push_back(size_on_disk(names.back()));
        EXPECT_GE(at_kill.back(), item["bytesWritten"].get<std::uintmax_t>());
    }

    host = &open(kDownloadsTab);
    Json restarted = run_page(*host, R"js(run(async () => {
        const stopped = 'دانلود متوقف شده است؛ دوباره تلاش کنید.';
        await until(() => cards().length === 2, 'two cards');
        const texts = cards().map((card) => card.textContent);
        await api('/__dev/faults', { method: 'DELETE' });
        for (const episode of [1, 2]) await throttle(await fileOf('caspian-nights', 1, episode), 2000000);
        const first = {};
        await window.__CINAVO_HOST__.listen('transfer-progress', ({ payload }) => {
            if (!(payload.id in first)) first[payload.id] = payload.written;
        });
        for (const card of cards()) await press('ادامه دانلود', card);
        await until(() => Object.keys(first).length === 2, 'progress of both');
        // The older download, at the bottom, is removed while it runs; the other one finishes.
        const older = cards()[1];
        await press('حذف دانلود شب‌های خزر', older);
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the dialog');
        [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'حذف').click();
        await until(() => stored().length === 1 && stored()[0].status === 'completed', 'the rest', 120000);
        return { texts, stopped, first, kept: stored()[0], statuses: cards().map((c) => c.textContent) };
    });)js");
    ASSERT_TRUE(restarted.contains("texts")) << restarted;
    for (const auto& text : restarted["texts"])
        EXPECT_NE(text.get<std::string>().find(restarted["stopped"].get<std::string>()),
                  std::string::npos)
            << text;
    for (std::size_t i = 0; i < running.size(); ++i) {
        const std::string id = running[i]["id"];
        EXPECT_GE(restarted["first"][id].get<std::uintmax_t>(), at_kill[i])
            << "the download of " << names[i] << " started over";
    }
    // Newest first: the first stored item is episode 2, the one that was kept.
    EXPECT_EQ(restarted["kept"]["fileName"], names[0]);
    EXPECT_EQ(size_on_disk(names[0]), restarted["kept"]["totalBytes"].get<std::uintmax_t>());
    EXPECT_FALSE(fs::exists(downloads_folder() / names[1]));
}

TEST_F(DownloadsWindow, TheDownloadRightHasItsOwnRule) {
    start_clean();
    HostSession* host = &open(kDownloadsTab);
    run_page(*host, "run(async () => { await api('/__dev/free-access', { method: 'POST', body: "
                    "JSON.stringify({ enabled: true }) }); return true; });");

    // Free access: a signed-out user may download.
    host = &open(kFilm);
    Json free = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود فیلم');
        await until(() => cards().length === 1, 'the card');
        const status = stored()[0].status;
        await press('حذف دانلود رود خاموش', cards()[0]);
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the dialog');
        [...dialog.querySelectorAll('button')].find((b) => b.textContent === 'حذف').click();
        await until(() => stored().length === 0, 'the removal');
        await api('/__dev/free-access', { method: 'POST', body: JSON.stringify({ enabled: false }) });
        await signIn('vip@cinavo.test', 'cinavo-vip-1');
        return { status };
    });)js");
    // The start passed the right; the devapi itself serves media to signed-in users only.
    EXPECT_TRUE(free["status"] == "downloading" || free["status"] == "error") << free;

    // Without free access a vip still needs a subscription; the sheet stays open under the alert.
    host = &open(kFilm);
    Json refused = run_page(*host, R"js(run(async () => {
        await startFromSheet('دانلود فیلم');
        const dialog = await until(() => document.querySelector('[role=alertdialog]'), 'the alert');
        const text = dialog.textContent;
        dialog.querySelector('button').click();
        await sleep(300);
        return { text, sheet: !!document.querySelector('[role=dialog]'), items: stored().length };
    });)js");
    EXPECT_NE(refused["text"].get<std::string>().find("دانلود شروع نشد"), std::string::npos);
    EXPECT_NE(refused["text"].get<std::string>().find(
                  "برای دانلود فیلم و سریال به اشتراک فعال نیاز دارید."),
              std::string::npos)
        << refused;
    EXPECT_EQ(refused["sheet"], true);
    EXPECT_EQ(refused["items"], 0);
}

} // namespace
} // namespace cinavo
