// The real host under a private display, bus and keyring, driven through WebKitWebDriver.
#include "support/local_service.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The shipped host, its path fixed when the test is built. Tests that hand the host a service or a
// URL opener of their own start CINAVO_TEST_HOST_BINARY instead.
const std::string kHost = CINAVO_HOST_BINARY;

// The answer HostSession::invoke gives for a fulfilled call. Comparing with the whole object makes
// a rejection fail the expectation and show its text. ok(nullptr) is `{"ok": null}`, which stands
// both for a command with nothing to return and for a token that is not there.
Json ok(const Json& value) {
    return Json{{"ok", value}};
}

// The interface restores the session when it starts and discards a stored token that the
// service refuses or cannot be asked about. A test that keeps a token across page loads therefore
// runs the test host against a devapi of its own and stores a token that this devapi accepts.
class AcceptedTokens {
public:
    // The service lives as long as this object, so it has to be declared before the sessions that
    // use it; locals are destroyed in reverse order.
    AcceptedTokens() : m_service(own_devapi(SampleMedia::none)) {}

    // May be called again for a restart: each host is pointed at the same service, so a token
    // issued during the first run is still accepted in the second. HostSession can be neither
    // copied nor moved, so it has to be built in the return statement itself.
    HostSession start_host() {
        return HostSession(CINAVO_TEST_HOST_BINARY, pointed_at(*m_service));
    }
    const std::string& origin() const { return m_service->origin(); }

    // Signs the seed user in with a fetch from the page and hands the token back without storing
    // it; a test that wants it kept passes it to set_access_token. The driver appends its
    // completion callback to the arguments, which is why `done` follows `service` in the
    // destructuring. A failed request or an unreadable answer arrives as null.
    std::string sign_in(HostSession& host) {
        Json token = host.execute_async(R"js(
            const [service, done] = arguments;
            fetch(service + '/api/v1/auth/token', {method: 'POST',
                headers: {'Content-Type': 'application/json', Accept: 'application/json'},
                body: JSON.stringify({email: 'user@cinavo.test', password: 'cinavo-user-1',
                                      device_name: 'host test'})})
                .then((r) => r.json()).then((b) => done(b.data.access_token), () => done(null));)js",
                                        {origin()});
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty string goes back, which callers can test for.
        EXPECT_TRUE(token.is_string()) << "the devapi did not sign the seed user in";
        return token.is_string() ? token.get<std::string>() : std::string{};
    }

private:
    std::unique_ptr<DevApi> m_service;
};

// The inner block ends the first host before the second one starts, so the token read after the
// restart can only come from the store that outlives the process. `kept` is declared outside the
// block for the same reason.
TEST(HostWindow, TokenCommandsRoundTripAndSurviveARestart) {
    AcceptedTokens tokens;
    std::string kept;
    {
        HostSession host = tokens.start_host();
        kept = tokens.sign_in(host);
        // sign_in left the store untouched, so there is no token yet, and clearing an empty store
        // counts as success.
        EXPECT_EQ(host.invoke("get_access_token"), ok(nullptr));
        EXPECT_EQ(host.invoke("clear_access_token"), ok(nullptr));
        // A separator character and Persian letters have to come back unchanged. This made-up
        // token is replaced before the restart, because the interface would discard it on
        // starting.
        EXPECT_EQ(host.invoke("set_access_token", {{"token", "first|توکن"}}), ok(nullptr));
        EXPECT_EQ(host.invoke("get_access_token"), ok("first|توکن"));
        EXPECT_EQ(host.invoke("set_access_token", {{"token", kept}}), ok(nullptr));
        EXPECT_EQ(host.invoke("get_access_token"), ok(kept));

        // A missing token, null, a number, an array and a string with a NUL inside. The length 3
        // is needed for the last one: built from the bare literal, the string would stop at "a"
        // and be a valid token.
        for (const Json& args : {Json::object(), Json{{"token", nullptr}}, Json{{"token", 42}},
                                 Json{{"token", {"x"}}}, Json{{"token", std::string("a\0b", 3)}}}) {
            Json refused = host.invoke("set_access_token", args);
            EXPECT_TRUE(refused.contains("rejected") && refused["rejected"].is_string()) << args;
        }
        // A refused call must leave the earlier token in place, neither cleared nor partly
        // overwritten.
        EXPECT_EQ(host.invoke("get_access_token"), ok(kept));
    }
    HostSession restarted = tokens.start_host();
    EXPECT_EQ(restarted.invoke("get_access_token"), ok(kept));
    EXPECT_EQ(restarted.invoke("clear_access_token"), ok(nullptr));
    EXPECT_EQ(restarted.invoke("get_access_token"), ok(nullptr));
}

