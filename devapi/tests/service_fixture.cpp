/*
 * Runs a real service inside the test process for each suite: setup writes media files, seeds a
 * database, binds an HTTP and a TLS server to free ports and gives each a thread. All of it hangs
 * on one process-wide pointer, so the static helpers that reach the service work only between
 * setup and teardown. Ports are bound before the context is built, since its origins contain them,
 * and routes are added before either server listens.
 */
#include "service_fixture.hpp"

#include "app.hpp"
#include "crypto.hpp"
#include "gateway.hpp"
#include "live_tv.hpp"
#include "seed.hpp"
#include "tls_certificate.hpp"

#include <chrono>
#include <fstream>

namespace devapi::testing {

namespace {

// Members are destroyed in reverse order: the servers before the context their routes were given,
// and the context before the store and faults it was built from. Both threads must be joined by
// then, as destroying a joinable thread ends the process.
struct Running {
    std::filesystem::path folder;
    std::unique_ptr<Store> store;
    Faults faults;
    std::unique_ptr<Context> context;
    HttpServer server;
    std::unique_ptr<httplib::SSLServer> gateway;
    std::thread server_thread;
    std::thread gateway_thread;
};

std::unique_ptr<Running> running;

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

// Size and content depend only on the length of the name. For h264-aac.mp4, 12 characters, the
// size is 262144 + 12 = 262156 and the first bytes are 12 and 131 + 12 = 143. The pattern repeats
// every 256 bytes.
std::string Service::media_bytes(const std::string& sample) {
    std::string bytes(256 * 1024 + sample.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131 + sample.size()) & 0xFF);
    }
    return bytes;
}

std::string Service::live_segment_bytes(const std::string& variant, int segment) {
    return "segment " + variant + std::to_string(segment);
}

void Service::SetUpTestSuite() {
    init_crypto();
    running = std::make_unique<Running>();
    running->folder = std::filesystem::temp_directory_path() / ("devapi-test-" + random_hex(6));
    for (const char* sample :
         {"h264-aac-2audio.mkv", "h264-aac.mp4", "vp9-opus.webm", "h264-video-only.mkv"}) {
        write_file(running->folder / "media" / sample, media_bytes(sample));
    }
    write_file(running->folder / "media/images/poster-01.png", "\x89PNG stand-in");
    for (const char* variant : {"a", "b"}) {
        for (int segment = 0; segment < live_segment_count; ++segment) {
            write_file(running->folder / "live" / variant / (std::to_string(segment) + ".ts"),
                       live_segment_bytes(variant, segment));
        }
    }
    write_file(running->folder / "live/logos/logo-01.png", "\x89PNG logo stand-in");

    running->store = std::make_unique<Store>((running->folder / "devapi.sqlite3").string());
    seed(*running->store);
    auto certificate = ensure_certificate(running->folder);
    running->gateway = std::make_unique<httplib::SSLServer>(certificate.certificate.c_str(),
                                                            certificate.key.c_str());
    // Binding reports the chosen port, or a negative number on failure, which the assertions below
    // catch.
    int gateway_port = running->gateway->bind_to_any_port("127.0.0.1");
    int port = running->server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    ASSERT_GT(gateway_port, 0);
    running->context = std::make_unique<Context>(
        Context{*running->store, running->faults, "http://127.0.0.1:" + std::to_string(port),
                "https://127.0.0.1:" + std::to_string(gateway_port), running->folder / "media",
                running->folder / "live"});
    create_app(running->server, *running->context);
    add_gateway_routes(*running->gateway, *running->context);
    // Blocks its thread until stop(). The lambda needs no capture because the pointer is static,
    // but it must not be reset while the thread runs.
    running->server_thread = std::thread{[] { running->server.listen_after_bind(); }};
    running->gateway_thread = std::thread{[] { running->gateway->listen_after_bind(); }};
    // A stop() that comes before the loop has started is lost, so teardown would wait forever.
    while (!running->server.is_running() || !running->gateway->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Service::TearDownTestSuite() {
    running->server.stop();
    running->gateway->stop();
    running->server_thread.join();
    running->gateway_thread.join();
    // Copied because reset() destroys the original; the folder goes last, after the store has
    // closed its database.
    auto folder = running->folder;
    running.reset();
    std::filesystem::remove_all(folder);
}

httplib::Client Service::client() {
    httplib::Client client{origin()};
    client.set_read_timeout(10);
    return client;
}

std::string Service::origin() {
    return running->context->origin;
}
std::string Service::gateway_origin() {
    return running->context->gateway_origin;
}
std::filesystem::path Service::data_folder() {
    return running->folder;
}

std::string Service::sign_in(const std::string& email, const std::string& password) {
    auto result = client().Post(
        "/api/v1/auth/token",
        nlohmann::json{{"email", email}, {"password", password}, {"device_name", "test"}}.dump(),
        "application/json");
    EXPECT_EQ(result->status, 200) << result->body;
    // If the answer holds no token, the conversion from null to string throws and ends the test.
    return body_of(result)["data"]["access_token"];
}

httplib::Headers Service::bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

// Gives null for a missing answer and a discarded value for invalid JSON, so neither throws here.
nlohmann::json Service::body_of(const httplib::Result& result) {
    EXPECT_TRUE(result) << "no answer";
    if (!result) {
        return nullptr;
    }
    return nlohmann::json::parse(result->body, nullptr, false);
}

} // namespace devapi::testing
