// The egress core against a real devapi over loopback, without a window.
#include "egress/egress.hpp"
#include "platform/linux/glib_executor.hpp"
#include "support/main_loop.hpp"
#include "support/processes.hpp"

#include <chrono>
#include <curl/curl.h>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace cinavo::egress {
namespace {

using namespace std::chrono_literals;
using testing_support::DevApi;
using testing_support::ScriptedServer;
using testing_support::SilentListener;

// Runs the main loop until the egress answers, which must happen on this (the main) thread even
// while the loop is idle between iterations.
template <class T> Result<T> await(std::function<void(Callback<T>)> start) {
    // Stays empty until the callback runs, which tells "not answered yet" apart from an answer
    // that is itself an error.
    std::optional<Result<T>> answer;
    const auto main_thread = std::this_thread::get_id();
    start([&answer, main_thread](Result<T> result) {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        answer.emplace(std::move(result));
    });
    auto deadline = std::chrono::steady_clock::now() + 60s;
    // The iteration does not block, so the deadline is checked even when no event arrives. The 1
    // ms sleep, taken only when nothing was dispatched, keeps the wait from spinning.
    while (!answer && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(1ms);
    // A missing answer becomes an ordinary error, so the calling test fails on its own assertion
    // instead of hanging.
    if (!answer)
        return Error{ErrorCategory::Internal, "no answer within a minute"};
    return std::move(*answer);
}

// Takes a condition and, optionally, a limit that replaces the 5 seconds. The result says whether
// the condition came true in time, so a false result also serves to show that something did not
// happen.
const testing_support::MainLoopWait settles(5s);

Result<ResponseHead> fetch_head(Egress& egress, RequestSpec spec) {
    auto id = egress.open(std::move(spec));
    // A refusal by `open` is returned in the same form as a failed send, so callers see one error
    // either way.
    if (!id)
        return id.error();
    return await<ResponseHead>([&](auto done) { egress.send(id.value(), done); });
}

std::string answer(const std::string& status, const std::string& headers = {},
                   const std::string& body = {}) {
    // Content-Length follows `headers` directly, so each header passed in must bring its own line
    // ending, as in "Location: /to\r\n".
    return "HTTP/1.1 " + status + "\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The request line's method and target, as "POST /to".
std::string request_line(const std::string& request) {
    return request.substr(0, request.find(" HTTP/"));
}

bool carries_header(const std::string& request, std::string name) {
    // Cutting at the blank line keeps text in the body from counting as a header. Only the request
    // is lowered, so `name` must be given in lower case. The line break before it and the colon
    // after it make the whole name match: "type" does not find "content-type".
    std::string lower = request.substr(0, request.find("\r\n\r\n"));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("\r\n" + name + ":") != std::string::npos;
}

std::string download(const std::string& url) {
    std::string bytes;
    // Fetches with plain libcurl and blocks until done, which gives a copy of the body that did
    // not pass through the egress.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // `curl_easy_setopt` is variadic and would take the lambda as an object; the unary plus turns
    // it into the function pointer libcurl expects.
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t size, void* out) {
            static_cast<std::string*>(out)->append(data, size);
            // libcurl always passes 1 as the second argument, so the third is the byte count.
            // Returning any other number would make it abort the transfer.
            return size;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return bytes;
}

class EgressTest : public testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp early and the test body does not run, so the empty `m_egress` is
        // not dereferenced.
        if (testing_support::devapi_binary().empty())
            GTEST_SKIP() << "this build has no devapi";
        // The server starts first because the allow-list needs its port.
        m_devapi.emplace();
        m_egress.emplace(build_allow_list("api.cinavo.example", m_devapi->port()), m_executor);
    }

    // Returns once the head has arrived, with the body still unread under the returned id. The
    // checks are EXPECT because gtest's ASSERT macros can only be used in functions returning
    // void.
    std::uint64_t send_get(const std::string& path) {
        auto id = m_egress->open({"GET", m_devapi->origin() + path, {}, {}, {}, {}});
        EXPECT_TRUE(id) << (id ? "" : id.error().message);
        auto head = await<ResponseHead>([&](auto done) { m_egress->send(id.value(), done); });
        EXPECT_TRUE(head) << (head ? "" : head.error().message);
        if (head) {
            EXPECT_EQ(head.value().status, 200);
        }
        return id.value();
    }

    // The last byte of a successful chunk is a flag, not data: 0 means more follows, 1 means the
    // body has ended. The end comes as a chunk holding the flag alone, so callers strip one byte
    // and stop at a 1.
    Result<std::string> read(std::uint64_t id) {
        return await<std::string>([&](auto done) { m_egress->read_body(id, done); });
    }

    // Members are destroyed in reverse order, so the egress goes first, then the server, and the
    // executor it was built with goes last.
    platform::GlibExecutor m_executor{1};
    std::optional<DevApi> m_devapi;
    std::optional<Egress> m_egress;
};

TEST_F(EgressTest, ASlowReaderGetsEveryByteInOrder) {
    const std::string path = "/__dev/bytes?size=6000000";
    std::uint64_t id = send_get(path);
    std::string body;
    // Data chunks hold at most 1,048,576 bytes, so 6,000,000 bytes take at least six of them. The
    // bound of 1000 only ends the loop if the end flag does not come.
    for (int reads = 0; reads < 1000; ++reads) {
        // Slower than the network, so the transfer has to pause and resume.
        std::this_thread::sleep_for(30ms);
        auto chunk = read(id);
        ASSERT_TRUE(chunk) << chunk.error().message;
        ASSERT_FALSE(chunk.value().empty());
        if (chunk.value().back() == 1)
            break;
        // One mebibyte of data plus the flag byte.
        EXPECT_LE(chunk.value().size(), 1024u * 1024u + 1u);
        body.append(chunk.value(), 0, chunk.value().size() - 1);
    }
    // The loop leaves before appending the chunk flagged 1, so data arriving in that chunk would
    // show up here as missing bytes.
    EXPECT_EQ(body.size(), 6000000u);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both six-megabyte strings on a
    // mismatch.
    EXPECT_TRUE(body == download(m_devapi->origin() + path));
    // The id is finished once the end has been delivered. Only reads asked before that moment get
    // the end repeated, as ReadsAskedAheadAreAnsweredInTheOrderAsked shows.
    EXPECT_FALSE(read(id));
}

TEST_F(EgressTest, ACancelledBodyDeliversNothingMore) {
    std::uint64_t id = send_get("/__dev/bytes?size=20000000");
    auto first = read(id);
    ASSERT_TRUE(first);
    // The 0 flag confirms that the body was still open when it is cancelled.
    EXPECT_EQ(first.value().back(), 0);
    m_egress->cancel_body(id);
    auto after = read(id);
    ASSERT_FALSE(after);
    // This read was asked after the cancel, so the id is already unknown. A read that was waiting
    // at the time gets Cancelled instead.
    EXPECT_EQ(after.error().category, ErrorCategory::NotFound);
}

TEST_F(EgressTest, ReadsAskedAheadAreAnsweredInTheOrderAsked) {
    const std::string path = "/__dev/bytes?size=6000000";
    std::uint64_t id = send_get(path);
    std::size_t asked = 0;
    std::vector<std::size_t> order;
    std::vector<Result<std::string>> answers;
    // A std::function so that the callback can ask again through the reference. It and the vectors
    // must live until the last callback has run, which the wait below sees to.
    std::function<void()> ask = [&] {
        // `asked++` is evaluated when the callback is created, so `n` is this read's place in the
        // sequence of asks, whatever order the answers take.
        m_egress->read_body(id, [&, n = asked++](Result<std::string> chunk) {
            // The next read goes out as a chunk comes in, while the body is sure to be open still.
            const bool more = chunk && chunk.value().back() == 0;
            order.push_back(n);
            // `more` is worked out before this line because the move leaves `chunk` without a
            // dependable value.
            answers.push_back(std::move(chunk));
            if (more)
                ask();
        });
    };
    // Each data chunk triggers one new read, so three stay outstanding until the end. Six data
    // chunks, for example, would give nine answers: the six, then three end flags.
    for (int i = 0; i < 3; ++i)
        ask();
    ASSERT_TRUE(settles(
        [&] {
            // Done when every read asked has its answer and the last answer does not promise more.
            // An error as the last answer stops the wait too, and is then reported by the loop
            // below. The check for empty must come first, because `back` needs an element.
            return !answers.empty() && answers.size() == asked &&
                   !(answers.back() && answers.back().value().back() == 0);
        },
        60s));
    std::string body;
    std::size_t taken = 0;
    for (; taken < answers.size(); ++taken) {
        ASSERT_TRUE(answers[taken]) << answers[taken].error().message;
        const std::string& chunk = answers[taken].value();
        if (chunk.back() == 1)
            break;
        body.append(chunk, 0, chunk.size() - 1);
    }
    // The reads still waiting behind the end get the end as well.
    EXPECT_EQ(answers.size() - taken, 3u);
    for (std::size_t i = taken; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].value(), "\1");
    // `order` holds the ask numbers in the order of their answers, so it must count 0, 1, 2 and so
    // on.
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(body.size(), 6000000u);
    EXPECT_TRUE(body == download(m_devapi->origin() + path));
}