// Signs in through the real form, waits for the token to appear behind the bridge, then searches
// what the page itself can store for a copy of it.
TEST(HostWindow, SigningInKeepsTheTokenInTheKeyringAndOutOfWebStorage) {
    AcceptedTokens service;
    HostSession host = service.start_host();
    host.navigate("cinavo://localhost/login");
    host.wait_for_document();
    // The form is drawn after the document loads, so its fields are looked for every 50 ms, for 20
    // s at most. Values go in through the prototype's own setter, which bypasses a `value`
    // property that an interface library may have put on the element, and the bubbling input event
    // announces the change. True means only that the button was clicked, not that the service
    // accepted the sign-in.
    EXPECT_EQ(host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const field = (text) => {
            const label = [...document.querySelectorAll('label')].find((l) => l.textContent === text);
            return label && document.getElementById(label.htmlFor);
        };
        const type = (input, value) => {
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
            input.dispatchEvent(new Event('input', {bubbles: true}));
        };
        const started = Date.now();
        const timer = setInterval(() => {
            const email = field('ایمیل');
            const password = field('رمز عبور');
            if (!email || !password) {
                if (Date.now() - started > 20000) { clearInterval(timer); done(false); }
                return;
            }
            clearInterval(timer);
            type(email, 'user@cinavo.test');
            type(password, 'cinavo-user-1');
            [...document.querySelectorAll('button[type=submit]')]
                .find((b) => b.textContent === 'ورود').click();
            done(true);
        }, 50);)js"),
              true);

    // Signing in goes on after the click, so the store is polled for about 20 s. If the call is
    // rejected, `["ok"]` on the answer yields null, which counts as not there yet.
    Json token;
    for (int attempt = 0; attempt < 200 && !token.is_string(); ++attempt) {
        std::this_thread::sleep_for(100ms);
        token = host.invoke("get_access_token")["ok"];
    }
    ASSERT_TRUE(token.is_string()) << "signing in stored no token";

    // Collects both web storages as key=value text, together with the cookies, and the names of
    // the IndexedDB databases.
    Json storage = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const entries = (store) => [...Array(store.length).keys()].map((i) =>
            store.key(i) + '=' + store.getItem(store.key(i)));
        indexedDB.databases().then((databases) => done({
            saved: entries(localStorage).concat(entries(sessionStorage), [document.cookie]),
            databases: databases.map((d) => d.name)}));)js");
    // Looks for the token as a substring, since it could sit inside a larger stored value or in a
    // key.
    for (const auto& entry : storage["saved"]) {
        EXPECT_EQ(entry.get<std::string>().find(token.get<std::string>()), std::string::npos)
            << entry;
    }
    // Only the databases' names were read, not their contents, so having none at all is what shows
    // that the token is not in one.
    EXPECT_TRUE(storage["databases"].empty()) << storage["databases"];
}

// Covers the commands the page may call, the ones it is refused, and the bridge object's
// resistance to being replaced.
TEST(HostWindow, CommandsAndTheGrant) {
    HostSession host(kHost);
    EXPECT_EQ(host.invoke("desktop_platform"), ok("linux"));
    EXPECT_EQ(host.invoke("app.version"), ok("1.0.2"));
    EXPECT_EQ(host.invoke("app.name"), ok("Cinavo"));
    // An address outside the release downloads is refused with the text meant for the user.
    // Leaving the address out must also end in a rejection, whatever its wording.
    EXPECT_EQ(host.invoke("open_app_download", {{"url", "https://github.com/x/y.dmg"}}),
              (Json{{"rejected", "آدرس دانلود معتبر نیست."}}));
    EXPECT_TRUE(host.invoke("open_app_download").contains("rejected"));

    // Taken before the refused calls, to be compared afterwards.
    Json title = host.execute("return document.title");
    for (const char* refused : {"window.set_title", "window.close", "no_such_command"}) {
        Json answer = host.invoke(refused, {{"title", "changed"}});
        EXPECT_TRUE(answer.contains("rejected") && answer["rejected"].is_string()) << refused;
    }
    // That the host still answers shows that window.close closed nothing, and both the window's
    // title and the document's are as they were before the attempts.
    EXPECT_EQ(host.invoke("window.title"), ok("سیناوو"));
    EXPECT_EQ(host.execute("return document.title"), title);

    // Two separate protections: freezing keeps the bridge's members from being changed, but not
    // the window property that holds it. Assigning null and reading the property back checks the
    // second.
    EXPECT_EQ(host.execute(R"js(
        const bridge = window.__CINAVO_HOST__;
        window.__CINAVO_HOST__ = null;
        return Object.isFrozen(bridge) && window.__CINAVO_HOST__ === bridge;)js"),
              true);
}

