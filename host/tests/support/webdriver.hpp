#pragma once

#include "support/processes.hpp"

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cinavo::testing_support {

using Json = nlohmann::json;

// Generous: a loaded two-core machine may take long to start a web process.
inline constexpr std::chrono::seconds kRequestLimit{300};

// One request with a JSON body (none when null) whose answer is JSON, on loopback: the driver's
// protocol and the devapi's control surface. Throws when the request fails, takes longer than the
// limit, or the answer is not JSON.
Json http_json(const std::string& method, const std::string& url, const Json& body = nullptr,
               std::chrono::seconds limit = kRequestLimit);

// A session on a host that is already running, reached at its remote inspector's address.
enum class Attach { ToRunningHost };

// The real host started by WebKitWebDriver (one driver per session), or a host already running
// that the driver attaches to, driven over the WebDriver protocol on loopback.
class HostSession {
public:
    explicit HostSession(const std::string& binary, const Environment& env = {});
    HostSession(const std::string& binary, Attach, const std::string& inspector_address);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // A page that does not answer within the limit throws: the driver's own script timeout does
    // not fire while the web process is stuck.
    Json execute(const std::string& script, const Json& args = Json::array(),
                 std::chrono::seconds limit = kRequestLimit);
    // The script's last argument is the completion callback.
    Json execute_async(const std::string& script, const Json& args = Json::array());
    // `{"ok": value}` or `{"rejected": text}` of `__CINAVO_HOST__.invoke`.
    Json invoke(const std::string& name, const Json& args = Json::object());

    void navigate(const std::string& url);
    void refresh();
    // Waits until the document has loaded and, for the app's pages, the bridge is there.
    void wait_for_document();
    Json command(const std::string& method, const std::string& path, const Json& body = nullptr,
                 std::chrono::seconds limit = kRequestLimit);
    // The host process the driver started for this session, or -1. Found by parentage: suites
    // that run side by side start the same binary.
    pid_t host_pid() const;

private:
    HostSession(const std::string& binary, std::vector<std::string> driver_arguments,
                const Environment& env);

    // The binary's name as the kernel keeps it for a process (its first 15 bytes).
    std::string m_process_name;
    TempDir m_dir;
    int m_port;
    ChildProcess m_driver;
    std::string m_session;
};

// The real host started by the test itself, with its remote inspector on a loopback port, so that
// WebDriver sessions can come and go while it runs: WebKitWebDriver ends its session when the
// page's web process goes away, and a new session attaches to the same host.
class RunningHost {
public:
    explicit RunningHost(const std::string& binary, Environment env = {});
    RunningHost(const RunningHost&) = delete;
    RunningHost& operator=(const RunningHost&) = delete;

    pid_t pid() const { return m_process.pid(); }
    // Everything the host has written on its standard output and error.
    std::string output() const;
    // A new session through a driver of its own, once the host's inspector listens.
    std::unique_ptr<HostSession> attach() const;

private:
    std::string m_binary;
    TempDir m_dir;
    int m_inspector_port;
    ChildProcess m_process;
};

} // namespace cinavo::testing_support
