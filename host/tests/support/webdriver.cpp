/*
 * Drives the test host through WebKitWebDriver with JSON over HTTP. A HostSession starts a driver
 * on a free port, polls it until it answers and opens a session; from then on requests go through
 * command(), which turns the driver's error answers into exceptions, and the script, navigation
 * and invoke calls build on it. RunningHost starts the host directly with its inspector on a
 * chosen port, and its attach() waits for that port before making a session whose driver targets
 * it.
 */
#include "support/webdriver.hpp"

#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

namespace cinavo::testing_support {
namespace {
using namespace std::chrono_literals;

// These deleters let http_json throw at any point without leaking its curl handle or header list.
struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl passes an element size that is always 1, then the byte count. Returning any other number
// than that count would make it abort the transfer.
size_t collect(char* data, size_t, size_t size, void* out) {
    static_cast<std::string*>(out)->append(data, size);
    return size;
}

} // namespace

// Throws when the transfer fails or the answer is not JSON. The HTTP status is not looked at, so
// callers find errors in the answer's body.
Json http_json(const std::string& method, const std::string& url, const Json& body,
               std::chrono::seconds limit) {
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    std::unique_ptr<curl_slist, SlistFree> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));
    // curl does not copy the POST data, so this string has to live until the transfer is done.
    std::string payload = body.is_null() ? "" : body.dump();
    std::string answer;
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, static_cast<long>(limit.count()));
    // Keeps curl from using signals for its time-outs, which would be a hazard in a program with
    // several threads.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    if (method == "POST")
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &answer);
    CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK)
        throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(code));
    // The false makes a parse error come back as a discarded value, so the exception below can
    // show the raw answer.
    Json parsed = Json::parse(answer, nullptr, false);
    if (parsed.is_discarded())
        throw std::runtime_error(method + " " + url + " answered: " + answer);
    return parsed;
}

namespace {

std::vector<std::string> driver_command(int port, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"WebKitWebDriver", "--port=" + std::to_string(port)});
    return arguments;
}

// The host's own environment with its remote inspector on the port.
Environment with_inspector(Environment env, int port) {
    env.emplace_back("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port));
    return env;
}

} // namespace

HostSession::HostSession(const std::string& binary, const Environment& env)
    : HostSession(binary, std::vector<std::string>{}, env) {}

// No extra environment is passed, as the host already runs and the driver only connects to it.
HostSession::HostSession(const std::string& binary, Attach, const std::string& inspector_address)
    : HostSession(binary, std::vector<std::string>{"--target=" + inspector_address}, {}) {}

// Linux keeps at most 15 characters of a command name, so the binary's name is cut to that length;
// a longer one would never match in children_named().
HostSession::HostSession(const std::string& binary, std::vector<std::string> driver_arguments,
                         const Environment& env)
    : m_process_name(std::filesystem::path(binary).filename().string().substr(0, 15)),
      m_dir("cinavo-webdriver"), m_port(free_loopback_port()),
      m_driver(driver_command(m_port, std::move(driver_arguments)), env,
               m_dir.path() / "driver.log") {
    const std::string base = "http://127.0.0.1:" + std::to_string(m_port);
    // http_json throws while the driver is not listening yet, so an exception here means trying
    // again. The pauses add up to about 20 seconds (400 times 50 ms), but a driver that has ended
    // fails the start at once.
    for (int attempt = 0;; ++attempt) {
        try {
            http_json("GET", base + "/status", nullptr);
            break;
        } catch (const std::exception&) {
            if (attempt > 400 || !m_driver.running())
                throw std::runtime_error("WebKitWebDriver did not start");
            std::this_thread::sleep_for(50ms);
        }
    }
    // The braces decide the JSON type: a list made up of pairs that begin with a string becomes an
    // object, while {"--automation"} becomes an array.
    Json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", {"--automation"}}}}}}}}};
    Json answer = http_json("POST", base + "/session", capabilities);
    // command() needs a session id in its address, so this first request is sent directly and its
    // failure is checked here.
    if (!answer["value"].contains("sessionId"))
        throw std::runtime_error("no WebDriver session: " + answer.dump());
    m_session = answer["value"]["sessionId"].get<std::string>();
    // Both limits are in milliseconds, so scripts and page loads may take four minutes.
    command("POST", "/timeouts", {{"script", 240000}, {"pageLoad", 240000}});
    wait_for_document();
}

