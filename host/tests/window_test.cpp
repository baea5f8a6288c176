// The real host under a private display, bus and keyring, driven through WebKitWebDriver.
#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <cstdlib>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using testing_support::HostSession;
using testing_support::Json;
using testing_support::SilentListener;

const std::string kHost = CINAVO_HOST_BINARY;

Json ok(const Json& value) {
    return Json{{"ok", value}};
}

TEST(HostWindow, TokenCommandsRoundTripAndSurviveARestart) {
    {
        HostSession host(kHost);
        EXPECT_EQ(host.invoke("get_access_token"), ok(nullptr));
        EXPECT_EQ(host.invoke("clear_access_token"), ok(nullptr));
        EXPECT_EQ(host.invoke("set_access_token", {{"token", "first|توکن"}}), ok(nullptr));
        EXPECT_EQ(host.invoke("get_access_token"), ok("first|توکن"));
        EXPECT_EQ(host.invoke("set_access_token", {{"token", "second"}}), ok(nullptr));
        EXPECT_EQ(host.invoke("get_access_token"), ok("second"));

        for (const Json& args : {Json::object(), Json{{"token", nullptr}}, Json{{"token", 42}},
                                 Json{{"token", {"x"}}}}) {
            Json refused = host.invoke("set_access_token", args);
            EXPECT_TRUE(refused.contains("rejected") && refused["rejected"].is_string()) << args;
        }
        EXPECT_EQ(host.invoke("get_access_token"), ok("second"));
    }
    HostSession restarted(kHost);
    EXPECT_EQ(restarted.invoke("get_access_token"), ok("second"));
    EXPECT_EQ(restarted.invoke("clear_access_token"), ok(nullptr));
    EXPECT_EQ(restarted.invoke("get_access_token"), ok(nullptr));
}

TEST(HostWindow, CommandsAndTheGrant) {
    HostSession host(kHost);
    EXPECT_EQ(host.invoke("desktop_platform"), ok("linux"));
    EXPECT_EQ(host.invoke("app.version"), ok("1.0.2"));
    EXPECT_EQ(host.invoke("app.name"), ok("Cinavo"));
    EXPECT_EQ(host.invoke("open_app_download", {{"url", "https://github.com/x/y.dmg"}}),
              (Json{{"rejected", "آدرس دانلود معتبر نیست."}}));
    EXPECT_TRUE(host.invoke("open_app_download").contains("rejected"));

    Json title = host.execute("return document.title");
    for (const char* refused : {"window.set_title", "window.close", "no_such_command"}) {
        Json answer = host.invoke(refused, {{"title", "changed"}});
        EXPECT_TRUE(answer.contains("rejected") && answer["rejected"].is_string()) << refused;
    }
    EXPECT_EQ(host.invoke("window.title"), ok("سیناوو"));
    EXPECT_EQ(host.execute("return document.title"), title);

    EXPECT_EQ(host.execute(R"js(
        const bridge = window.__CINAVO_HOST__;
        window.__CINAVO_HOST__ = null;
        return Object.isFrozen(bridge) && window.__CINAVO_HOST__ === bridge;)js"),
              true);
}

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
    ASSERT_EQ(answers.size(), 53u);
    EXPECT_EQ(answers[0], "fulfilled");
    EXPECT_EQ(answers[1], "fulfilled");
    EXPECT_EQ(answers[2], "rejected");
    for (std::size_t i = 3; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], "fulfilled");
}

TEST(HostWindow, OpensAt1280By800AndStopsAt640By400) {
    HostSession host(kHost);
    EXPECT_EQ(host.execute("return [innerWidth, innerHeight]"), Json({1280, 800}));
    EXPECT_EQ(host.invoke("window.inner_size"), ok({{"width", 1280}, {"height", 800}}));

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

TEST(HostWindow, ShowsTheBackgroundColourBeforeThePagePaints) {
    HostSession host(kHost);
    // about:blank paints nothing, so what shows is the view's own background.
    host.navigate("about:blank");
    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => done(true)));)js");
    std::string png_base64 = host.command("GET", "/screenshot").get<std::string>();
    gsize size = 0;
    guchar* png = g_base64_decode(png_base64.c_str(), &size);
    GInputStream* stream =
        g_memory_input_stream_new_from_data(png, static_cast<gssize>(size), g_free);
    GdkPixbuf* picture = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    g_object_unref(stream);
    ASSERT_NE(picture, nullptr);

    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const int channels = gdk_pixbuf_get_n_channels(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    EXPECT_GE(width, 640);
    int wrong = 0;
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 7) {
            const guchar* pixel = pixels + y * stride + x * channels;
            if (pixel[0] != 6 || pixel[1] != 8 || pixel[2] != 16)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    g_object_unref(picture);
}

TEST(HostWindow, AReloadOnAClientRouteIsAnsweredWithTheStartPage) {
    HostSession host(kHost);
    host.navigate("cinavo://localhost/title/some-film?season=2");
    host.refresh();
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
    HostSession host(kHost);
    SilentListener foreign;
    const std::string foreign_url = "http://127.0.0.1:" + std::to_string(foreign.port()) + "/";
    ASSERT_EQ(host.invoke("set_access_token", {{"token", "kept"}}), ok(nullptr));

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
    EXPECT_EQ(foreign.connections(1000ms), 0);
    EXPECT_EQ(host.invoke("get_access_token"), ok("kept"));

    host.execute(R"js(location.href = arguments[0]; return true;)js", {foreign_url});
    EXPECT_EQ(foreign.connections(1500ms), 0);
    EXPECT_EQ(host.execute("return location.origin"), "cinavo://localhost");
}

TEST(HostWindow, EgressRefusesALoopbackPortOutsideTheAllowList) {
    HostSession host(kHost);
    SilentListener listener;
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
    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.resizes = [];
        window.__CINAVO_HOST__.listen('window-resized', (event) => window.resizes.push(event.payload))
            .then((unlisten) => { window.unlistenResize = unlisten; done(true); });)js");
    EXPECT_EQ(host.invoke("window.is_fullscreen"), ok(false));
    EXPECT_EQ(host.invoke("window.set_fullscreen", {{"fullscreen", true}}), ok(nullptr));

    Json resizes;
    for (int attempt = 0; attempt < 100; ++attempt) {
        resizes = host.execute("return window.resizes");
        if (!resizes.empty() && host.invoke("window.is_fullscreen") == ok(true))
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(host.invoke("window.is_fullscreen"), ok(true));
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), host.execute("return {width: innerWidth, height: innerHeight}"));
    EXPECT_GT(resizes.back()["width"].get<int>(), 1280);

    host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.unlistenResize().then(() => { window.resizes = []; done(true); });)js");
    EXPECT_EQ(host.invoke("window.set_fullscreen", {{"fullscreen", false}}), ok(nullptr));
    for (int attempt = 0; attempt < 100 && host.invoke("window.is_fullscreen") != ok(false);
         ++attempt)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(host.execute("return [innerWidth, innerHeight]"), Json({1280, 800}));
    EXPECT_EQ(host.execute("return window.resizes"), Json::array());
}

TEST(HostWindow, AStoreThatCannotBeReachedIsAFailureNotAMissingToken) {
    HostSession host(kHost, {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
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
    ASSERT_EQ(host.invoke("set_access_token", {{"token", "kept"}}), ok(nullptr));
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
    EXPECT_TRUE(host.invoke("set_access_token", {{"token", "new"}}).contains("rejected"));
}

} // namespace
} // namespace cinavo