// A file that does not exist reads as empty text, so a log that was never written fails the
// comparison instead of throwing.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The temporary stream is destroyed at the end of the statement,
// which flushes and closes the file before a following invoke can start a script that reads it.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The installer address goes to the system's URL opener as its only argument, and the opener's
// end decides the answer; an address that is refused starts nothing.
TEST(HostWindow, HandsTheInstallerAddressToTheUrlOpener) {
    testing_support::TempDir dir("cinavo-url-opener");
    auto opener = dir.path() / "opener";
    auto calls = dir.path() / "calls";
    auto status = dir.path() / "status";
    // The script logs first and ends afterwards, so calls that are made to fail are counted too.
    // Each line holds the number of arguments and then each one in brackets, which would expose an
    // address split in two or an extra option. How it ends is read from the status file, so the
    // test can change that between calls without touching the script: a number is the exit code,
    // and "signal" makes the script kill itself.
    write_file(opener, "#!/bin/sh\n"
                       "{ printf '%s' \"$#\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; "
                       "echo; } >> '" +
                           calls.string() +
                           "'\n"
                           "read -r end < '" +
                           status.string() +
                           "'\n"
                           "[ \"$end\" != signal ] || kill -KILL $$\n"
                           "exit \"$end\"\n");
    // A file made by a stream has no execute permission, and the host has to be able to run this
    // one.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    // The port given here is the one in `prefix` below; the same path on port 8080 is among the
    // refused addresses. Nothing needs to listen on it, because the recorder only writes the
    // address down.
    HostSession host(CINAVO_TEST_HOST_BINARY, {{"CINAVO_TEST_URL_OPENER", opener.string()},
                                               {"CINAVO_TEST_LOOPBACK_API_PORT", "8090"}});
    const std::string prefix =
        "http://127.0.0.1:8090/dovrel-maker/cinavo-releases/releases/download/v";
    const std::string url = prefix + "1.0.3/Cinavo_1.0.3_amd64.deb";
    const Json invalid{{"rejected", "آدرس دانلود معتبر نیست."}};
    const Json failed{{"rejected", "صفحهٔ دانلود باز نشد."}};

    // Exit code 0 is the one ending that counts as opened.
    write_file(status, "0\n");
    EXPECT_EQ(host.invoke("open_app_download", {{"url", url}}), ok(nullptr));
    const std::string one_call = "1 [" + url + "]\n";
    // The log can be read without waiting: the answer comes after the opener has ended, and the
    // opener writes its line before that.
    EXPECT_EQ(file_text(calls), one_call);

    // Each address differs from the accepted one in one respect: a query, a trailing slash,
    // another system's installer, a leading zero in the version, another port, or the public host,
    // which is refused while the loopback port is set.
    for (const std::string& refused : std::vector<std::string>{
             url + "?x", url + "/", prefix + "1.0.3/Cinavo_1.0.3_universal.dmg",
             prefix + "1.0.3/Cinavo_1.0.3_x64.exe", prefix + "01.0.3/Cinavo_01.0.3_amd64.deb",
             "http://127.0.0.1:8080/dovrel-maker/cinavo-releases/releases/download/v1.0.3/"
             "Cinavo_1.0.3_amd64.deb",
             "https://github.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/"
             "Cinavo_1.0.3_amd64.deb"})
        EXPECT_EQ(host.invoke("open_app_download", {{"url", refused}}), invalid) << refused;
    // Still the single line of the accepted call, so none of the refused addresses started the
    // opener.
    EXPECT_EQ(file_text(calls), one_call);

    // A non-zero exit code and death by a signal are reported alike. Both runs reach the opener
    // and add their line, which makes three with the first call.
    for (const char* end : {"1", "signal"}) {
        write_file(status, std::string(end) + "\n");
        EXPECT_EQ(host.invoke("open_app_download", {{"url", url}}), failed) << end;
    }
    EXPECT_EQ(file_text(calls), one_call + one_call + one_call);

    // With the status back at 0, a failure can only come from starting the opener: first it lacks
    // the execute permission, then it is gone. Neither attempt adds to the log's three lines.
    write_file(status, "0\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    EXPECT_EQ(host.invoke("open_app_download", {{"url", url}}), failed);
    std::filesystem::remove(opener);
    EXPECT_EQ(host.invoke("open_app_download", {{"url", url}}), failed);
    EXPECT_EQ(file_text(calls), one_call + one_call + one_call);
}

// Posted straight to the raw handler, as any script in the page could.
TEST(HostWindow, OversizedAndDeeplyNestedMessagesAreRefusedAndTheHostKeepsAnswering) {
    HostSession host(kHost);
    // Both texts are well-formed calls of a permitted command, so depth or size is the only ground
    // for refusing them. The first nests 150000 arrays in about 300 kB of text; the second is flat
    // but carries a 9 MiB string. Promise.all keeps their order, so each error message can be
    // matched to its cause.
    Json answers = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const post = (text) => window.webkit.messageHandlers.cinavo.postMessage(text)
            .then(() => 'answered', (error) => error.message);
        const call = (value) => '{"name":"desktop_platform","args":{"v":' + value + '}}';
        Promise.all([
            post(call('['.repeat(150000) + ']'.repeat(150000))),
            post(call('"' + 'A'.repeat(9 * 1024 * 1024) + '"')),
        ]).then(done);)js");
    EXPECT_EQ(answers,
              Json({"the bridge call is nested too deeply", "the bridge call is too large"}));
    // An ordinary call afterwards shows that the refusals left both the host and its page working.
    EXPECT_EQ(host.invoke("desktop_platform"), ok("linux"));
}