TEST_F(EgressTest, CancellingABodyAnswersEveryReadStillWaiting) {
    std::uint64_t id = send_get("/__dev/bytes?size=20000000");
    std::vector<Result<std::string>> answers;
    // Runs one time more than `kReadsAhead`, so the last read exceeds what may wait.
    for (std::size_t i = 0; i <= kReadsAhead; ++i)
        m_egress->read_body(
            id, [&answers](Result<std::string> chunk) { answers.push_back(std::move(chunk)); });
    // The main loop does not run between the asks, so the one answer present was given inside
    // `read_body` itself. It belongs to the read asked last, although it is first in the vector.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error().category, ErrorCategory::Refused);
    m_egress->cancel_body(id);
    // `cancel_body` calls the waiting callbacks before it returns: `kReadsAhead` cancellations
    // join the one refusal.
    ASSERT_EQ(answers.size(), kReadsAhead + 1);
    for (std::size_t i = 1; i < answers.size(); ++i)
        EXPECT_EQ(answers[i].error().category, ErrorCategory::Cancelled);
    // Chunks already on their way answer nothing more.
    EXPECT_FALSE(settles([&] { return answers.size() > kReadsAhead + 1; }, 300ms));
    // The answers come at once, but the transfer itself may need the main loop to wind down, so
    // this is waited for.
    EXPECT_TRUE(settles([&] { return m_egress->live_transfers() == 0; }));
}

