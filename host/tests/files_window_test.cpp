// The file service as the page uses it, through a test build of the host whose allow-list admits
// the devapi of the test, and a finished download read back from the host's own scheme.
#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace cinavo {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Where the host puts downloads in a test session: its HOME is fresh, so there is no XDG
// setting for the documents directory.
fs::path downloads_folder() {
    return fs::path(std::getenv("HOME")) / "Documents" / "Cinavo";
}

Json ok(const Json& value) {
    return Json{{"ok", value}};
}

HostSession host_admitting(int port) {
    return HostSession(CINAVO_TEST_HOST_BINARY,
                       {{"CINAVO_TEST_LOOPBACK_API_PORT", std::to_string(port)}});
}

TEST(FilesThroughTheWindow, TheFolderAndItsFilesAreReachedByNameOnly) {
    HostSession host(CINAVO_TEST_HOST_BINARY);
    Json folder = host.invoke("files.downloads_directory");
    ASSERT_TRUE(folder.contains("ok")) << folder;
    EXPECT_EQ(folder["ok"]["uri"], "file://" + downloads_folder().string());
    EXPECT_TRUE(fs::is_directory(downloads_folder()));

    std::ofstream(downloads_folder() / "a b.mp4") << "12345";
    EXPECT_EQ(host.invoke("files.exists", {{"name", "a b.mp4"}}), ok(true));
    EXPECT_EQ(host.invoke("files.size", {{"name", "a b.mp4"}}), ok(5));
    EXPECT_EQ(host.invoke("files.size", {{"name", "none.mp4"}}), ok(nullptr));
    EXPECT_EQ(host.invoke("files.address", {{"name", "a b.mp4"}}),
              ok("cinavo://localhost/__downloads/a%20b.mp4"));
    EXPECT_EQ(host.invoke("files.delete", {{"name", "a b.mp4"}}), ok(nullptr));
    EXPECT_FALSE(fs::exists(downloads_folder() / "a b.mp4"));
    EXPECT_EQ(host.invoke("files.delete", {{"name", "a b.mp4"}}), ok(nullptr));
    for (const char* name : {"../a.mp4", "a/b", ".."}) {
        for (const char* operation :
             {"files.exists", "files.size", "files.delete", "files.address"})
            EXPECT_EQ(host.invoke(operation, {{"name", name}}),
                      (Json{{"rejected", "نام فایل معتبر نیست."}}))
                << operation << " " << name;
    }
}

// Starts a transfer, collects its progress events, pauses it after some bytes and resumes it
// with the token of the last event, as the download manager does after a restart.
const char* const kPauseAndResume = R"js(
    const done = arguments[arguments.length - 1];
    const [url] = arguments;
    const host = window.__CINAVO_HOST__;
    const events = [];
    (async () => {
        const stop = await host.listen('transfer-progress', ({ payload }) => events.push(payload));
        const args = { id: 'f1', url, name: 'movie.mp4', headers: { Accept: '*/*' } };
        const first = host.invoke('transfers.start', args);
        while (!events.some((e) => e.written >= 400000)) await new Promise((r) => setTimeout(r, 20));
        const paused = await host.invoke('transfers.pause', { id: 'f1' });
        const started = await first;
        const pausedAgain = await host.invoke('transfers.pause', { id: 'f1' })
            .then(() => 'resolved', (e) => typeof e);
        await host.invoke('transfers.release', { id: 'f1' });
        const sizeAtPause = await host.invoke('files.size', { name: 'movie.mp4' });
        const foreign = await host.invoke('transfers.resume',
            { ...args, name: 'other.mp4', resumeToken: paused.resumeToken })
            .then(() => 'resolved', (e) => e);
        const eventsAtPause = events.length;
        const resumed = await host.invoke('transfers.resume',
            { ...args, resumeToken: events[events.length - 1].resumeToken });
        await stop();
        done({ started, pausedAgain, sizeAtPause, foreign, resumed, eventsAtPause,
               last: events[events.length - 1], token: paused.resumeToken });
    })().catch((error) => done({ failed: String(error) }));)js";