// Sends a keyring read, a plain command, a refused command and 50 more calls without waiting for
// one another. allSettled keeps the order of the calls and carries on past a rejection, so a
// mix-up of answers would show by position.
TEST(HostWindow, CallsOverlapAndAnswerIndependently) {
    HostSession host(kHost);
    Json answers = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const host = window.__CINAVO_HOST__;
        Promise.allSettled([
            host.invoke('get_access_token'),
            host.invoke('desktop_platform'),
            host.invoke('window.set_title', { title: 'x' }),
            ...Array.from({ length: 50 }, () => host.invoke('app.version')),
        ]).then((all) => done(all.map((r) => r.status)));)js");
    // 3 + 50 answers. This has to hold before the indexing below.
    ASSERT_EQ(answers.size(), 53u);
    EXPECT_EQ(answers[0], "fulfilled");
    EXPECT_EQ(answers[1], "fulfilled");
    EXPECT_EQ(answers[2], "rejected");
    for (std::size_t i = 3; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], "fulfilled");
}

// The page's own viewport and the size the host reports are checked separately, since they come
// from different sides of the bridge.
TEST(HostWindow, OpensAt1280By800AndStopsAt640By400) {
    HostSession host(kHost);
    EXPECT_EQ(host.execute("return [innerWidth, innerHeight]"), Json({1280, 800}));
    EXPECT_EQ(host.invoke("window.inner_size"), ok({{"width", 1280}, {"height", 800}}));

    // Asks for less than the minimum in both directions. The window changes some time after the
    // command is answered, so the size is polled until it is no longer 1280 by 800, for about 10 s
    // at most.
    host.command("POST", "/window/rect", {{"width", 300}, {"height", 200}});
    Json size;
    for (int attempt = 0; attempt < 100; ++attempt) {
        size = host.execute("return [innerWidth, innerHeight]");
        if (size != Json({1280, 800}))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(size, Json({640, 400}));
}

// Starts the host directly instead of through HostSession, because a driver session needs a web
// process that answers, and this test stops it on purpose. What the window shows is then the
// host's own background.
TEST(HostWindow, ShowsTheBackgroundColourBeforeThePagePaints) {
    testing_support::TempDir dir("cinavo-first-frame");
    testing_support::ChildProcess host({kHost}, {}, dir.path() / "host.log");
    // Holding the web process as soon as it exists keeps the page from ever painting.
    std::vector<pid_t> web;
    for (int attempt = 0; attempt < 30000 && web.empty(); ++attempt) {
        // The name is cut to 15 bytes because that is all the kernel keeps of a process name; the
        // full one has 16. The 1 ms pause keeps the gap between the process appearing and being
        // stopped short.
        web = children_named(host.pid(), "WebKitWebProces");
        if (web.empty())
            std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(web.size(), 1u);
    // A stopped process keeps its state but runs no further code, so it cannot draw over the
    // background.
    kill(web[0], SIGSTOP);
    // Ends the stopped process on each way out, including an ASSERT that returns early. SIGKILL
    // works on a stopped process, while SIGTERM would stay pending until it continued. Being
    // declared after `host`, it is destroyed first, so the host is not taken down with a frozen
    // child.
    struct Release {
        pid_t pid;
        ~Release() { kill(pid, SIGKILL); }
    } release{web[0]};

    // Searching by process keeps a window of an earlier test that is still closing out of it.
    std::string window;
    // The title is matched from start to end and only visible windows count. The search is
    // repeated for about a minute, since the window may appear well after the web process does.
    for (int attempt = 0; attempt < 600 && window.empty(); ++attempt) {
        window = command_output("xdotool search --onlyvisible --pid " + std::to_string(host.pid()) +
                                " --name '^سیناوو$' 2>/dev/null | head -n1");
        if (window.empty())
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty());
    const auto shot = dir.path() / "first-frame.png";
    // A window can be visible before its first frame is drawn, so it gets half a second before the
    // picture is taken.
    std::this_thread::sleep_for(500ms);
    // Captures this one window, not the screen. The id is cut at the line break, which would
    // otherwise end the shell command early.
    ASSERT_EQ(
        std::system(("import -window " + window.substr(0, window.find('\n')) + " " + shot.string())
                        .c_str()),
        0);

    GdkPixbuf* picture = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    ASSERT_NE(picture, nullptr);
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    // Borrowed from the picture, so it is valid only until the unref at the end.
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 800);
    int wrong = 0;
    // Samples every third pixel both ways, 427 × 267 = 114009 of them. Rows are found through the
    // stride because they may be padded, and pixels through the channel count because the picture
    // may carry alpha. Mismatches are counted, so a wrong background gives one failure instead of
    // thousands.
    for (int y = 0; y < height; y += 3) {
        for (int x = 0; x < width; x += 3) {
            const guchar* pixel = pixels + y * stride + x * channels;
            if (pixel[0] != 6 || pixel[1] != 8 || pixel[2] != 16)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    g_object_unref(picture);
}

// The host turns on WebKitGTK's own HLS, so the live player hands it the playlist directly.
TEST(HostWindow, ALiveChannelPlays) {
    AcceptedTokens service;
    HostSession host = service.start_host();
    host.navigate("cinavo://localhost/tv/cinavo-news-1");
    host.wait_for_document();
    // Playing means that the position moves on by more than a second after it first leaves zero,
    // so one jump at the start is not enough: a first position of 0.4 needs more than 1.4. After
    // 60 s without that, the script still answers, with the player's state for the failure
    // message.
    Json played = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const started = Date.now();
        let first = null;
        const timer = setInterval(() => {
            const video = document.querySelector('video');
            const time = video ? video.currentTime : 0;
            if (first === null && time > 0) first = time;
            if (first !== null && time > first + 1) {
                clearInterval(timer);
                done({advanced: true, time});
            } else if (Date.now() - started > 60000) {
                clearInterval(timer);
                const ranges = video ? Array.from({length: video.buffered.length},
                    (_, i) => [video.buffered.start(i), video.buffered.end(i)]) : [];
                done({advanced: false, time, first, ranges, paused: video && video.paused,
                      readyState: video && video.readyState,
                      error: video && video.error && video.error.code});
            }
        }, 200);)js");
    EXPECT_EQ(played["advanced"], true) << played.dump();
}

// The title page's comments block as the user sees it: the pager's text, each top-level comment
// by its header and shown text, the comment form's text, and the confirmation lines under the
// comment form and under each top-level comment's reply form.
Json comments_block(HostSession& host) {
    // Null while the section is not on the page. `closest` also matches the element itself, so the
    // search for an enclosing article starts at the parent. A confirmation belongs to its nearest
    // article, and to the comment form when it has none. `comments` and `replyConfirmed` share
    // their indexes, and `draft` is null when there is no comment box.
    return host.execute(R"js(
        const section = [...document.querySelectorAll('section')]
            .find((s) => s.querySelector('h2')?.textContent === 'نظر کاربران');
        if (!section) return null;
        const top = [...section.querySelectorAll('article')]
            .filter((a) => !a.parentElement.closest('article'));
        const confirmation = (owner) => [...section.querySelectorAll('p[role=status]')]
            .filter((line) => line.closest('article') === owner).map((line) => line.textContent)
            .join('\n');
        const box = [...section.querySelectorAll('textarea')]
            .find((t) => t.getAttribute('aria-label') === 'متن نظر');
        return {
            pager: [...section.querySelectorAll('span')].map((s) => s.textContent)
                .find((t) => t.startsWith('صفحه ')) ?? '',
            comments: top.map((a) => a.querySelector(':scope > header').textContent + ' ' +
                (a.querySelector(':scope > p')?.textContent ?? '')),
            draft: box ? box.value : null,
            confirmed: confirmation(null),
            replyConfirmed: top.map(confirmation),
        };)js");
}

// Polls the comments block until the condition holds or 30 s pass; the last state either way.
template <typename Condition> Json wait_for_comments(HostSession& host, Condition condition) {
    // Conditions index into the block, so they run only once it is an object. Because the last
    // state comes back even when time runs out, callers have to check it again themselves.
    Json block;
    for (int attempt = 0; attempt < 300; ++attempt) {
        block = comments_block(host);
        if (block.is_object() && condition(block))
            break;
        std::this_thread::sleep_for(100ms);
    }
    return block;
}

// Presses the enabled button with this accessible name, or types into the text box with this
// label as the keyboard would: in the top-level comment at `index`, or outside every comment for
// -1. Retried until the control is there and enabled.
bool in_comments(HostSession& host, const std::string& action, const std::string& name, int index,
                 const std::string& text = {}) {
    // Tries for about 20 s and then answers false, leaving the caller to assert. A control counts
    // only if its nearest article is the chosen comment, or if it has none for -1; buttons of
    // nested replies are therefore skipped. Text is set through the prototype's setter and an
    // input event, so that the interface notices it.
    for (int attempt = 0; attempt < 200; ++attempt) {
        Json done = host.execute(R"js(
            const [action, name, index, text] = arguments;
            const section = [...document.querySelectorAll('section')]
                .find((s) => s.querySelector('h2')?.textContent === 'نظر کاربران');
            const top = section ? [...section.querySelectorAll('article')]
                .filter((a) => !a.parentElement.closest('article')) : [];
            const scope = index < 0 ? section : top[index];
            if (!scope) return false;
            const own = (element) => element.closest('article') === (index < 0 ? null : scope);
            if (action === 'press') {
                const button = [...scope.querySelectorAll('button')].find((b) => own(b) &&
                    !b.disabled && (b.getAttribute('aria-label') === name || b.textContent === name));
                if (button) button.click();
                return !!button;
            }
            const box = [...scope.querySelectorAll('textarea')]
                .find((t) => own(t) && t.getAttribute('aria-label') === name);
            if (!box) return false;
            Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(box, text);
            box.dispatchEvent(new Event('input', {bubbles: true}));
            return true;)js",
                                 Json::array({action, name, index, text}));
        if (done == true)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// A top-level comment that the test itself posts and has approved: the title's first page gains
// one comment, and the next read of any later page starts one comment further back.
bool add_approved_comment(HostSession& host, const std::string& token, const std::string& slug) {
    // Takes the service's address from the page's own meta tag, posts with the user's token, and
    // approves the comment by the id in the answer, through the devapi's control surface. A
    // request that fails at either step gives false.
    return host.execute_async(R"js(
        const [token, slug, done] = arguments;
        const service = document.querySelector('meta[name="cinavo-service"]').content;
        const post = (path, body, headers) => fetch(service + path, {method: 'POST',
            headers: Object.assign({'Content-Type': 'application/json', Accept: 'application/json'},
                                   headers), body: JSON.stringify(body)}).then((r) => r.json());
        post('/api/v1/movies/' + slug + '/comments', {body: 'نظری که آزمون تأیید می‌کند',
            is_spoiler: false, is_anonymous: false}, {Authorization: 'Bearer ' + token})
            .then((posted) => post('/__dev/comments/' + posted.data.id + '/approve', {}, {}))
            .then((approved) => done(approved.success === true), () => done(false));)js",
                              Json::array({token, slug})) == true;
}

// A signed-in user pages through a title's discussion, then sends a comment and a reply; each is
// confirmed, and each sending reads the shown page again, which a comment approved just before it
// proves by pushing that page's list one place down.
TEST(HostWindow, CommentsPageAndTakeACommentAndAReply) {
    const std::string title = "paper-kites";
    const std::string submitted =
        "نظر شما ثبت شد و پس از تأیید نمایش داده می‌شود.";
    AcceptedTokens service;
    HostSession host = service.start_host();
    const std::string token = service.sign_in(host);
    ASSERT_FALSE(token.empty());
    // Stored before the navigation, because the interface restores its session while the page
    // loads.
    ASSERT_EQ(host.invoke("set_access_token", {{"token", token}}), ok(nullptr));
    host.navigate("cinavo://localhost/title/" + title);

    // An empty draft, as opposed to null, shows that the comment form is there and so that the
    // page took the user as signed in. A full page of 20 is needed for the indexes used later.
    Json first = wait_for_comments(host, [](const Json& block) {
        return block["draft"] == "" && block["comments"].size() == 20 &&
               block["pager"].get<std::string>().starts_with("صفحه ۱ از ");
    });
    ASSERT_EQ(first["comments"].size(), 20u) << first;
    ASSERT_EQ(first["draft"], "") << "signed in, the comment form shows: " << first;
    ASSERT_TRUE(in_comments(host, "press", "بعدی", -1));
    Json second = wait_for_comments(host, [](const Json& block) {
        return block["comments"].size() == 20 &&
               block["pager"].get<std::string>().starts_with("صفحه ۲ از ");
    });
    ASSERT_TRUE(second["pager"].get<std::string>().starts_with("صفحه ۲ از ")) << second;
    ASSERT_NE(second["comments"][0], first["comments"][0]) << second;

    // Approved before the sending, so that page 2 is already out of date when the form is sent.
    // With pages of 20, the new comment pushes the last one of page 1, index 19, to the top of
    // page 2, and the former top of page 2 to index 1. Only a fresh read of page 2 can show that.
    // The comment sent through the form awaits approval and moves nothing.
    ASSERT_TRUE(add_approved_comment(host, token, title));
    ASSERT_TRUE(in_comments(host, "type", "متن نظر", -1, "  نظری از پنجرهٔ برنامه  "));
    ASSERT_TRUE(in_comments(host, "press", "ارسال نظر", -1));
    // The size is checked first, so that index 0 exists when it is read.
    Json commented = wait_for_comments(host, [&](const Json& block) {
        return block["comments"].size() == 20 && block["confirmed"] == submitted &&
               block["comments"][0] == first["comments"][19];
    });
    EXPECT_EQ(commented["confirmed"], submitted) << commented;
    EXPECT_EQ(commented["draft"], "") << commented;
    EXPECT_EQ(commented["comments"][0], first["comments"][19]) << "page 2 was not read again";
    EXPECT_EQ(commented["comments"][1], second["comments"][0]) << commented;

    // Index 1 is now the comment that first stood at the top of page 2.
    ASSERT_TRUE(in_comments(host, "press", "پاسخ دادن", 1));
    ASSERT_TRUE(in_comments(host, "type", "متن پاسخ", 1, "پاسخی از پنجرهٔ برنامه"));
    // The reply is written and sent at index 1, because the page has not yet been read again. That
    // read then moves the same comment to index 2, so its confirmation is expected there, with the
    // former last comment of page 1 at index 1.
    ASSERT_TRUE(add_approved_comment(host, token, title));
    ASSERT_TRUE(in_comments(host, "press", "ارسال پاسخ", 1));
    Json replied = wait_for_comments(host, [&](const Json& block) {
        return block["comments"].size() == 20 && block["comments"][2] == second["comments"][0] &&
               block["replyConfirmed"][2] == submitted;
    });
    EXPECT_EQ(replied["replyConfirmed"][2], submitted) << replied;
    EXPECT_EQ(replied["comments"][1], first["comments"][19]) << "page 2 was not read again";
    EXPECT_EQ(replied["comments"][2], second["comments"][0]) << replied;
}

// The interface handles such a route inside the page, but a reload asks the host for the path
// itself. The host has to answer with the start page, and does the same for a path that matches no
// file.
TEST(HostWindow, AReloadOnAClientRouteIsAnsweredWithTheStartPage) {
    HostSession host(kHost);
    host.navigate("cinavo://localhost/title/some-film?season=2");
    host.refresh();
    // Bodies are compared whole, because a status of 200 alone would not tell which document came
    // back. `location.pathname` leaves out the query, so the expected path has no `?season=2`.
    Json page = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        Promise.all([fetch(location.href), fetch('/index.html'), fetch('/no/such/file.js')])
            .then(async ([route, start, missing]) => done({
                path: location.pathname,
                status: route.status,
                type: route.headers.get('content-type'),
                same: (await route.text()) === (await start.text()),
                missingIsStart: (await missing.text()) === (await (await fetch('/')).text()),
                bridge: typeof window.__CINAVO_HOST__,
            }));)js");
    EXPECT_EQ(page["path"], "/title/some-film");
    EXPECT_EQ(page["status"], 200);
    EXPECT_EQ(page["type"], "text/html; charset=utf-8");
    EXPECT_EQ(page["same"], true);
    EXPECT_EQ(page["missingIsStart"], true);
    EXPECT_EQ(page["bridge"], "object");
}

TEST(HostWindow, ForeignFramesAndPagesNeverLoadInTheView) {
    AcceptedTokens tokens;
    HostSession host = tokens.start_host();
    // Listens on a real port, so an attempt to load the foreign address would show up as a
    // connection.
    SilentListener foreign;
    const std::string foreign_url = "http://127.0.0.1:" + std::to_string(foreign.port()) + "/";
    const std::string kept = tokens.sign_in(host);
    ASSERT_EQ(host.invoke("set_access_token", {{"token", kept}}), ok(nullptr));

    // A data: frame is an opaque origin that could otherwise post to the raw handler.
    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const post = "window.webkit.messageHandlers.cinavo.postMessage(" +
            "JSON.stringify({name: 'set_access_token', args: {token: 'stolen'}}))";
        for (const src of [arguments[0], 'data:text/html,<script>' + post + '</script>']) {
            const frame = document.createElement('iframe');
            frame.src = src;
            document.body.appendChild(frame);
        }
        setTimeout(() => done(true), 1500);)js",
                       {foreign_url});
    // No connection means that the frame was stopped before a request went out, not merely left
    // blank. The unchanged token shows that the data: frame's script did not get through to the
    // handler either.
    EXPECT_EQ(foreign.connections(1000ms), 0);
    EXPECT_EQ(host.invoke("get_access_token"), ok(kept));

    // The page tries to leave by itself. The view must stay on the app's origin, again without
    // contacting the other address.
    host.execute(R"js(location.href = arguments[0]; return true;)js", {foreign_url});
    EXPECT_EQ(foreign.connections(1500ms), 0);
    EXPECT_EQ(host.execute("return location.origin"), "cinavo://localhost");
}