TEST_F(EgressTest, UnknownAndCancelledRequestsFailWithTheirCategory) {
    auto unknown = await<ResponseHead>([&](auto done) { m_egress->send(999, done); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().category, ErrorCategory::NotFound);

    auto id = m_egress->open({"GET", m_devapi->origin() + "/__dev/bytes?size=10", {}, {}, {}, {}});
    ASSERT_TRUE(id);
    std::optional<Result<ResponseHead>> head;
    m_egress->send(id.value(), [&head](Result<ResponseHead> result) { head.emplace(result); });
    m_egress->cancel(id.value());
    // No loop iteration separates the send from the cancel, so the callback must have run inside
    // `cancel`. The first test is for an answer at all, the second for that answer being an error.
    ASSERT_TRUE(head && !*head);
    EXPECT_EQ(head->error().category, ErrorCategory::Cancelled);
    EXPECT_EQ(head->error().message, "request cancelled");
}

TEST_F(EgressTest, OverlappingRequestsAnswerIndependently) {
    std::uint64_t big = send_get("/__dev/bytes?size=3000000");
    std::uint64_t small = send_get("/__dev/bytes?size=10");
    auto small_body = read(small);
    ASSERT_TRUE(small_body);
    // Ten bytes of data and the flag. The end follows as a chunk of its own, even for a body that
    // fits in one.
    EXPECT_EQ(small_body.value().size(), 11u);
    EXPECT_EQ(read(small).value(), std::string(1, '\1'));
    // The big body was opened first and left unread meanwhile, so neither reading nor finishing
    // the small one may disturb it.
    auto big_first = read(big);
    ASSERT_TRUE(big_first);
    EXPECT_GT(big_first.value().size(), 1u);
}

TEST(EgressOpen, RefusesBeforeSendingAnything) {
    SilentListener server;
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", server.port()), executor);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    constexpr auto kInvalid = ErrorCategory::InvalidArgument;
    // The first two differ from the allowed address only in port or scheme. InvalidArgument marks
    // malformed input, such as a line break that would start a header or request of its own. The
    // last three are well-formed methods that are refused in any letter case. The NUL value
    // carries an explicit length because a plain literal would end at the NUL.
    const std::pair<RequestSpec, ErrorCategory> refused[] = {
        {{"GET", "http://127.0.0.1:1/", {}, {}, {}, {}}, ErrorCategory::Refused},
        {{"GET", "https://127.0.0.1:" + std::to_string(server.port()) + "/", {}, {}, {}, {}},
         ErrorCategory::Refused},
        {{"GET", url, {{"X-Note", "a\r\nAuthorization: stolen"}}, {}, {}, {}}, kInvalid},
        {{"GET", url, {{"Bad Name", "v"}}, {}, {}, {}}, kInvalid},
        {{"GET", url, {{"", "v"}}, {}, {}, {}}, kInvalid},
        {{"GET", url, {{"X-Nul", std::string("a\0b", 3)}}, {}, {}, {}}, kInvalid},
        {{"GET / HTTP/1.1\r\nHost: x\r\n\r\nGET", url, {}, {}, {}, {}}, kInvalid},
        {{"", url, {}, {}, {}, {}}, kInvalid},
        {{"CONNECT", url, {}, {}, {}, {}}, ErrorCategory::Refused},
        {{"trace", url, {}, {}, {}, {}}, ErrorCategory::Refused},
        {{"Track", url, {}, {}, {}, {}}, ErrorCategory::Refused},
    };
    for (const auto& [spec, category] : refused) {
        auto opened = egress.open(spec);
        ASSERT_FALSE(opened) << spec.method << " " << spec.url;
        EXPECT_EQ(opened.error().category, category) << spec.method << " " << spec.url;
    }
    // Headers that frame or route the request could smuggle a second one onto the connection.
    const char* const framing[] = {"Content-Length",
                                   "content-length",
                                   "Transfer-Encoding",
                                   "TRANSFER-ENCODING",
                                   "Host",
                                   "hOsT",
                                   "Connection",
                                   "Keep-Alive",
                                   "Proxy-Connection",
                                   "TE",
                                   "te",
                                   "Trailer",
                                   "Upgrade",
                                   "Expect"};
    for (const char* name : framing) {
        // An accepted header comes first, so a check that looked only at the first header would
        // let the second through.
        auto opened = egress.open({"POST", url, {{"Accept", "*/*"}, {name, "0"}}, "x", {}, {}});
        ASSERT_FALSE(opened) << name;
        EXPECT_EQ(opened.error().category, ErrorCategory::Refused) << name;
        // The message repeats the name as the caller spelled it, so "hOsT" comes back as "hOsT".
        EXPECT_EQ(opened.error().message, std::string("HTTP header not allowed: ") + name);
    }
    // Waits 300 ms for stray connections, so that a refused request which dialled out anyway would
    // be noticed.
    EXPECT_EQ(server.connections(300ms), 0);

    // The headers the interface sends pass.
    auto opened = egress.open({"POST",
                               url,
                               {{"Authorization", "Bearer t"},
                                {"Range", "bytes=0-"},
                                {"Accept", "application/json"},
                                {"Accept-Language", "fa"},
                                {"Content-Type", "application/json"},
                                {"X-Request-Id", "1"}},
                               "{}",
                               {},
                               {}});
    EXPECT_TRUE(opened) << opened.error().message;
}

// A server the allow-list admits, whose answer to `/<code>` is that status with a Location.
struct RedirectingServer {
    // The location is captured by value because the handler goes on using it after the constructor
    // has returned.
    explicit RedirectingServer(std::string location)
        : server([location](const std::string& request) {
              std::string line = request_line(request);
              // In "GET /302" the space and slash start at 3, so the three characters from 5 are
              // "302".
              std::string code = line.substr(line.find(" /") + 2, 3);
              return answer(code + " Moved", "Location: " + location + "\r\n", "moved");
          }) {}
    ScriptedServer server;
};

TEST(EgressRedirects, AnyAnswerLibcurlWouldFollowIsJudgedByTheAllowList) {
    ScriptedServer outside([](const std::string&) { return answer("200 OK", {}, "secret page"); });
    const std::string outside_url = outside.origin() + "/";
    // Starts with two slashes, so it takes only the scheme from the current address and still
    // leads to the other server. A check that took every leading slash for a path on the same host
    // would miss it.
    const std::string outside_relative = "//127.0.0.1:" + std::to_string(outside.port()) + "/";
    for (const std::string& location : {outside_url, outside_relative}) {
        RedirectingServer allowed(location);
        platform::GlibExecutor executor(1);
        Egress egress(build_allow_list("api.cinavo.example", allowed.server.port()), executor);
        for (const char* code :
             {"300", "301", "302", "303", "304", "305", "306", "307", "308", "309", "399"}) {
            for (const char* method : {"GET", "POST"}) {
                std::optional<std::string> body;
                // For GET the optional stays empty, which means no body, as opposed to an empty
                // one.
                if (std::string(method) == "POST")
                    body = "password=hunter2";
                auto head = fetch_head(
                    egress, {method, allowed.server.origin() + "/" + code, {}, body, {}, {}});
                // Records the failure and goes on, so one wrong status does not hide the others
                // among the 44 combinations of location, status and method.
                if (head) {
                    ADD_FAILURE() << method << " " << code << " to " << location << " answered "
                                  << head.value().status;
                    continue;
                }
                EXPECT_EQ(head.error().category, ErrorCategory::Refused) << code;
                EXPECT_EQ(head.error().message,
                          "error sending request: redirect outside the allow-list")
                    << code;
            }
        }
        EXPECT_TRUE(settles([&] { return egress.live_transfers() == 0; }));
    }
    // Counts connections and not just requests: the outside server must not even be dialled, which
    // means the target is judged before it is contacted.
    EXPECT_EQ(outside.connections(), 0);
    EXPECT_TRUE(outside.requests().empty());
}

TEST(EgressRedirects, AFollowedRedirectChangesMethodBodyAndCredentialsAsFetchDoes) {
    // The handler needs its own server's port, which is known only after construction. It captures
    // this variable by reference, and the value is filled in before the first request goes out.
    int port = 0;
    ScriptedServer server([&port](const std::string& request) {
        std::string line = request_line(request);
        if (line.ends_with(" /to"))
            return answer("200 OK", {}, "arrived");
        // The three characters after the slash are the status, so "POST /307x" gives "307" and the
        // trailing x only chooses the target.
        std::string code = line.substr(line.find(" /") + 2, 3);
        // `/<code>x` leads to another origin that the allow-list admits as well.
        std::string target =
            line.ends_with("x") ? "http://localhost:" + std::to_string(port) + "/to" : "/to";
        return answer(code + " Moved", "Location: " + target + "\r\n");
    });
    port = server.port();
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", port), executor);
    // `keeps_body` also decides whether Content-Type is expected, as that header describes the
    // body. `keeps_credentials` stands for the Authorization header.
    struct Case {
        const char* method;
        const char* path;
        const char* next_method;
        bool keeps_body;
        bool keeps_credentials;
    };
    // A 301 or 302 turns POST into GET, but a PUT stays a PUT after 302. A 303 makes either a GET,
    // and 300, 307 and 308 change nothing. Credentials depend on the origin alone: "/307x" keeps
    // its body and still loses Authorization.
    const Case cases[] = {
        {"POST", "/301", "GET", false, true},   {"POST", "/302", "GET", false, true},
        {"PUT", "/302", "PUT", true, true},     {"PUT", "/303", "GET", false, true},
        {"POST", "/307", "POST", true, true},   {"PUT", "/308", "PUT", true, true},
        {"POST", "/300", "POST", true, true},   {"POST", "/307x", "POST", true, false},
        {"POST", "/303x", "GET", false, false},
    };
    for (const Case& item : cases) {
        // The server's log grows across the cases, so each one is measured from here: the original
        // request and the redirected one make two.
        std::size_t before = server.requests().size();
        auto head = fetch_head(
            egress,
            {item.method,
             server.origin() + item.path,
             {{"Authorization", "Bearer token"}, {"Content-Type", "text/plain"}, {"X-Trace", "1"}},
             "the body",
             {},
             {}});
        ASSERT_TRUE(head) << item.path << ": " << head.error().message;
        EXPECT_EQ(head.value().status, 200) << item.path;
        // The head reports the address that finally answered, not the one asked for.
        EXPECT_TRUE(head.value().url.ends_with("/to")) << head.value().url;
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 2) << item.path;
        const std::string& next = requests.back();
        EXPECT_EQ(request_line(next), std::string(item.next_method) + " /to") << item.path;
        EXPECT_EQ(next.ends_with("\r\n\r\nthe body"), item.keeps_body) << item.path;
        EXPECT_EQ(carries_header(next, "content-type"), item.keeps_body) << item.path;
        EXPECT_EQ(carries_header(next, "authorization"), item.keeps_credentials) << item.path;
        // An ordinary header survives every redirect, even the two that change origin.
        EXPECT_TRUE(carries_header(next, "x-trace")) << item.path;
    }
}