HostSession::~HostSession() {
    // An exception leaving a destructor would end the test program, for example when the driver
    // has already gone.
    try {
        command("DELETE", "");
    } catch (const std::exception&) {
        // The driver is stopped below either way.
    }
}

Json HostSession::command(const std::string& method, const std::string& path, const Json& body,
                          std::chrono::seconds limit) {
    std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/session/" + m_session + path;
    // WebDriver expects a JSON object as the body of a POST, so a missing one is sent as {}.
    Json answer =
        http_json(method, url, body.is_null() && method == "POST" ? Json::object() : body, limit);
    if (answer.is_object() && answer.contains("value") && answer["value"].is_object() &&
        answer["value"].contains("error"))
        throw std::runtime_error(method + " " + path + ": " + answer["value"].dump());
    // An answer without a value comes back as null.
    return answer.value("value", Json());
}

Json HostSession::execute(const std::string& script, const Json& args, std::chrono::seconds limit) {
    return command("POST", "/execute/sync", {{"script", script}, {"args", args}}, limit);
}

Json HostSession::execute_async(const std::string& script, const Json& args) {
    return command("POST", "/execute/async", {{"script", script}, {"args", args}});
}

// The driver adds its completion callback as the last script argument. An undefined result is sent
// as null, since JSON would drop the "ok" key otherwise. A rejection is returned under "rejected"
// and does not throw, so tests can examine it.
Json HostSession::invoke(const std::string& name, const Json& args) {
    return execute_async(R"js(
        const done = arguments[arguments.length - 1];
        window.__CINAVO_HOST__.invoke(arguments[0], arguments[1]).then(
            (value) => done({ ok: value === undefined ? null : value }),
            (error) => done({ rejected: error }));)js",
                         {name, args});
}

void HostSession::navigate(const std::string& url) {
    command("POST", "/url", {{"url", url}});
    wait_for_document();
}

void HostSession::refresh() {
    command("POST", "/refresh", Json::object());
    wait_for_document();
}

void HostSession::wait_for_document() {
    // 600 tries with pauses of 100 ms wait for about a minute. Pages of the cinavo scheme must
    // also have their __CINAVO_HOST__ object, which invoke() relies on; other pages only need to
    // be loaded.
    for (int attempt = 0; attempt < 600; ++attempt) {
        Json state = execute(R"js(
            return document.readyState === 'complete' &&
                (location.protocol !== 'cinavo:' || typeof window.__CINAVO_HOST__ === 'object');)js");
        if (state == true)
            return;
        std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error("the document did not finish loading");
}

RunningHost::RunningHost(const std::string& binary, Environment env)
    : m_binary(binary), m_dir("cinavo-host"), m_inspector_port(free_loopback_port()),
      m_process({binary, "--automation"}, with_inspector(std::move(env), m_inspector_port),
                m_dir.path() / "host.log") {}

std::string RunningHost::output() const {
    std::ifstream in(m_process.output());
    return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<HostSession> RunningHost::attach() const {
    // The pauses allow the inspector about a minute (1200 times 50 ms). A host that ends early
    // fails at once, with its own output in the message.
    for (int attempt = 0; !something_listens_on(m_inspector_port); ++attempt) {
        if (attempt > 1200 || !m_process.running())
            throw std::runtime_error("the host's inspector did not listen; it wrote:\n" + output());
        std::this_thread::sleep_for(50ms);
    }
    return std::make_unique<HostSession>(m_binary, Attach::ToRunningHost,
                                         "127.0.0.1:" + std::to_string(m_inspector_port));
}

// The driver launches the host, so it is sought among the driver's children. A host started by
// RunningHost is a child of the test program and is not found this way, which gives -1.
pid_t HostSession::host_pid() const {
    std::vector<pid_t> hosts = children_named(m_driver.pid(), m_process_name);
    return hosts.empty() ? -1 : hosts.front();
}

} // namespace cinavo::testing_support