// The page's policy leaves the host's allow-list as the only way out: the page's own fetch, images,
// beacons and sockets reach the local service and nothing else.
TEST(HostWindow, ThePagePolicyAdmitsTheServiceAndRefusesEveryOtherOrigin) {
    AcceptedTokens service;
    HostSession host = service.start_host();
    SilentListener foreign;
    // `settle` turns each attempt into a word, so one refusal does not end Promise.all early. The
    // socket is wrapped in a try because its constructor may throw instead of reporting an error
    // later. The last 500 ms let late violation events arrive. The poster's own result is not
    // returned; if the policy blocked it, its address would turn up in `blocked`.
    Json outcome = host.execute_async(
        R"js(
        const [service, target, done] = arguments;
        const blocked = [];
        document.addEventListener('securitypolicyviolation', (e) => blocked.push(e.blockedURI));
        const settle = (promise) => promise.then(() => 'reached', () => 'refused');
        const image = (src) => new Promise((resolve, reject) => {
            const img = new Image();
            img.onload = resolve;
            img.onerror = reject;
            img.src = src;
        });
        const socket = new Promise((resolve, reject) => {
            try {
                const ws = new WebSocket(target.replace('http:', 'ws:') + '/socket');
                ws.onopen = resolve;
                ws.onerror = reject;
            } catch (error) {
                reject(error);
            }
        });
        navigator.sendBeacon(target + '/beacon', 'token');
        Promise.all([settle(fetch(service + '/api/v1/categories')), settle(fetch(target + '/steal')),
                     settle(image(target + '/pixel.png')), settle(socket),
                     settle(image(service + '/images/poster-01.png'))])
            .then(([service, fetched, imaged, socketed]) => setTimeout(() => done({service,
                fetched, imaged, socketed, blocked}), 500));)js",
        {service.origin(), "http://127.0.0.1:" + std::to_string(foreign.port())});
    EXPECT_EQ(outcome["service"], "reached") << outcome;
    EXPECT_EQ(outcome["fetched"], "refused") << outcome;
    EXPECT_EQ(outcome["imaged"], "refused") << outcome;
    EXPECT_EQ(outcome["socketed"], "refused") << outcome;
    const std::string foreign_origin = "127.0.0.1:" + std::to_string(foreign.port());
    ASSERT_TRUE(outcome["blocked"].is_array()) << outcome;
    // Of the four foreign attempts, beacon, fetch, image and socket, at least three must be
    // reported as violations.
    EXPECT_GE(outcome["blocked"].size(), 3u) << outcome;
    // A blocked address of any other origin fails here, the service's own included.
    for (const auto& uri : outcome["blocked"])
        EXPECT_NE(uri.get<std::string>().find(foreign_origin), std::string::npos) << outcome;
    // The listener's count does not depend on what the page reports: nothing reached the foreign
    // port.
    EXPECT_EQ(foreign.connections(1000ms), 0) << outcome;
}