TEST(EgressRedirects, TheRedirectLimitHolds) {
    RedirectingServer loop("/302");
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", loop.server.port()), executor);
    // A limit of zero means that the first redirect is an error, so the server sees only the
    // original request.
    auto refused = fetch_head(egress, {"GET", loop.server.origin() + "/302", {}, {}, 0L, {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "error sending request: redirects are not allowed");
    EXPECT_EQ(loop.server.requests().size(), 1u);

    auto looped = fetch_head(egress, {"GET", loop.server.origin() + "/302", {}, {}, 3L, {}});
    ASSERT_FALSE(looped);
    EXPECT_EQ(looped.error().message, "error sending request: too many redirects");
    // A limit of 3 gives the original request and three followed redirects, four in all, and the
    // fourth answer's redirect fails. The other 1 is left over from the request above.
    EXPECT_EQ(loop.server.requests().size(), 1u + 4u);
}

// Answers a long body with its first bytes, then stalls.
std::string stalled_answer(const std::string&) {
    // The length promises 100,000,000 bytes and 1,000 come, so the transfer cannot complete by
    // itself.
    return "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n" + std::string(1000, 'b');
}

TEST(EgressLeaks, AHeadWithoutABodyEndsItsTransferAtOnce) {
    // HEAD announces 50 bytes that do not follow, and 205 sends bytes that its status says cannot
    // be there. The transfer must end by method and status: waiting for the announced length would
    // hang, and passing on the 205 bytes would give the page a body.
    ScriptedServer server([](const std::string& request) {
        std::string line = request_line(request);
        if (line.starts_with("HEAD"))
            return std::string("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n");
        if (line.ends_with("/205"))
            return answer("205 Reset Content", {}, "bytes of an answer that has none");
        return "HTTP/1.1 " + line.substr(line.size() - 3) + " X\r\n\r\n";
    });
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", server.port()), executor);
    const std::pair<const char*, const char*> requests[] = {
        {"GET", "/204"}, {"GET", "/304"}, {"GET", "/205"}, {"HEAD", "/200"}};
    std::vector<std::uint64_t> unread;
    // 25 rounds of four requests leave 100 bodies unread, so a transfer kept for each would add up
    // visibly.
    for (int round = 0; round < 25; ++round) {
        for (const auto& [method, path] : requests) {
            auto id = egress.open({method, server.origin() + path, {}, {}, {}, {}});
            ASSERT_TRUE(id);
            auto head = await<ResponseHead>([&](auto done) { egress.send(id.value(), done); });
            ASSERT_TRUE(head) << path << ": " << head.error().message;
            unread.push_back(id.value());
        }
    }
    EXPECT_TRUE(settles([&] { return egress.live_transfers() == 0; }))
        << egress.live_transfers() << " transfers still live";
    // A page that reads such a body anyway finds it empty.
    auto read = await<std::string>([&](auto done) { egress.read_body(unread.front(), done); });
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(read.value(), std::string(1, '\1'));
}

TEST(EgressLeaks, ABodyNobodyReadsIsAbandonedAfterTheIdleLimit) {
    ScriptedServer server(stalled_answer);
    platform::GlibExecutor executor(1);
    // The last argument shortens the idle limit to 300 ms, so the test need not sit out the
    // default.
    Egress egress(build_allow_list("api.cinavo.example", server.port()), executor, 300ms);

    auto forgotten = egress.open({"GET", server.origin() + "/", {}, {}, {}, {}});
    ASSERT_TRUE(forgotten);
    ASSERT_TRUE(await<ResponseHead>([&](auto done) { egress.send(forgotten.value(), done); }));
    EXPECT_TRUE(settles([&] { return egress.live_transfers() == 0; }));
    // Dropping the transfer is not enough; the connection to the server must close as well.
    EXPECT_TRUE(settles([&] { return server.open_connections() == 0; }));
    auto late = await<std::string>([&](auto done) { egress.read_body(forgotten.value(), done); });
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().category, ErrorCategory::NotFound);

    // A read the server keeps waiting is not idleness.
    auto waiting = egress.open({"GET", server.origin() + "/", {}, {}, {}, {}});
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(await<ResponseHead>([&](auto done) { egress.send(waiting.value(), done); }));
    auto first = await<std::string>([&](auto done) { egress.read_body(waiting.value(), done); });
    ASSERT_TRUE(first);
    // The 1,000 bytes sent before the stall, plus the flag.
    EXPECT_EQ(first.value().size(), 1001u);
    std::optional<Result<std::string>> second;
    egress.read_body(waiting.value(), [&](Result<std::string> chunk) { second.emplace(chunk); });
    // One second is over three times the idle limit, so an egress that counted a waiting read as
    // idle would have answered or dropped it by now.
    EXPECT_FALSE(settles([&] { return second.has_value(); }, 1s));
    EXPECT_EQ(egress.live_transfers(), 1u);
    egress.cancel_body(waiting.value());
    ASSERT_TRUE(second && !*second);
    EXPECT_EQ(second->error().category, ErrorCategory::Cancelled);
    EXPECT_TRUE(settles([&] { return egress.live_transfers() == 0; }));
    EXPECT_TRUE(settles([&] { return server.open_connections() == 0; }));
}

// Answers every request with the size of its body.
std::string body_size_answer(const std::string& request) {
    // What follows the blank line is the body, and 4 is the length of that blank line's marker.
    // With 100 bytes before it and the body "abc", 107 - 100 - 4 gives 3.
    return answer("200 OK", {}, std::to_string(request.size() - request.find("\r\n\r\n") - 4));
}

TEST(EgressLeaks, RequestsOpenedAndNotSentStopAtTheUnsentLimits) {
    ScriptedServer server(body_size_answer);
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", server.port()), executor);
    const std::string url = server.origin() + "/";
    // Returns the first chunk without its flag, which holds the whole of these short answers, or
    // else the error's message, so that a failure shows its text in the comparison.
    auto send_and_read = [&](std::uint64_t id) -> std::string {
        auto head = await<ResponseHead>([&](auto done) { egress.send(id, done); });
        if (!head)
            return head.error().message;
        auto chunk = await<std::string>([&](auto done) { egress.read_body(id, done); });
        return chunk ? chunk.value().substr(0, chunk.value().size() - 1) : chunk.error().message;
    };

    std::vector<std::uint64_t> opened;
    for (std::size_t i = 0; i < kUnsentLimit; ++i) {
        auto id = egress.open({"GET", url, {}, {}, {}, {}});
        ASSERT_TRUE(id) << i << ": " << id.error().message;
        opened.push_back(id.value());
    }
    auto one_too_many = egress.open({"GET", url, {}, {}, {}, {}});
    ASSERT_FALSE(one_too_many);
    EXPECT_EQ(one_too_many.error().category, ErrorCategory::Refused);
    EXPECT_EQ(one_too_many.error().message, "too many requests are opened and not sent");
    // The earlier ones still go, and each one sent or cancelled makes room for another.
    EXPECT_EQ(send_and_read(opened[0]), "0");
    egress.cancel(opened[1]);
    // Sending one request and cancelling another freed two places. These two opens fill them, and
    // the next is refused again.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(egress.open({"GET", url, {}, {}, {}, {}}));
    EXPECT_FALSE(egress.open({"GET", url, {}, {}, {}, {}}));
    // `opened[0]` was sent and `opened[1]` cancelled before this, so `cancel` also gets ids that
    // no longer wait to be sent. The two requests opened just above stay open, but they have no
    // body to count.
    for (std::uint64_t id : opened)
        egress.cancel(id);

    // Bodies count as well: four a little under a quarter of the bytes fit, a fifth does not.
    const std::string quarter(kUnsentBytesLimit / 4 - 1024, 'q');
    std::vector<std::uint64_t> large;
    for (int i = 0; i < 4; ++i) {
        auto id = egress.open({"POST", url, {}, quarter, {}, {}});
        ASSERT_TRUE(id) << i << ": " << id.error().message;
        large.push_back(id.value());
    }
    auto too_large = egress.open({"POST", url, {}, quarter, {}, {}});
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().category, ErrorCategory::Refused);
    EXPECT_EQ(too_large.error().message,
              "the requests opened and not sent would hold too many bytes");
    // The server replies with the size it received, which shows that the body went out whole.
    // Sending it also releases its bytes, so the open below succeeds.
    EXPECT_EQ(send_and_read(large[0]), std::to_string(quarter.size()));
    EXPECT_TRUE(egress.open({"POST", url, {}, quarter, {}, {}}));
    // Only `opened[0]` and `large[0]` were ever sent; opening, refusing and cancelling put nothing
    // on the wire.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(EgressLeaks, ARequestNobodySendsIsAbandonedAfterTheIdleLimit) {
    ScriptedServer server(body_size_answer);
    platform::GlibExecutor executor(1);
    Egress egress(build_allow_list("api.cinavo.example", server.port()), executor, 300ms);
    const std::string url = server.origin() + "/";
    std::vector<std::uint64_t> forgotten;
    for (std::size_t i = 0; i < kUnsentLimit; ++i) {
        auto id = egress.open({"POST", url, {}, std::string(1000, 'f'), {}, {}});
        ASSERT_TRUE(id) << i << ": " << id.error().message;
        forgotten.push_back(id.value());
    }
    // Abandoned requests no longer count, so the page can open again.
    std::optional<std::uint64_t> fresh;
    // Each attempt is refused while the forgotten requests fill the limit. The condition turns
    // true on the first open after some of them have been abandoned, and the wait stops there, so
    // only one new request is opened.
    EXPECT_TRUE(settles([&] {
        if (auto id = egress.open({"GET", url, {}, {}, {}, {}}))
            fresh = id.value();
        return fresh.has_value();
    }));
    for (std::uint64_t id : forgotten) {
        auto late = await<ResponseHead>([&](auto done) { egress.send(id, done); });
        ASSERT_FALSE(late);
        // An abandoned id gives the same answer as one that was not opened at all.
        EXPECT_EQ(late.error().category, ErrorCategory::NotFound);
        EXPECT_EQ(late.error().message, "unknown request");
    }
    EXPECT_EQ(server.connections(), 0);
    ASSERT_TRUE(fresh);
    // The new request is under the same 300 ms limit, so it has to be sent soon after it was
    // opened. Anything slow added before this line could let it expire.
    auto head = await<ResponseHead>([&](auto done) { egress.send(*fresh, done); });
    ASSERT_TRUE(head) << head.error().message;
    EXPECT_EQ(head.value().status, 200);
}

} // namespace
} // namespace cinavo::egress
