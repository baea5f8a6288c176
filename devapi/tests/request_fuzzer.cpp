// Any bytes sent to the service as one request get at most one well-formed answer: never a 500
// (something escaped the handlers), never a cut JSON answer, and never a crash or a leak.
#include "app.hpp"
#include "crypto.hpp"
#include "seed.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The request comes from the input; the answer is kept up to a bound, past which writes fail as
// they would to a peer that went away.
class MemoryStream : public httplib::Stream {
public:
    explicit MemoryStream(std::string_view input) : m_input(input) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return m_output.size() < max_output; }
    ssize_t read(char* ptr, size_t size) override {
        auto count = std::min(size, m_input.size());
        m_input.copy(ptr, count);
        m_input.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (m_output.size() + size > max_output) {
            m_truncated = true;
            return -1;
        }
        m_output.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8080;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    const std::string& output() const { return m_output; }
    bool truncated() const { return m_truncated; }

private:
    static constexpr std::size_t max_output = 256 * 1024;
    std::string_view m_input;
    std::string m_output;
    bool m_truncated = false;
};

struct Service {
    std::filesystem::path folder;
    std::unique_ptr<devapi::Store> store;
    devapi::Faults faults;
    std::unique_ptr<devapi::Context> context;
    devapi::HttpServer server;
};

Service* service = nullptr;

std::string header(std::string_view head, std::string_view name) {
    auto at = head.find("\r\n" + std::string(name) + ": ");
    if (at == std::string_view::npos) {
        return {};
    }
    auto start = at + name.size() + 4;
    return std::string(head.substr(start, head.find("\r\n", start) - start));
}

void check(const MemoryStream& stream) {
    std::string_view output = stream.output();
    constexpr std::string_view interim = "HTTP/1.1 100 Continue\r\n\r\n";
    if (output.starts_with(interim)) {
        output.remove_prefix(interim.size());
    }
    if (output.empty()) {
        return;
    }
    auto head_end = output.find("\r\n\r\n");
    if (!output.starts_with("HTTP/1.1 ") || head_end == std::string_view::npos) {
        std::abort();
    }
    auto head = output.substr(0, head_end + 2);
    int status = std::atoi(std::string(head.substr(9, 3)).c_str());
    auto content_type = header(head, "Content-Type");
    if (status == 500 || content_type.starts_with("multipart/byteranges") ||
        (!header(head, "Content-Range").empty() && status != 206 && status != 416)) {
        std::abort();
    }
    auto body = output.substr(head_end + 4);
    bool whole = !stream.truncated() && header(head, "Content-Encoding").empty() &&
                 header(head, "Content-Length") == std::to_string(body.size());
    if (status >= 400 && whole && content_type.starts_with("application/json")) {
        auto envelope = nlohmann::json::parse(body, nullptr, false);
        if (!envelope.is_object() || envelope.value("success", true)) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    devapi::init_crypto();
    service = new Service;
    service->folder =
        std::filesystem::temp_directory_path() / ("devapi-fuzz-" + devapi::random_hex(6));
    std::filesystem::create_directories(service->folder);
    service->store = std::make_unique<devapi::Store>((service->folder / "devapi.sqlite3").string());
    devapi::seed(*service->store);
    service->context = std::make_unique<devapi::Context>(devapi::Context{
        *service->store, service->faults, "http://127.0.0.1:8080", "https://127.0.0.1:8443",
        service->folder / "media", service->folder / "live"});
    devapi::create_app(service->server, *service->context);
    // Bound but never listening: the library streams bodies only from a server that has a socket.
    service->server.bind_to_any_port("127.0.0.1");
    std::atexit([] { std::filesystem::remove_all(service->folder); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream{std::string_view(reinterpret_cast<const char*>(data), size)};
    bool closed = false;
    service->server.serve(stream, true, closed);
    check(stream);
    // A fault or a release listing chosen by one input must not delay or fail the next.
    service->faults.clear();
    service->store->prepare("DELETE FROM settings WHERE key IN ('releases', 'release-fixture')")
        .run();
    return 0;
}
