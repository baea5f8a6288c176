// The payment window of the real host against the devapi's https gateway page, under a private
// display with openbox, driven from the main window through WebKitWebDriver.
#include "support/processes.hpp"
#include "support/webdriver.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;

const std::string kReturnUrl = "cinavo://subscription/result";
// xdotool reads the name as a regular expression; the anchors keep a longer title containing these
// words from matching.
const std::string kWindowTitle = "^پرداخت اشتراک$";

// The X window of the payment window, once it is mapped.
// Polled rather than one `search --sync`: that search gives up at once with an X error when a
// window it is looking at goes away, as the previous payment window just did.
std::string payment_window() {
    // A window that never appears ends as an empty string after two minutes, so callers must check
    // for that before building a command from the result.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    do {
        std::string found = command_output("xdotool search --onlyvisible --name '" + kWindowTitle +
                                           "' 2>/dev/null | head -n1");
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// Looks once without waiting, so the main window must already be mapped; otherwise the result is
// empty.
std::string main_window() {
    std::string found =
        command_output("xdotool search --onlyvisible --name '^سیناوو$' 2>/dev/null");
    return found.substr(0, found.find('\n'));
}

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Reads output such as `Position: 390,35` and `Geometry: 500x650`. A part that is not found stays
// zero, and a position may be negative when the window reaches past the screen's edge.
Geometry geometry_of(const std::string& window) {
    std::string text = command_output("xdotool getwindowgeometry " + window);
    std::smatch found;
    Geometry geometry;
    // This assignment also resets the size to zero, so it has to come before the size is read.
    if (std::regex_search(text, found, std::regex("Position: (-?\\d+),(-?\\d+)")))
        geometry = {std::stoi(found[1]), std::stoi(found[2]), 0, 0};
    if (std::regex_search(text, found, std::regex("Geometry: (\\d+)x(\\d+)"))) {
        geometry.width = std::stoi(found[1]);
        geometry.height = std::stoi(found[2]);
    }
    return geometry;
}

// A single look at this moment; a caller expecting the window to go away has to repeat it.
bool payment_window_shown() {
    return !command_output("xdotool search --onlyvisible --name '" + kWindowTitle + "' 2>/dev/null")
                .empty();
}

// The host admits this devapi's port, so its page may call the devapi as the local build's page
// calls the one on the default port.
HostSession host_trusting(const DevApi& devapi) {
    return HostSession(
        CINAVO_TEST_HOST_BINARY,
        {{"CINAVO_TEST_GATEWAY_CERTIFICATE", (devapi.data() / "gateway-cert.pem").string()},
         {"CINAVO_TEST_LOOPBACK_API_PORT", std::to_string(devapi.port())}});
}

// Signs in as the seeded user and starts a payment; answers {id, redirect_url}.
Json start_payment(HostSession& host, const DevApi& devapi) {
    // The driver passes its completion callback as the last argument, and the script must call it
    // on failure too, or the wait would run into a timeout. Signing in comes first because the
    // payment request needs the token, which is also handed back for `payment_status`.
    Json started = host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const [api, returnUrl] = arguments;
        const post = (path, body, token) => fetch(api + path, { method: 'POST',
            headers: { 'Content-Type': 'application/json',
                       ...(token ? { Authorization: 'Bearer ' + token } : {}) },
            body: JSON.stringify(body) }).then((r) => r.json());
        (async () => {
            const signIn = await post('/auth/token', { email: 'user@cinavo.test',
                password: 'cinavo-user-1', device_name: 'host tests' });
            const token = signIn.data.access_token;
            const payment = await post('/subscription-payments',
                { plan_id: '1', gateway: 'payping', return_url: returnUrl }, token);
            done({ token, id: payment.data.payment.id, redirect_url: payment.data.redirect_url });
        })().catch((error) => done({ failed: String(error) }));)js",
                                      {devapi.origin() + "/api/v1", kReturnUrl});
    // An exception ends the test from here; a fatal gtest assertion cannot be used in a function
    // that returns a value.
    if (started.contains("failed"))
        throw std::runtime_error("cannot start a payment: " + started.dump());
    return started;
}

// Starts the operation without waiting; `settled()` then waits for its answer.
void open_payment_window(HostSession& host, const Json& args) {
    // The promise is kept on the page's `window` object, so the test can work with the payment
    // window while the call is pending. Success and failure are both wrapped as values, which lets
    // `settled` report either. Another open through this function replaces the stored promise.
    host.execute(R"js(
        window.paymentOutcome = window.__CINAVO_HOST__.invoke('payment_window.open', arguments[0])
            .then((value) => ({ ok: value }), (error) => ({ rejected: error }));
        return true;)js",
                 Json::array({args}));
}