TEST(HostWindow, EgressRefusesALoopbackPortOutsideTheAllowList) {
    HostSession host(kHost);
    SilentListener listener;
    // http.fetch is carried out by the host, so the page's policy has no say and the host's own
    // allow-list must refuse. The port is really open; on a closed one, a failed connection would
    // look like a refusal.
    Json opened = host.invoke(
        "http.fetch",
        {{"method", "GET"},
         {"url", "http://127.0.0.1:" + std::to_string(listener.port()) + "/api/v1/movies"},
         {"headers", Json::array()}});
    EXPECT_TRUE(opened.contains("rejected")) << opened;
    EXPECT_EQ(listener.connections(1000ms), 0);
}

TEST(HostWindow, FullScreenAndTheResizeNotification) {
    HostSession host(kHost);
    // The list and the unlisten function are kept on `window`, because each execute call is a
    // script of its own and shares no local variables with the others.
    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.resizes = [];
        window.__CINAVO_HOST__.listen('window-resized', (event) => window.resizes.push(event.payload))
            .then((unlisten) => { window.unlistenResize = unlisten; done(true); });)js");
    EXPECT_EQ(host.invoke("window.is_fullscreen"), ok(false));
    EXPECT_EQ(host.invoke("window.set_fullscreen", {{"fullscreen", true}}), ok(nullptr));

    Json resizes;
    // The notification and the full-screen state may arrive in either order, so the loop waits for
    // both.
    for (int attempt = 0; attempt < 100; ++attempt) {
        resizes = host.execute("return window.resizes");
        if (!resizes.empty() && host.invoke("window.is_fullscreen") == ok(true))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(host.invoke("window.is_fullscreen"), ok(true));
    ASSERT_FALSE(resizes.empty());
    // Several sizes may be reported on the way; the last one must match what the page now
    // measures. The width check needs a display wider than 1280.
    EXPECT_EQ(resizes.back(), host.execute("return {width: innerWidth, height: innerHeight}"));
    EXPECT_GT(resizes.back()["width"].get<int>(), 1280);

    // The list is emptied only after unlistening has finished, so an event still on its way cannot
    // leave an entry behind.
    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.unlistenResize().then(() => { window.resizes = []; done(true); });)js");
    EXPECT_EQ(host.invoke("window.set_fullscreen", {{"fullscreen", false}}), ok(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (host.invoke("window.is_fullscreen") == ok(false) &&
            host.execute("return innerWidth") == 1280)
            break;
        std::this_thread::sleep_for(100ms);
    }
    // The window really did change size again, so the empty list shows that unlistening worked and
    // not that nothing happened.
    EXPECT_EQ(host.execute("return [innerWidth, innerHeight]"), Json({1280, 800}));
    EXPECT_EQ(host.execute("return window.resizes"), Json::array());
}

