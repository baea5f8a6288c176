// The egress core against a real devapi over loopback, without a window.
#include "egress/egress.hpp"
#include "platform/linux/glib_executor.hpp"
#include "support/processes.hpp"

#include <chrono>
#include <curl/curl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <utility>

namespace cinavo::egress {
namespace {

using namespace std::chrono_literals;
using testing_support::DevApi;
using testing_support::SilentListener;

// Runs the main loop until the egress answers, which must happen on this (the main) thread even
// while the loop is idle between iterations.
template <class T> Result<T> await(std::function<void(Callback<T>)> start) {
    std::optional<Result<T>> answer;
    const auto main_thread = std::this_thread::get_id();
    start([&answer, main_thread](Result<T> result) {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        answer.emplace(std::move(result));
    });
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!answer && std::chrono::steady_clock::now() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(1ms);
    if (!answer)
        return Error{ErrorCategory::Internal, "no answer within a minute"};
    return std::move(*answer);
}

std::string download(const std::string& url) {
    std::string bytes;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t size, void* out) {
            static_cast<std::string*>(out)->append(data, size);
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
        if (testing_support::devapi_binary().empty())
            GTEST_SKIP() << "this build has no devapi";
        m_devapi.emplace();
        m_egress.emplace(build_allow_list("api.cinavo.example", m_devapi->port()), m_executor);
    }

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

    Result<std::string> read(std::uint64_t id) {
        return await<std::string>([&](auto done) { m_egress->read_body(id, done); });
    }

    platform::GlibExecutor m_executor{1};
    std::optional<DevApi> m_devapi;
    std::optional<Egress> m_egress;
};

TEST_F(EgressTest, ASlowReaderGetsEveryByteInOrder) {
    const std::string path = "/__dev/bytes?size=6000000";
    std::uint64_t id = send_get(path);
    std::string body;
    for (int reads = 0; reads < 1000; ++reads) {
        // Slower than the network, so the transfer has to pause and resume.
        std::this_thread::sleep_for(30ms);
        auto chunk = read(id);
        ASSERT_TRUE(chunk) << chunk.error().message;
        ASSERT_FALSE(chunk.value().empty());
        if (chunk.value().back() == 1)
            break;
        EXPECT_LE(chunk.value().size(), 1024u * 1024u + 1u);
        body.append(chunk.value(), 0, chunk.value().size() - 1);
    }
    EXPECT_EQ(body.size(), 6000000u);
    EXPECT_TRUE(body == download(m_devapi->origin() + path));
    EXPECT_FALSE(read(id));
}

TEST_F(EgressTest, ACancelledBodyDeliversNothingMore) {
    std::uint64_t id = send_get("/__dev/bytes?size=20000000");
    auto first = read(id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.value().back(), 0);
    m_egress->cancel_body(id);
    auto after = read(id);
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().category, ErrorCategory::NotFound);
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
    ASSERT_TRUE(head && !*head);
    EXPECT_EQ(head->error().category, ErrorCategory::Cancelled);
    EXPECT_EQ(head->error().message, "request cancelled");
}

TEST_F(EgressTest, OverlappingRequestsAnswerIndependently) {
    std::uint64_t big = send_get("/__dev/bytes?size=3000000");
    std::uint64_t small = send_get("/__dev/bytes?size=10");
    auto small_body = read(small);
    ASSERT_TRUE(small_body);
    EXPECT_EQ(small_body.value().size(), 11u);
    EXPECT_EQ(read(small).value(), std::string(1, '\1'));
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
    };
    for (const auto& [spec, category] : refused) {
        auto opened = egress.open(spec);
        ASSERT_FALSE(opened) << spec.method << " " << spec.url;
        EXPECT_EQ(opened.error().category, category) << spec.method << " " << spec.url;
    }
    EXPECT_EQ(server.connections(300ms), 0);
}

} // namespace
} // namespace cinavo::egress
