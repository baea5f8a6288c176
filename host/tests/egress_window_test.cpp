// The egress as the page uses it, through a test build of the host whose allow-list admits the
// loopback port each test chooses (the shipped build admits 8080 only).
#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

// The port is handed over in the host's environment at start, so a test has to create its server
// before calling this.
HostSession host_admitting(int port) {
    return HostSession(CINAVO_TEST_HOST_BINARY,
                       {{"CINAVO_TEST_LOOPBACK_API_PORT", std::to_string(port)}});
}

// Opens, sends and reads the body to its end flag the way the interface's transport does.
const char* const kFetchThroughEgress = R"js(
    const done = arguments[arguments.length - 1];
    const [url, extra] = arguments;
    const host = window.__CINAVO_HOST__;
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    (async () => {
        const rid = await host.invoke('http.fetch', { method: 'GET', url, headers: [], ...extra });
        const head = await host.invoke('http.fetch_send', { rid });
        const parts = [];
        let reads = 0;
        for (;;) {
            const chunk = decode(await host.invoke('http.fetch_read_body', { rid: head.rid }));
            reads += 1;
            if (chunk[chunk.length - 1] === 1) break;
            parts.push(chunk.subarray(0, chunk.length - 1));
        }
        const body = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
        parts.reduce((offset, p) => (body.set(p, offset), offset + p.length), 0);
        const afterEnd = await host.invoke('http.fetch_read_body', { rid: head.rid })
            .then(() => 'answered', (e) => typeof e);
        done({ status: head.status, url: head.url, headers: head.headers, reads, afterEnd,
               body: Array.from(body.subarray(0, 64)), length: body.length,
               digest: Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', body))) });
    })().catch((error) => done({ failed: String(error) }));)js";

// For the tests that need devapi. The cancel tests further down bring their own servers and do
// without it.
class EgressThroughTheWindow : public testing::Test {
protected:
    void SetUp() override {
        if (testing_support::devapi_binary().empty())
            GTEST_SKIP() << "this build has no devapi";
    }
};

TEST_F(EgressThroughTheWindow, AGetIsReadToItsEndFlagAndMatchesTheViewsOwnFetch) {
    DevApi devapi;
    HostSession host = host_admitting(devapi.port());
    const std::string url = devapi.origin() + "/__dev/bytes?size=3000000";
    // The script decodes each chunk from base64, strips the flag byte and joins the rest. Any
    // rejected call ends it with a "failed" entry in place of the usual fields, so that is checked
    // before the others.
    Json through_host = host.execute_async(kFetchThroughEgress, {url, Json::object()});
    ASSERT_FALSE(through_host.contains("failed")) << through_host;
    EXPECT_EQ(through_host["status"], 200);
    EXPECT_EQ(through_host["url"], url);
    EXPECT_EQ(through_host["length"], 3000000);
    // 3000000 bytes take at least three chunks of 1 MiB, and the end flag needs a read of its own,
    // which makes four.
    EXPECT_GE(through_host["reads"], 4); // chunks of at most 1 MiB, then the end flag
    // The script reads once more after the end and reports the type of the rejection. "string"
    // means the read failed with a plain message; "answered" would mean it succeeded.
    EXPECT_EQ(through_host["afterEnd"], "string");

    // The view's own fetch does not pass through the egress and so serves as the reference.
    // Comparing digests spares sending three megabytes back through the driver.
    Json direct = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then((r) => r.arrayBuffer()).then(async (bytes) => done({
            length: bytes.byteLength,
            digest: Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))) }));)js",
                                     {url});
    EXPECT_EQ(direct["length"], 3000000);
    EXPECT_EQ(direct["digest"], through_host["digest"]);
}

TEST_F(EgressThroughTheWindow, ATransferBrokenMidBodyFailsTheRead) {
    DevApi devapi;
    HostSession host = host_admitting(devapi.port());
    const std::string url = devapi.origin() + "/api/v1/categories";
    Json fault = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        fetch(arguments[0] + '/__dev/faults', { method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify({ path: '/api/v1/categories', drop_after_bytes: 2000 }) })
            .then((r) => done(r.status), (e) => done(String(e)));)js",
                                    {devapi.origin()});
    // The fault must be in place first, or the read below would be tested against a healthy
    // answer.
    ASSERT_EQ(fault, 200);

    Json chunked = host.execute_async(kFetchThroughEgress, {url, Json::object()});
    // A body cut off after 2000 bytes must end in an error. An end flag there would let the page
    // take the fragment for the whole.
    EXPECT_TRUE(chunked.contains("failed")) << chunked;
}

