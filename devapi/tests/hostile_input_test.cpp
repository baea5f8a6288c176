#include "http_server.hpp"
#include "service_fixture.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace devapi::testing {
namespace {

using nlohmann::json;

constexpr const char* release_file =
    "/dovrel-maker/cinavo-releases/releases/download/v1.0.3/Cinavo_1.0.3_x64.exe";
constexpr const char* invalid_input = "اطلاعات ارسال‌شده معتبر نیست.";

// A raw connection, for requests the library's client will not write.
class Connection {
public:
    explicit Connection(const std::string& origin) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(origin.substr(17))));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval timeout{10, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        m_connected =
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Connection() { ::close(m_socket); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // False once the peer stops taking bytes (it may close as soon as it has answered).
    bool send(std::string_view bytes) {
        while (m_connected && !bytes.empty()) {
            auto sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return m_connected;
    }

    // The status and body of the next answer, which must carry a Content-Length; 0 when none
    // comes.
    std::pair<int, std::string> answer() {
        auto head_end = std::string::npos;
        while ((head_end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) {
                return {0, {}};
            }
        }
        auto head = m_buffer.substr(0, head_end);
        auto length_at = head.find("Content-Length: ");
        std::size_t length =
            length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + 16));
        while (m_buffer.size() < head_end + 4 + length) {
            if (!fill()) {
                return {0, {}};
            }
        }
        auto body = m_buffer.substr(head_end + 4, length);
        m_buffer.erase(0, head_end + 4 + length);
        return {std::stoi(head.substr(9, 3)), body};
    }

    // True once the peer has closed the connection, after whatever answer it gave; false when
    // it is still open after the receive timeout, or now when `wait` is false.
    bool closed_by_peer(bool wait = true) {
        char chunk[4096];
        for (;;) {
            auto got = ::recv(m_socket, chunk, sizeof chunk, wait ? 0 : MSG_DONTWAIT);
            if (got == 0) {
                return true;
            }
            if (got < 0) {
                return errno == ECONNRESET;
            }
        }
    }

private:
    bool fill() {
        char chunk[16 * 1024];
        auto got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int m_socket = -1;
    bool m_connected = false;
    std::string m_buffer;
};

std::string chunked(const std::string& body, std::size_t chunk_size) {
    std::string framed;
    for (std::size_t at = 0; at < body.size(); at += chunk_size) {
        auto piece = body.substr(at, chunk_size);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        framed += size + piece + "\r\n";
    }
    return framed + "0\r\n\r\n";
}

// A gzip stream of `size` zero bytes, made without holding them.
std::string gzip_zeros(std::size_t size) {
    const std::string zeros(1024 * 1024, '\0');
    std::string out(1024 * 1024, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    for (std::size_t left = size; left > 0;) {
        auto piece = std::min(left, zeros.size());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        left -= piece;
        deflate(&stream, left > 0 ? Z_NO_FLUSH : Z_FINISH);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Kilobytes of the resident set that the process reached since the last reset_peak().
long peak_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

class HostileInput : public Service {
protected:
    void TearDown() override {
        client().Delete("/__dev/faults");
        client().Delete("/__dev/releases");
        // Whatever came before, the service still answers.
        auto ping = client().Get("/__dev/ping");
        ASSERT_TRUE(ping);
        EXPECT_EQ(ping->status, 200);
    }

    static std::string vip() { return sign_in("vip@cinavo.test", "cinavo-vip-1"); }
};

TEST_F(HostileInput, OnlyRangedContentAnswersAPart) {
    auto c = client();
    auto user = sign_in("user@cinavo.test", "cinavo-user-1");
    ASSERT_EQ(c.Post("/__dev/faults", R"({"path": "/api/v1/categories", "status": 502})",
                     "application/json")
                  ->status,
              200);
    ASSERT_EQ(c.Post("/__dev/faults",
                     R"({"path": "/api/v1/homepage-slides", "status": 502, "html": "<p>down</p>"})",
                     "application/json")
                  ->status,
              200);
    struct Case {
        const char* path;
        bool with_user;
        int status;
    };
    const Case cases[] = {
        {"/api/v1/access-policy", false, 200},
        {"/repos/dovrel-maker/cinavo-releases/releases", false, 200},
        {"/api/v1/favorites", false, 401},
        {"/media/files/the-silent-river/dubbed-720p.mkv", true, 403},
        {"/api/v1/nothing-here", false, 404},
        {"/media/files/the-silent-river/none.mkv", true, 404},
        {"/api/v1/movies?per_page=x", false, 422},
        {"/api/v1/categories", false, 502},
        {"/api/v1/homepage-slides", false, 502},
    };
    for (const auto& [path, with_user, status] : cases) {
        auto whole = c.Get(path, with_user ? bearer(user) : httplib::Headers{});
        ASSERT_TRUE(whole) << path;
        for (const char* range : {"bytes=0-9", "bytes=0-3,5-9", "bytes=5-", "bytes=-4", "bytes=5-1",
                                  "bytes=0-1,5-2", "items=0-1"}) {
            auto headers = with_user ? bearer(user) : httplib::Headers{};
            headers.emplace("Range", range);
            auto answer = c.Get(path, headers);
            ASSERT_TRUE(answer) << path << " " << range;
            EXPECT_EQ(answer->status, status) << path << " " << range;
            EXPECT_FALSE(answer->has_header("Content-Range")) << path << " " << range;
            EXPECT_EQ(answer->get_header_value("Content-Type"),
                      whole->get_header_value("Content-Type"))
                << path << " " << range;
            EXPECT_EQ(answer->body.size(), whole->body.size()) << path << " " << range;
        }
    }
}

TEST_F(HostileInput, RangesAreClampedOrIgnoredAsHttpReadsThem) {
    auto c = client();
    struct Target {
        std::string path;
        httplib::Headers headers;
        std::string bytes;
    };
    const Target targets[] = {
        {release_file, {}, std::string(4096, '\0')},
        {"/media/files/the-silent-river/dubbed-720p.mkv", bearer(vip()),
         media_bytes("h264-aac-2audio.mkv")},
    };
    constexpr auto to_end = std::string::npos;
    // A 206 answers bytes `first` to `last`, cut at the end; a 200 the whole body.
    struct Case {
        std::string range;
        int status;
        std::size_t first = 0;
        std::size_t last = to_end;
    };
    for (const auto& [path, headers, bytes] : targets) {
        const auto size = bytes.size();
        const auto total = std::to_string(size);
        const Case cases[] = {
            {"bytes=0-5000", 206, 0, 5000},
            {"bytes=0-99999999999999", 206},
            {"bytes=0-99999999999999999999", 206},
            {"bytes=4000-999999999999999999999999999999", 206, 4000},
            {"bytes=" + std::to_string(size - 64) + "-99999999999999", 206, size - 64},
            {"bytes=4095-4095", 206, 4095, 4095},
            {"bytes=00-009", 206, 0, 9},
            {"Bytes=0-9", 206, 0, 9},
            {"bytes= 0-9 ,", 206, 0, 9},
            {"bytes=-100", 206, size - 100},
            {"bytes=-99999999999999", 206},
            {"bytes=-99999999999999999999", 206},
            {"bytes=" + total + "-", 416},
            {"bytes=99999999999999-", 416},
            {"bytes=99999999999999999999-", 416},
            {"bytes=-0", 416},
            // Another unit, a range that cannot be read or that ends before it starts: the
            // header is ignored. Several ranges are answered with the whole file, as a server
            // may.
            {"bytes=5-1", 200},
            {"", 200},
            {"bytes=99999999999999999999-99999999999999999998", 200},
            {"items=0-1", 200},
            {"bytes=", 200},
            {"bytes=-", 200},
            {"bytes=x-9", 200},
            {"bytes=0-9x", 200},
            {"bytes=+0-9", 200},
            {"bytes 0-9", 200},
            {"bytes=0-9,20-29", 200},
            {"bytes=0-1,5-2", 200},
        };
        for (const auto& [range, status, first, last] : cases) {
            auto with_range = headers;
            with_range.emplace("Range", range);
            auto answer = c.Get(path, with_range);
            ASSERT_TRUE(answer) << path << " " << range;
            EXPECT_EQ(answer->status, status) << path << " " << range;
            auto end = std::min(last, size - 1);
            switch (status) {
            case 206:
                EXPECT_EQ(answer->get_header_value("Content-Range"),
                          "bytes " + std::to_string(first) + "-" + std::to_string(end) + "/" +
                              total)
                    << path << " " << range;
                EXPECT_TRUE(answer->body == bytes.substr(first, end - first + 1))
                    << path << " " << range << ": " << answer->body.size() << " bytes";
                break;
            case 416:
                EXPECT_EQ(answer->get_header_value("Content-Range"), "bytes */" + total)
                    << path << " " << range;
                break;
            default:
                EXPECT_FALSE(answer->has_header("Content-Range")) << path << " " << range;
                EXPECT_TRUE(answer->body == bytes)
                    << path << " " << range << ": " << answer->body.size() << " bytes";
            }
        }
    }

    // Range takes one value: two of them ask for nothing that can be read.
    auto twice = c.Get(release_file, {{"Range", "bytes=0-9"}, {"Range", "bytes=10-19"}});
    EXPECT_EQ(twice->status, 200);
    EXPECT_EQ(twice->body.size(), 4096u);

    auto generated = c.Get("/__dev/bytes?size=1000000", {{"Range", "bytes=999990-99999999999999"}});
    EXPECT_EQ(generated->status, 206);
    EXPECT_EQ(generated->get_header_value("Content-Range"), "bytes 999990-999999/1000000");
    ASSERT_EQ(generated->body.size(), 10u);
    EXPECT_EQ(generated->body[0], static_cast<char>((999990 * 31 + 7) & 0xFF));

    auto empty = c.Get("/__dev/bytes?size=0");
    ASSERT_TRUE(empty) << "an empty body must end";
    EXPECT_EQ(empty->status, 200);
    EXPECT_TRUE(empty->body.empty());
    EXPECT_EQ(c.Get("/__dev/bytes?size=0", {{"Range", "bytes=0-"}})->status, 416);
    // An empty body has no last bytes to name; it is sent whole.
    auto suffix_of_empty = c.Get("/__dev/bytes?size=0", {{"Range", "bytes=-5"}});
    EXPECT_EQ(suffix_of_empty->status, 200);
    EXPECT_TRUE(suffix_of_empty->body.empty());
}

TEST_F(HostileInput, DeepJsonBrokenTextAndHugeIdsAreRefused) {
    auto c = client();
    auto repeat = [](const std::string& text, std::size_t times) {
        std::string repeated;
        for (std::size_t i = 0; i < times; ++i) {
            repeated += text;
        }
        return repeated;
    };
    auto deep = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto user = sign_in("user@cinavo.test", "cinavo-user-1");
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"POST", "/__dev/releases", deep(100000), 422, invalid_input},
        {"POST", "/__dev/releases", deep(65), 422, invalid_input},
        {"POST", "/__dev/faults", R"({"path": "/x", "json": )" + deep(100000) + "}", 422,
         invalid_input},
        {"POST", "/api/v1/auth/token",
         R"({"email": )" + repeat(R"({"a": )", 50000) + "1" + std::string(50001, '}'), 422,
         invalid_input},
        // Deep and unfinished: the depth is found before the end is missed.
        {"POST", "/__dev/releases", std::string(100000, '['), 422, invalid_input},
        {"GET", "/api/v1/movies?%FF=1", "", 422, invalid_input},
        {"GET", "/api/v1/movies?search=%FF", "", 422, invalid_input},
        {"GET", "/api/v1/movies?search=%C0%AF", "", 422, invalid_input},
        {"GET", "/api/v1/movies?search=%ED%A0%80", "", 422, invalid_input},
        {"GET", "/api/v1/movies?page=1&%F4%90%80%80=1", "", 422, invalid_input},
        {"POST", "/__dev/payments/99999999999999999999/settle", R"({"status": "paid"})", 404,
         "پرداخت پیدا نشد."},
        {"POST", "/__dev/payments/9223372036854775807/settle", R"({"status": "paid"})", 404,
         "پرداخت پیدا نشد."},
        {"GET", "/api/v1/subscription-payments/99999999999999999999", "", 404, "پرداخت پیدا نشد."},
    };
    for (const auto& [method, path, body, status, message] : cases) {
        auto answer = method == "GET" ? c.Get(path, bearer(user))
                                      : c.Post(path, bearer(user), body, "application/json");
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, status) << path << ": " << answer->body.substr(0, 200);
        EXPECT_EQ(body_of(answer)["message"], message) << path;
    }

    // Nesting up to the limit is kept as sent.
    auto nested = deep(64);
    ASSERT_EQ(c.Post("/__dev/releases", nested, "application/json")->status, 200);
    EXPECT_EQ(c.Get("/repos/dovrel-maker/cinavo-releases/releases")->body, nested);
    EXPECT_EQ(body_of(c.Get("/api/v1/movies?search=%D8%B3%D8%A7%DB%8C%D9%87"))["success"], true);
}

TEST_F(HostileInput, BodyLimitHoldsWhateverTheFraming) {
    const std::string head = "POST /__dev/free-access HTTP/1.1\r\nHost: x\r\n"
                             "Content-Type: application/json\r\n";
    {
        // A small chunked body is read as any other; the connection stays usable.
        Connection connection{origin()};
        ASSERT_TRUE(connection.send(head + "Transfer-Encoding: chunked\r\n\r\n" +
                                    chunked(R"({"enabled": false})", 5)));
        EXPECT_EQ(connection.answer().first, 200);
        ASSERT_TRUE(connection.send("GET /__dev/ping HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(connection.answer().first, 200);
    }

    // 400 MiB of zeros in under 1 MiB.
    auto bomb = gzip_zeros(400u * 1024 * 1024);
    ASSERT_LT(bomb.size(), 1024u * 1024);
    const std::string megabyte(1024 * 1024, 'a');
    reset_peak();
    auto before = peak_kilobytes();
    {
        Connection connection{origin()};
        ASSERT_TRUE(connection.send(head + "Transfer-Encoding: chunked\r\n\r\n"));
        for (int i = 0; i < 40; ++i) {
            ASSERT_TRUE(connection.send("100000\r\n"));
            ASSERT_TRUE(connection.send(megabyte));
            ASSERT_TRUE(connection.send("\r\n"));
        }
        ASSERT_TRUE(connection.send("0\r\n\r\n"));
        auto [status, body] = connection.answer();
        EXPECT_EQ(status, 413);
        EXPECT_EQ(json::parse(body, nullptr, false)["message"], invalid_input);
        ASSERT_TRUE(connection.send("GET /__dev/ping HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(connection.answer().first, 200) << "the refused body was read to its end";
    }
    {
        // A body is taken as sent, never inflated.
        Connection connection{origin()};
        ASSERT_TRUE(connection.send(head + "Content-Encoding: gzip\r\nContent-Length: " +
                                    std::to_string(bomb.size()) + "\r\n\r\n"));
        ASSERT_TRUE(connection.send(bomb));
        EXPECT_EQ(connection.answer().first, 400);
    }
    {
        // The head of a request is bounded too; the service stops reading and ends it.
        Connection connection{origin()};
        connection.send("GET /");
        for (int i = 0; i < 64 && connection.send(megabyte); ++i) {
        }
        auto status = connection.answer().first;
        EXPECT_TRUE(status == 0 || status == 414) << status;
    }
    EXPECT_LT(peak_kilobytes() - before, 32 * 1024) << "kilobytes over the peak before";

    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400},
        {head + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", 400},
        {head + "Transfer-Encoding: gzip\r\n\r\n{}", 400},
        // Without a length a request has no body: what follows is not read as one.
        {head + "\r\n", 400},
    };
    for (const auto& [request, status] : cases) {
        Connection connection{origin()};
        connection.send(request);
        EXPECT_EQ(connection.answer().first, status) << request;
    }
}

TEST_F(HostileInput, UnfinishedRequestsDoNotHoldTheWorkers) {
    // More connections than there are workers, each silent or with half a request line; every
    // one holds a worker until it is cut.
    std::vector<std::unique_ptr<Connection>> held;
    for (std::size_t i = 0; i < worker_threads + 8; ++i) {
        held.push_back(std::make_unique<Connection>(origin()));
        if (i % 2 == 0) {
            ASSERT_TRUE(held.back()->send("GET /__dev/pi"));
        }
    }
    auto ping = client().Get("/__dev/ping");
    EXPECT_TRUE(ping) << "no answer while the unfinished connections are held";
    if (ping) {
        EXPECT_EQ(ping->status, 200);
    }
    for (auto& connection : held) {
        EXPECT_TRUE(connection->closed_by_peer());
    }

    // A head sent a byte at a time is cut as well, though the peer never stops for long.
    Connection slow{origin()};
    ASSERT_TRUE(slow.send("GET /__dev/ping HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    bool cut = false;
    for (int i = 0; i < 200 && !cut; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cut = !slow.send("a") || slow.closed_by_peer(false);
    }
    EXPECT_TRUE(cut) << "a head sent over 20 s was still read";
}

} // namespace
} // namespace devapi::testing