TEST(FilesThroughTheWindow, ATransferPausesWithATokenAndResumesToTheWholeFile) {
    if (testing_support::devapi_binary().empty())
        GTEST_SKIP() << "this build has no devapi";
    DevApi devapi;
    HostSession host = host_admitting(devapi.port());
    const std::string url = devapi.origin() + "/__dev/bytes?size=2000000&rate=1000000&etag=v1";
    Json answer = host.execute_async(kPauseAndResume, {url});
    ASSERT_FALSE(answer.contains("failed")) << answer;
    EXPECT_EQ(answer["started"], nullptr);
    EXPECT_EQ(answer["pausedAgain"], "string");
    EXPECT_TRUE(answer["token"].is_string());
    EXPECT_GE(answer["sizeAtPause"].get<int>(), 400000);
    EXPECT_EQ(answer["foreign"], "اطلاعات ادامهٔ دانلود معتبر نیست.");
    EXPECT_EQ(answer["resumed"],
              (Json{{"uri", "cinavo://localhost/__downloads/movie.mp4"}, {"size", 2000000}}));
    EXPECT_EQ(answer["last"]["written"], 2000000);
    EXPECT_EQ(answer["last"]["total"], 2000000);
    EXPECT_EQ(fs::file_size(downloads_folder() / "movie.mp4"), 2000000u);

    Json outside = host.invoke("transfers.start", {{"id", "f2"},
                                                   {"url", "http://127.0.0.1:1/a.mp4"},
                                                   {"name", "x.mp4"},
                                                   {"headers", Json::object()}});
    EXPECT_TRUE(outside.contains("rejected")) << outside;
}

// Reads a part of a download from its address the way a media source reader does, and the whole
// file to compare. WebKitGTK's player does not play the host's scheme through `<video src>` (its
// media pipeline has no source for custom schemes and fails with MEDIA_ERR_SRC_NOT_SUPPORTED
// after one probe request), so the page reads the bytes by range and feeds a media source.
const char* const kReadRanges = R"js(
    const done = arguments[arguments.length - 1];
    const [address] = arguments;
    const digest = async (bytes) =>
        Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)));
    (async () => {
        const whole = await (await fetch(address)).arrayBuffer();
        const part = await fetch(address, { headers: { Range: 'bytes=1000000-1999999' } });
        const tail = await fetch(address, { headers: { Range: 'bytes=-100' } });
        const past = await fetch(address, { headers: { Range: 'bytes=999999999-' } });
        const missing = await fetch(address.replace(/[^/]*$/, 'missing.mp4'));
        done({ size: whole.byteLength,
               partStatus: part.status, partRange: part.headers.get('Content-Range'),
               partType: part.headers.get('Content-Type'),
               partDigest: await digest(await part.arrayBuffer()),
               wantedDigest: await digest(whole.slice(1000000, 2000000)),
               tailDigest: await digest(await tail.arrayBuffer()),
               wantedTail: await digest(whole.slice(whole.byteLength - 100)),
               pastStatus: past.status, missingStatus: missing.status });
    })().catch((error) => done({ failed: String(error) }));)js";

TEST(FilesThroughTheWindow, ADownloadIsReadByRangeFromTheAppScheme) {
    const char* media = std::getenv("CINAVO_MEDIA_DIR");
    if (media == nullptr)
        GTEST_SKIP() << "CINAVO_MEDIA_DIR names no media folder";
    HostSession host(CINAVO_TEST_HOST_BINARY);
    fs::create_directories(downloads_folder());
    const std::string name = "h264-aac.mp4";
    fs::copy_file(fs::path(media) / name, downloads_folder() / name,
                  fs::copy_options::overwrite_existing);
    Json address = host.invoke("files.address", {{"name", name}});
    ASSERT_TRUE(address.contains("ok")) << address;
    Json read = host.execute_async(kReadRanges, Json::array({address["ok"]}));
    ASSERT_FALSE(read.contains("failed")) << read;
    const auto size = fs::file_size(downloads_folder() / name);
    EXPECT_EQ(read["size"], size);
    EXPECT_EQ(read["partStatus"], 206);
    EXPECT_EQ(read["partRange"], "bytes 1000000-1999999/" + std::to_string(size));
    EXPECT_EQ(read["partType"], "video/mp4");
    EXPECT_EQ(read["partDigest"], read["wantedDigest"]);
    EXPECT_EQ(read["tailDigest"], read["wantedTail"]);
    EXPECT_EQ(read["pastStatus"], 416);
    EXPECT_EQ(read["missingStatus"], 404);
}

} // namespace
} // namespace cinavo