// Needs an earlier `open_payment_window`: with nothing stored, the race would end at once with
// undefined. A call that is never answered gives `no answer` after 120 seconds, which then fails
// the comparison readably.
Json settled(HostSession& host) {
    return host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const late = new Promise((resolve) => setTimeout(() => resolve('no answer'), 120000));
        Promise.race([window.paymentOutcome, late]).then(done);)js");
}

// Asks the service, not the window, using the token from `start_payment`. A failed request returns
// its error text in place of the status, so it shows in the comparison.
Json payment_status(HostSession& host, const DevApi& devapi, const Json& started) {
    return host.execute_async(R"js(
        const done = arguments[arguments.length - 1];
        const [api, id, token] = arguments;
        fetch(api + '/subscription-payments/' + id, { headers: { Authorization: 'Bearer ' + token } })
            .then((r) => r.json()).then((body) => done(body.data.status), (e) => done(String(e)));)js",
                              {devapi.origin() + "/api/v1", started["id"], started["token"]});
}

class PaymentWindow : public testing::Test {
protected:
    void SetUp() override {
        // A skip in `SetUp` also keeps the test body from running, so no test here tries to start
        // a devapi that was not built.
        if (testing_support::devapi_binary().empty())
            GTEST_SKIP() << "this build has no devapi";
    }
};

TEST_F(PaymentWindow, CompletesWhenTheGatewaySendsTheUserBack) {
    // Declared before the host so that it is destroyed after it and serves the session to the end.
    DevApi devapi;
    HostSession host = host_trusting(devapi);
    Json started = start_payment(host, devapi);
    ASSERT_TRUE(started["redirect_url"].get<std::string>().starts_with(devapi.gateway_origin()));

    // The gateway page submits "paid" by itself and answers with a 303 to the return address.
    open_payment_window(host, {{"url", started["redirect_url"].get<std::string>() + "&choose=paid"},
                               {"return_url", kReturnUrl}});
    Json outcome = settled(host);
    EXPECT_EQ(outcome,
              (Json{{"ok",
                     {{"outcome", "completed"},
                      {"url", kReturnUrl + "?payment=" + started["id"].get<std::string>()}}}}));
    // Reaching the return address does not by itself prove a payment, so the service's own record
    // is checked as well.
    EXPECT_EQ(payment_status(host, devapi, started), "paid");
    // The answer may arrive before the window is unmapped, so it gets 50 looks 100 ms apart, about
    // five seconds.
    for (int attempt = 0; attempt < 50 && payment_window_shown(); ++attempt)
        std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(payment_window_shown());
}

TEST_F(PaymentWindow, ClosingItIsDismissedAndASecondOpenIsRefusedMeanwhile) {
    DevApi devapi;
    HostSession host = host_trusting(devapi);
    Json started = start_payment(host, devapi);
    const std::string url = started["redirect_url"];
    // Without `choose=paid` the gateway page does not submit itself, so the window stays open for
    // the steps below.
    open_payment_window(host, {{"url", url}, {"return_url", kReturnUrl}});
    // Centred on the main window, at 500 × 650.
    const std::string window = payment_window();
    ASSERT_FALSE(window.empty());

    const Geometry payment = geometry_of(window);
    EXPECT_EQ(payment.width, 500);
    EXPECT_EQ(payment.height, 650);
    const Geometry main = geometry_of(main_window());
    // Compares centres, not corners: a payment window at x 390 has its middle at 390 + 250 = 640,
    // which matches a main window 1280 wide at x 0. The 40 pixels leave room for window frames.
    EXPECT_NEAR(payment.x + payment.width / 2, main.x + main.width / 2, 40);
    EXPECT_NEAR(payment.y + payment.height / 2, main.y + main.height / 2, 40);

    // The first call is still pending here, and the later `settled` shows that this refusal did
    // not end it.
    EXPECT_EQ(host.invoke("payment_window.open", {{"url", url}, {"return_url", kReturnUrl}}),
              (Json{{"rejected", "پنجره پرداخت دیگری باز است."}}));

    // `--sync` holds the key back until the payment window is active; sent earlier, alt+F4 could
    // close the main window instead.
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + window + " key alt+F4").c_str()), 0);
    EXPECT_EQ(settled(host), (Json{{"ok", {{"outcome", "dismissed"}}}}));
    // Closing the window decides nothing about the payment, which stays open at the service.
    EXPECT_EQ(payment_status(host, devapi, started), "pending");

    // Closed, the next open is accepted again.
    open_payment_window(host, {{"url", url}, {"return_url", kReturnUrl}});
    const std::string again = payment_window();
    ASSERT_FALSE(again.empty());
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + again + " key alt+F4").c_str()), 0);
    EXPECT_EQ(settled(host), (Json{{"ok", {{"outcome", "dismissed"}}}}));
}