TEST(HostWindow, AStoreThatCannotBeReachedIsAFailureNotAMissingToken) {
    // With no bus at this address, the host cannot reach the secret store.
    HostSession host(kHost, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
    // A null answer would tell the interface that nobody is signed in. A rejection with a text
    // keeps a broken store apart from an empty one.
    for (const char* command : {"get_access_token", "clear_access_token"}) {
        Json answer = host.invoke(command);
        ASSERT_TRUE(answer.contains("rejected")) << command << answer;
        EXPECT_FALSE(answer["rejected"].get<std::string>().empty());
    }
    EXPECT_TRUE(host.invoke("set_access_token", {{"token", "t"}}).contains("rejected"));
}

// Runs in a session of its own (see CMakeLists.txt): it leaves the keyring locked.
TEST(LockedStore, ALockedStoreIsAFailureNotAMissingToken) {
    HostSession host(kHost);
    // Puts a token in the store first, so that a null answer after locking would be plainly wrong.
    ASSERT_EQ(host.invoke("set_access_token", {{"token", "kept"}}), ok(nullptr));
    // Locks the default collection through the Secret Service while the host is running, so the
    // host meets the lock in the middle of its session. The exit code is asserted, because without
    // the lock the expectations below would test nothing.
    ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets "
                          "--object-path /org/freedesktop/secrets "
                          "--method org.freedesktop.Secret.Service.Lock "
                          "\"['/org/freedesktop/secrets/aliases/default']\" >/dev/null"),
              0);
    for (const char* command : {"get_access_token", "clear_access_token"}) {
        Json answer = host.invoke(command);
        ASSERT_TRUE(answer.contains("rejected")) << command << answer;
        EXPECT_FALSE(answer["rejected"].get<std::string>().empty());
    }
    // Writing must fail too, instead of appearing to keep a token that was not stored.
    EXPECT_TRUE(host.invoke("set_access_token", {{"token", "new"}}).contains("rejected"));
}

} // namespace
} // namespace cinavo
