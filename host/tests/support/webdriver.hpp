#pragma once

#include "support/processes.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace cinavo::testing_support {

using Json = nlohmann::json;

// The real host started by WebKitWebDriver (one driver per session), driven over the
// WebDriver protocol on loopback.
class HostSession {
public:
    explicit HostSession(const std::string& binary, const Environment& env = {});
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    Json execute(const std::string& script, const Json& args = Json::array());
    // The script's last argument is the completion callback.
    Json execute_async(const std::string& script, const Json& args = Json::array());
    // `{"ok": value}` or `{"rejected": text}` of `__CINAVO_HOST__.invoke`.
    Json invoke(const std::string& name, const Json& args = Json::object());

    void navigate(const std::string& url);
    void refresh();
    // Waits until the document has loaded and, for the app's pages, the bridge is there.
    void wait_for_document();
    Json command(const std::string& method, const std::string& path, const Json& body = nullptr);

private:
    TempDir m_dir;
    int m_port;
    ChildProcess m_driver;
    std::string m_session;
};

} // namespace cinavo::testing_support
