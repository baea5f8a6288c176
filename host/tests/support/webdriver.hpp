#pragma once

#include "support/processes.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace cinavo::testing_support {

using Json = nlohmann::json;

// Generous: a loaded two-core machine may take long to start a web process.
inline constexpr std::chrono::seconds kRequestLimit{300};

// One request with a JSON body (none when null) whose answer is JSON, on loopback: the driver's
// protocol and the devapi's control surface. Throws when the request fails, takes longer than the
// limit, or the answer is not JSON.
Json http_json(const std::string& method, const std::string& url, const Json& body = nullptr,
               std::chrono::seconds limit = kRequestLimit);

// The real host started by WebKitWebDriver (one driver per session), driven over the
// WebDriver protocol on loopback.
class HostSession {
public:
    explicit HostSession(const std::string& binary, const Environment& env = {});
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

private:
    TempDir m_dir;
    int m_port;
    ChildProcess m_driver;
    std::string m_session;
};

} // namespace cinavo::testing_support