// Needs no devapi, since each call is refused before a page loads, so it also runs in builds where
// the fixture skips.
TEST(PaymentWindowArguments, OnlyHttpsGatewaysAndStringArgumentsAreOpened) {
    HostSession host(CINAVO_HOST_BINARY);
    // The first three have a gateway address that is not https, the fourth a return address
    // without a scheme, and the rest a number, nothing or an array where a string belongs. The
    // https entries are acceptable gateways, so there the refusal comes from the return address
    // alone.
    for (const Json& args : {
             Json{{"url", "http://127.0.0.1:8080/pay/1"}, {"return_url", kReturnUrl}},
             Json{{"url", "cinavo://localhost/"}, {"return_url", kReturnUrl}},
             Json{{"url", "file:///etc/passwd"}, {"return_url", kReturnUrl}},
             Json{{"url", "https://127.0.0.1:1/pay/1"}, {"return_url", "result"}},
             Json{{"url", 42}, {"return_url", kReturnUrl}},
             Json{{"url", "https://127.0.0.1:1/pay/1"}},
             Json{{"url", "https://127.0.0.1:1/pay/1"}, {"return_url", Json::array()}},
         }) {
        Json answer = host.invoke("payment_window.open", args);
        EXPECT_TRUE(answer.contains("rejected") && answer["rejected"].is_string()) << args;
    }
    EXPECT_FALSE(payment_window_shown());
}

// A page of our own on the devapi's certificate, so it can look at itself from inside the
// window and try the navigations the window refuses before it reports back.
const char* const kProbePage = R"html(<!doctype html><meta charset="utf-8"><title>probe</title>
<script>
const attempts = ['cinavo://localhost/', 'file:///etc/hostname',
    'data:text/html,<script>location.href="cinavo://subscription/result?escaped=data"<\/script>'];
let next = 0;
function step() {
    if (next < attempts.length) {
        location.href = attempts[next++];
        setTimeout(step, 700);
        return;
    }
    const handlers = window.webkit && window.webkit.messageHandlers;
    location.href = 'cinavo://subscription/result?' + new URLSearchParams({
        bridge: typeof window.__CINAVO_HOST__,
        handler: typeof (handlers && handlers.cinavo),
        storage: String(storedBefore),
        survived: 'yes' });
}
const storedBefore = localStorage.length;
localStorage.setItem('seen', '1');
setTimeout(step, 300);
</script>)html";

// The probe starts after 300 ms, tries three addresses 700 ms apart and reports about 2.4 seconds
// after loading by going to the return address. Had the window followed one of them, the page
// would be gone and could not report; a `data:` page that did load would complete with
// `escaped=data` instead.
TEST_F(PaymentWindow, HasNoBridgeNoStorageOfBeforeAndRefusesOtherSchemes) {
    DevApi devapi;
    testing_support::TempDir pages("cinavo-probe");
    std::ofstream(pages.path() / "probe.html") << kProbePage;
    const int port = testing_support::free_loopback_port();
    // `sh -c` hands the words after the script to it as `$0`, `$1` and so on, so paths need no
    // quoting of their own. `-WWW` serves files from the current directory, hence the `cd`, and
    // `exec` makes openssl the child itself, so stopping the child stops the server.
    testing_support::ChildProcess server(
        {"sh", "-c",
         "cd \"$0\" && exec openssl s_server -WWW -accept \"$1\" -cert \"$2\" -key \"$3\"",
         pages.path().string(), "127.0.0.1:" + std::to_string(port),
         (devapi.data() / "gateway-cert.pem").string(),
         (devapi.data() / "gateway-key.pem").string()},
        {}, pages.path() / "server.log");
    // openssl prints this line once it is listening; a window opened earlier could meet a refused
    // connection.
    server.wait_for_line("ACCEPT", std::chrono::seconds(60));
    HostSession host = host_trusting(devapi);
    const std::string probe = "https://127.0.0.1:" + std::to_string(port) + "/probe.html";
    // Both `undefined` values mean the page found neither the host object nor its message handler.
    // `storage` is counted before the page adds its entry, so an entry kept from the first window
    // would make it 1 in the second.
    const std::string expected =
        kReturnUrl + "?bridge=undefined&handler=undefined&storage=0&survived=yes";

    open_payment_window(host, {{"url", probe}, {"return_url", kReturnUrl}});
    EXPECT_EQ(settled(host), (Json{{"ok", {{"outcome", "completed"}, {"url", expected}}}}));
    // Each window starts with empty storage: the first one's entry is gone.
    open_payment_window(host, {{"url", probe}, {"return_url", kReturnUrl}});
    EXPECT_EQ(settled(host), (Json{{"ok", {{"outcome", "completed"}, {"url", expected}}}}));
    // The main page is still at its own origin, so none of the probe's navigations landed there
    // instead.
    EXPECT_EQ(host.execute("return location.origin"), "cinavo://localhost");
}

} // namespace
} // namespace cinavo
