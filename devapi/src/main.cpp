/*
 * Runs the JSON API over plain HTTP and the payment page over TLS in one process, both on
 * 127.0.0.1. Command-line options pick the data folder, whose database is seeded when it did not
 * exist yet. Both ports are bound before the context is built, because its two origins carry the
 * real port numbers. The gateway then listens on a second thread while the API holds the main one,
 * and both work on the same store and faults through that context.
 */
#include "app.hpp"
#include "crypto.hpp"
#include "gateway.hpp"
#include "seed.hpp"
#include "tls_certificate.hpp"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <iostream>
#include <string_view>
#include <thread>

namespace {

struct Options {
    int port = 8080;
    std::filesystem::path data;
    bool reset = false;
};

std::filesystem::path default_data_folder() {
    // An empty XDG_DATA_HOME counts as unset, so the folder falls back to the one under HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "cinavo-devapi";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local/share/cinavo-devapi";
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    options.data = default_data_folder();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An option that lacks its value, such as a final "--port", falls through to the last
        // branch and is refused like an unknown one.
        if (arg == "--reset") {
            options.reset = true;
        } else if (arg == "--port" && i + 1 < argc) {
            std::string_view text = argv[++i];
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            // The whole text must be a number: "80a" stops at the "a" and is refused, as is 70000
            // by the range check, while 0 passes.
            if (ec != std::errc{} || end != text.data() + text.size() || options.port < 0 ||
                options.port > 65535) {
                return std::nullopt;
            }
        } else if (arg == "--data" && i + 1 < argc) {
            options.data = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Returns the port actually bound, or -1; port 0 lets the system choose a free one.
int bind(devapi::HttpServer& server, int port) {
    if (port == 0) {
        return server.bind_to_any_port("127.0.0.1");
    }
    return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

} // namespace

int main(int argc, char** argv) {
    auto options = parse_options(argc, argv);
    if (!options) {
        std::cerr << "usage: cinavo-devapi [--port N] [--data DIR] [--reset]\n";
        return 2;
    }
    try {
        devapi::init_crypto();
        std::filesystem::create_directories(options->data);
        auto database = options->data / "devapi.sqlite3";
        if (options->reset) {
            // SQLite's side files go with the database, so no old log is left beside a new one;
            // removing a missing file is no error.
            for (const char* suffix : {"", "-wal", "-shm"}) {
                std::filesystem::remove(database.string() + suffix);
            }
        }
        // Must be asked before the store opens this path.
        bool fresh = !std::filesystem::exists(database);
        devapi::Store store{database.string()};
        if (fresh) {
            devapi::seed(store);
        }

        auto certificate = devapi::ensure_certificate(options->data);
        httplib::SSLServer gateway_server{certificate.certificate.c_str(), certificate.key.c_str()};
        int gateway_port = gateway_server.bind_to_any_port("127.0.0.1");
        devapi::HttpServer server;
        int port = bind(server, options->port);
        if (gateway_port < 0 || port < 0) {
            std::cerr << "cinavo-devapi: cannot listen on 127.0.0.1:" << options->port << "\n";
            return 1;
        }

        devapi::Faults faults;
        devapi::Context context{store,
                                faults,
                                "http://127.0.0.1:" + std::to_string(port),
                                "https://127.0.0.1:" + std::to_string(gateway_port),
                                std::filesystem::weakly_canonical(options->data / "media"),
                                std::filesystem::weakly_canonical(options->data / "live")};
        devapi::create_app(server, context);
        devapi::add_gateway_routes(gateway_server, context);

        std::thread gateway_thread{[&] { gateway_server.listen_after_bind(); }};
        std::cout << "listening on " << context.origin << std::endl;
        std::cout << "payment gateway on " << context.gateway_origin << std::endl;
        bool ok = server.listen_after_bind();
        // Ends the gateway's blocking listen, without which the join would wait forever.
        gateway_server.stop();
        gateway_thread.join();
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "cinavo-devapi: " << error.what() << "\n";
        return 1;
    }
}