TEST_F(EgressThroughTheWindow, A204HasNoBodyAndRedirectsFollowOrFailAsAsked) {
    DevApi devapi;
    HostSession host = host_admitting(devapi.port());
    const std::string no_content = devapi.origin() + "/__dev/no-content";
    Json empty = host.execute_async(kFetchThroughEgress, {no_content, Json::object()});
    EXPECT_EQ(empty["status"], 204);
    EXPECT_EQ(empty["length"], 0);
    // The first read already brings the end flag, so a page needs no special case for an answer
    // without a body.
    EXPECT_EQ(empty["reads"], 1);

    const std::string redirect = devapi.origin() + "/__dev/redirect?to=" + no_content;
    Json followed = host.execute_async(kFetchThroughEgress, {redirect, Json::object()});
    EXPECT_EQ(followed["status"], 204);
    // The page is told where the redirect led, not the address it asked for.
    EXPECT_EQ(followed["url"], no_content);

    // The script spreads the extra object over its default arguments, which is how the limit of 0
    // reaches the request.
    Json refused =
        host.execute_async(kFetchThroughEgress, {redirect, Json{{"maxRedirections", 0}}});
    ASSERT_TRUE(refused.contains("failed")) << refused;
    EXPECT_NE(refused["failed"].get<std::string>().find("redirect"), std::string::npos);
}

TEST_F(EgressThroughTheWindow, ARedirectLeavingTheAllowListIsNotFollowed) {
    DevApi devapi;
    // Listens on a loopback port other than the one the host admits, and counts who connects.
    SilentListener outside;
    HostSession host = host_admitting(devapi.port());
    const std::string redirect =
        devapi.origin() + "/__dev/redirect?to=http://127.0.0.1:" + std::to_string(outside.port()) +
        "/";
    Json answer = host.execute_async(kFetchThroughEgress, {redirect, Json::object()});
    EXPECT_TRUE(answer.contains("failed")) << answer;
    // Watches a little longer, so a connection made after the page got its error would still be
    // noticed.
    EXPECT_EQ(outside.connections(500ms), 0);
}

TEST(EgressCancel, ABodyThePageCancelsWhileAReadWaitsEndsItsTransfer) {
    // The body's first bytes, then a server that never sends more: the next read waits.
    ScriptedServer server([](const std::string&) {
        // Announces far more than it sends, which keeps the transfer open until one side gives up.
        return "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + std::string(1000, 'b');
    });
    HostSession host = host_admitting(server.port());
    // The order inside each round matters. The second read is started but not awaited, so it is
    // pending when the cancel goes out; only after the cancel has returned is its outcome
    // collected. Awaiting the read first would block, as the server sends nothing more. firstReads
    // counts first chunks that hold data besides the flag byte.
    Json aborted = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const host = window.__CINAVO_HOST__;
        (async () => {
            let firstReads = 0;
            const waiting = [];
            for (let i = 0; i < 20; i += 1) {
                const rid = await host.invoke('http.fetch',
                    { method: 'GET', url: arguments[0], headers: [] });
                const head = await host.invoke('http.fetch_send', { rid });
                const first = await host.invoke('http.fetch_read_body', { rid: head.rid });
                firstReads += atob(first).length > 1 ? 1 : 0;
                const next = host.invoke('http.fetch_read_body', { rid: head.rid })
                    .then(() => 'answered', (e) => String(e));
                await host.invoke('http.fetch_cancel_body', { rid: head.rid });
                waiting.push(await next);
            }
            done({ firstReads, waiting: [...new Set(waiting)] });
        })().catch((error) => done({ failed: String(error) }));)js",
                                      {server.origin() + "/"});
    ASSERT_FALSE(aborted.contains("failed")) << aborted;
    EXPECT_EQ(aborted["firstReads"], 20);
    // The script reduces the 20 outcomes to the distinct ones, so a single entry means every
    // waiting read failed with this same message.
    EXPECT_EQ(aborted["waiting"], Json::array({"response body cancelled"}));
    // One connection for each round: a connection whose body was cut short cannot carry the next
    // request.
    EXPECT_EQ(server.connections(), 20);
    // Closing takes effect some time after the page has its answers, so the count is polled with a
    // time limit.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.open_connections() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.open_connections(), 0);
}

TEST(EgressCancel, ASendCancelledWhilePendingFailsAndClosesTheConnection) {
    // Accepts connections and never answers, so the send stays pending until it is cancelled.
    SilentListener server;
    HostSession host = host_admitting(server.port());
    // Keeps the send's promise on the window and reports the id without waiting for it. Waiting
    // here would block for ever, since the promise settles only after the cancel below.
    Json rid = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const host = window.__CINAVO_HOST__;
        host.invoke('http.fetch', { method: 'GET', url: arguments[0], headers: [] }).then((rid) => {
            window.sendOutcome = host.invoke('http.fetch_send', { rid })
                .then((head) => ({ head }), (error) => ({ rejected: error }));
            done(rid);
        });)js",
                                  {"http://127.0.0.1:" + std::to_string(server.port()) + "/slow"});
    ASSERT_TRUE(rid.is_number()) << rid;
    // Makes sure the cancel meets a request already on the wire, not one still about to connect.
    ASSERT_TRUE(server.wait_for_connection(30s));

    EXPECT_EQ(host.invoke("http.fetch_cancel", {{"rid", rid}}), (Json{{"ok", nullptr}}));
    // A second script in the same page picks up the stored promise, which the cancel must have
    // settled.
    Json outcome = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.sendOutcome.then(done);)js");
    // The rejection reaches the page as a plain string, not as an error object.
    EXPECT_EQ(outcome, (Json{{"rejected", "request cancelled"}}));
    // The cancel must also close the connection, which only the server's side can confirm.
    EXPECT_TRUE(server.peers_closed(10s));
}

} // namespace
} // namespace cinavo
