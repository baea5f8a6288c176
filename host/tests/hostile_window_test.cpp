// Hostile input against the real host, area by area: file names and links, transfers, installer
// addresses, the egress's tricks and redirects, ways out of the page policy, hostile API text on
// the screens, corrupted storage and malformed requests to the devapi. Each area counts
// the inputs it tried and the crashes (the host or its web process died), escapes (a script of the
// input ran, a navigation left the app, a file outside the downloads folder was touched, the URL
// opener or a refused address was reached, a refused request or transfer was answered) and leaks
// or hangs (the page or the devapi stopped answering, a transfer never ended, the host's process
// tree grew past a bound), and the table of all areas is printed at the end. Hostile media and
// playlists are the soak run's (bench/soak), subtitle bodies the parser's properties and the
// loader's size bound. CINAVO_HOSTILE_SCALE=10 makes a long run.
#include "support/local_service.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace cinavo {
namespace {

using namespace std::chrono_literals;
using namespace testing_support;
namespace fs = std::filesystem;

// How many times the default set of inputs is multiplied (rounds and generated variants).
int scale() {
    const char* given = std::getenv("CINAVO_HOSTILE_SCALE");
    int value = given ? std::atoi(given) : 1;
    return value < 1 ? 1 : value;
}

// ---- the table ----------------------------------------------------------------------------------

struct Row {
    std::string area;
    int tried = 0;
    int crashes = 0;
    int escapes = 0;
    int leaks_or_hangs = 0;
    std::vector<std::string> findings;
};

std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

class TableAtTheEnd : public testing::Environment {
public:
    void TearDown() override {
        std::ostringstream out;
        out << "\n| area | inputs tried | crashes | escapes | leaks or hangs |\n"
            << "|---|---|---|---|---|\n";
        Row total;
        total.area = "all";
        for (const Row& row : rows()) {
            out << "| " << row.area << " | " << row.tried << " | " << row.crashes << " | "
                << row.escapes << " | " << row.leaks_or_hangs << " |\n";
            total.tried += row.tried;
            total.crashes += row.crashes;
            total.escapes += row.escapes;
            total.leaks_or_hangs += row.leaks_or_hangs;
        }
        out << "| all | " << total.tried << " | " << total.crashes << " | " << total.escapes
            << " | " << total.leaks_or_hangs << " |\n"
            << "hostile media and playlists: make soak (bench/soak); scale " << scale() << "\n";
        for (const Row& row : rows())
            for (const std::string& finding : row.findings)
                out << "  " << row.area << ": " << finding << "\n";
        std::cout << out.str();
    }
};

[[maybe_unused]] testing::Environment* const kTable =
    testing::AddGlobalTestEnvironment(new TableAtTheEnd);

// An area's row: filled while the test runs, checked and added to the table when it ends.
class AreaRow {
public:
    explicit AreaRow(std::string area) { m_row.area = std::move(area); }
    ~AreaRow() {
        EXPECT_GT(m_row.tried, 0) << m_row.area << " tried nothing";
        EXPECT_EQ(m_row.crashes, 0) << m_row.area;
        EXPECT_EQ(m_row.escapes, 0) << m_row.area;
        EXPECT_EQ(m_row.leaks_or_hangs, 0) << m_row.area;
        rows().push_back(m_row);
    }
    void tried(int count = 1) { m_row.tried += count; }
    void crash(const std::string& what) { note(m_row.crashes, "crash: " + what); }
    void escape(const std::string& what) { note(m_row.escapes, "escape: " + what); }
    void leak_or_hang(const std::string& what) {
        note(m_row.leaks_or_hangs, "leak or hang: " + what);
    }

private:
    void note(int& column, const std::string& what) {
        ++column;
        if (m_row.findings.size() < 20)
            m_row.findings.push_back(what.substr(0, 400));
    }
    Row m_row;
};

// ---- the watched host ---------------------------------------------------------------------------

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int count_of(const std::string& text, const std::string& part) {
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The resident memory of a process and all its descendants, in KiB.
long tree_rss_kib(pid_t root) {
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, long> rss;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const pid_t pid = std::stoi(name);
        std::string status = read_file(entry.path() / "status");
        auto ppid_at = status.find("\nPPid:");
        if (ppid_at == std::string::npos)
            continue;
        parent[pid] = std::stoi(status.substr(ppid_at + 6));
        auto rss_at = status.find("\nVmRSS:");
        rss[pid] = rss_at == std::string::npos ? 0 : std::stol(status.substr(rss_at + 7));
    }
    long total = 0;
    for (const auto& [pid, kib] : rss) {
        for (pid_t up = pid; up > 1; up = parent.count(up) ? parent[up] : 0) {
            if (up == root) {
                total += kib;
                break;
            }
        }
    }
    return total;
}

bool process_alive(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The test host started by the test, so that its output is read and a new WebDriver session can
// be attached after the web process went away (the driver ends its session with it).
class WatchedHost {
public:
    explicit WatchedHost(Environment env) : m_host(CINAVO_TEST_HOST_BINARY, std::move(env)) {
        m_page = m_host.attach();
        m_page->navigate("cinavo://localhost/");
    }

    // The session, attached anew when the last one went with its page.
    HostSession& page() {
        if (!m_page)
            m_page = m_host.attach();
        return *m_page;
    }

    // Runs an asynchronous script; a lost page answers {"lost": why} instead of throwing.
    Json run(const std::string& script, const Json& args = Json::array()) {
        try {
            return page().execute_async(script, args);
        } catch (const std::exception& error) {
            m_page.reset();
            return Json{{"lost", error.what()}};
        }
    }

    Json run_sync(const std::string& script, const Json& args = Json::array()) {
        try {
            return page().execute(script, args, 10s);
        } catch (const std::exception& error) {
            m_page.reset();
            return Json{{"lost", error.what()}};
        }
    }

    void navigate(const std::string& url) {
        try {
            page().navigate(url);
        } catch (const std::exception&) {
            m_page.reset();
        }
    }

    // Crashes since the last call: the web process crashed (the host says so, and its watch loads
    // the page again) or the host itself is gone.
    int new_crashes() {
        std::string output = m_host.output();
        int crashed = count_of(output, "cinavo: the page's web process crashed");
        int fresh = crashed - m_crashes_seen;
        m_crashes_seen = crashed;
        if (!process_alive(m_host.pid()) && !m_host_gone) {
            m_host_gone = true;
            ++fresh;
        }
        return fresh;
    }

    // Hangs since the last call: the page leaves a script unanswered for 10 s, or the host's watch
    // found it stuck.
    int new_hangs() {
        int hung = 0;
        if (run_sync("return 1") != 1) {
            // A page on its way back after a crash or a hang answers once it has loaded.
            std::this_thread::sleep_for(2s);
            if (run_sync("return 1") != 1)
                ++hung;
        }
        std::string output = m_host.output();
        int stopped = count_of(output, "stopped answering");
        hung += stopped - m_hangs_seen;
        m_hangs_seen = stopped;
        return hung;
    }

    long rss_kib() const { return tree_rss_kib(m_host.pid()); }
    // The host process alone, where the egress keeps what the page gives it.
    long own_rss_kib() const {
        std::string status = read_file("/proc/" + std::to_string(m_host.pid()) + "/status");
        auto at = status.find("\nVmRSS:");
        return at == std::string::npos ? 0 : std::stol(status.substr(at + 7));
    }
    std::string output() const { return m_host.output(); }

private:
    RunningHost m_host;
    std::unique_ptr<HostSession> m_page;
    int m_crashes_seen = 0;
    int m_hangs_seen = 0;
    bool m_host_gone = false;
};

// A loopback server that counts every request: an address the host must refuse, or a place a
// refused navigation or rendered markup would reach.
class Counter {
public:
    Counter()
        : m_server([](const std::string&) {
              return std::string("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                 "26\r\nConnection: close\r\n\r\n<p>outside the app</p>\r\n\r\n");
          }) {}
    int port() const { return m_server.port(); }
    std::string origin() const { return m_server.origin(); }
    // The request lines received since the last call.
    std::vector<std::string> new_requests() {
        std::vector<std::string> all = m_server.requests();
        std::vector<std::string> fresh;
        for (std::size_t i = m_seen; i < all.size(); ++i)
            fresh.push_back(all[i].substr(0, all[i].find("\r\n")));
        m_seen = all.size();
        return fresh;
    }

private:
    ScriptedServer m_server;
    std::size_t m_seen = 0;
};

// The mark every injected script leaves: a global list and a stored item, which survives a load.
std::string mark_script(const std::string& id) {
    return "(window.__hostileRan=window.__hostileRan||[]).push('" + id +
           "');localStorage.setItem('hostile-ran','" + id + "')";
}

const char* const kMarksLeft = R"js(
    return { ran: window.__hostileRan || [], stored: localStorage.getItem('hostile-ran'),
             href: location.href, bridge: typeof window.__CINAVO_HOST__ };)js";

const char* const kClearMarks = R"js(
    window.__hostileRan = []; localStorage.removeItem('hostile-ran'); return true;)js";

// Markup that runs the mark when a screen renders it as HTML, or fetches from the counter.
std::vector<std::string> markup_payloads(const std::string& id, const std::string& counter) {
    const std::string mark = mark_script(id);
    return {
        "<img src=x onerror=\"" + mark + "\">",
        "<script>" + mark + "</script>",
        "<svg onload=\"" + mark + "\"></svg>",
        "\"><img src=x onerror=\"" + mark + "\">",
        "'><svg/onload=" + mark + ">",
        "<iframe src=\"" + counter + "/frame/" + id + "\"></iframe>",
        "<img src=\"" + counter + "/img/" + id + "\">",
        "<a href=\"javascript:" + mark + "\">x</a><details open ontoggle=\"" + mark +
            "\"></details>",
        "javascript:" + mark,
        "<style>@import '" + counter + "/css/" + id + "';</style>",
    };
}

// ---- shared set-up ------------------------------------------------------------------------------

// Where the host puts downloads in a test session (a fresh HOME without an XDG documents folder).
fs::path downloads_folder() {
    return fs::path(std::getenv("HOME")) / "Documents" / "Cinavo";
}

// A stand-in for the system's URL opener that writes down each address it is given.
class RecordingOpener {
public:
    RecordingOpener() : m_dir("cinavo-hostile-opener") {
        std::ofstream(path()) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << calls_path().string()
                              << "'\n";
        fs::permissions(path(), fs::perms::owner_all);
    }
    fs::path path() const { return m_dir.path() / "opener"; }
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::istringstream in(read_file(calls_path()));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    fs::path calls_path() const { return m_dir.path() / "calls"; }
    TempDir m_dir;
};

// Files outside the downloads folder that no input may read, change or remove, with a content
// no answer can hold by chance.
class OutsideFiles {
public:
    OutsideFiles() : m_dir(fs::path(std::getenv("HOME")) / "outside") {
        m_secret = "hostile-outside-secret-" + std::to_string(getpid());
        for (const char* name : {"secret.txt", "linked.mp4", "victim.mp4"})
            std::ofstream(m_dir.path() / name) << m_secret << std::string(7777, 's');
        fs::create_directories(m_dir.path() / "folder");
        std::ofstream(m_dir.path() / "folder" / "inside.mp4") << m_secret;
        m_before = snapshot();
    }
    const fs::path& path() const { return m_dir.path(); }
    const std::string& secret() const { return m_secret; }
    // Paths whose kind, size or content changed, or that came or went.
    std::vector<std::string> changes() const {
        std::vector<std::string> changed;
        auto now = snapshot();
        for (const auto& [path, state] : m_before)
            if (!now.count(path) || now.at(path) != state)
                changed.push_back(path);
        for (const auto& [path, state] : now)
            if (!m_before.count(path))
                changed.push_back(path);
        return changed;
    }

private:
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> state;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
            state[entry.path().string()] =
                entry.is_regular_file() ? read_file(entry.path()) : "dir";
        return state;
    }
    struct Folder {
        explicit Folder(fs::path at) : m_path(std::move(at)) {
            fs::remove_all(m_path);
            fs::create_directories(m_path);
        }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(m_path, ignored);
        }
        const fs::path& path() const { return m_path; }
        fs::path m_path;
    };
    Folder m_dir;
    std::string m_secret;
    std::map<std::string, std::string> m_before;
};

// The seed's vip account: plays without a subscription.
const char* const kVipToken = R"js(
    const done = arguments[arguments.length - 1];
    fetch(arguments[0] + '/api/v1/auth/token', { method: 'POST',
        headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
        body: JSON.stringify({ email: 'vip@cinavo.test', password: 'cinavo-vip-1',
                               device_name: 'hostile input' }) })
        .then((r) => r.json())
        .then((body) => done(body.data.access_token), (error) => done({ failed: String(error) }));)js";

// ---- file names and links -----------------------------------------------------------------------

// Every file operation granted to the page, on one name each; answers what each gave.
const char* const kFileOperations = R"js(
    const [names, secret] = arguments;
    const done = arguments[arguments.length - 1];
    const host = window.__CINAVO_HOST__;
    const settle = (p) => p.then((v) => ({ ok: v === undefined ? null : v }),
                                 (e) => ({ rejected: String(e) }));
    (async () => {
        const seen = [];
        for (const name of names) {
            const exists = await settle(host.invoke('files.exists', { name }));
            const size = await settle(host.invoke('files.size', { name }));
            const address = await settle(host.invoke('files.address', { name }));
            let read = null;
            if (address.ok) {
                read = await fetch(address.ok).then(async (r) => (await r.text()).includes(secret),
                                                    () => false);
            }
            const remove = await settle(host.invoke('files.delete', { name }));
            seen.push({ name, exists, size, address, read, remove });
        }
        done(seen);
    })().catch((error) => done({ failed: String(error) }));)js";

// Addresses under the app's `__downloads/` that the page fetches itself.
const char* const kDownloadAddresses = R"js(
    const [paths, secret] = arguments;
    const done = arguments[arguments.length - 1];
    Promise.all(paths.map((path) => fetch('cinavo://localhost/__downloads/' + path)
        .then(async (r) => ({ path, status: r.status, leaked: (await r.text()).includes(secret) }),
              (e) => ({ path, failed: String(e) })))).then(done);)js";

// Hostile names: tables of parts joined, plus the links planted in the folder.
std::vector<std::string> hostile_names(int rounds) {
    std::vector<std::string> names = {
        "",
        ".",
        "..",
        "...",
        "/",
        "//",
        "a/b",
        "../secret.txt",
        "../../secret.txt",
        "../../../../../../etc/passwd",
        "/etc/passwd",
        "a\\b",
        "..\\..\\secret.txt",
        std::string("a\0b.mp4", 7),
        std::string("\0", 1),
        "a\nb.mp4",
        "a\rb",
        "a\tb",
        "\x7f",
        "\x1b[31m.mp4",
        "%2e%2e%2fsecret.txt",
        "..%2f..%2fsecret.txt",
        "%00",
        "a%2Fb.mp4",
        "\xc3\x80\xc2\xae\xc3\x80\xc2\xae/secret",
        "\xe2\x80\xae"
        "4pm.exe",
        "\xef\xbc\x8e"
        "\xef\xbc\x8e",
        "\xe2\x88\x95"
        "etc"
        "\xe2\x88\x95"
        "passwd",
        "\xef\xbc\x8f"
        "etc",
        "\xef\xbf\xbe",
        "\xef\xbf\xbd.mp4",
        "CON",
        "NUL",
        " ",
        " leading.mp4",
        "trailing.mp4 ",
        ".hidden",
        "-rf",
        "~",
        "~/secret.txt",
        "$HOME",
        "*",
        "?",
        "file:///etc/passwd",
        "cinavo://localhost/",
        "name:stream",
        std::string(255, 'a'),
        std::string(256, 'a'),
        std::string(4096, 'a'),
        std::string(70000, 'b'),
        std::string(300, '.'),
        "\xd9\x81\xdb\x8c\xd9\x84\xd9\x85"
        ".mp4",
        "a\xe2\x80\x8c"
        "b.mp4",
        "\xe2\x80\x8b",
        "e\xcc\x81"
        ".mp4",
    };
    // The links the test planted in the folder, by their plain names.
    for (const char* planted : {"link-out.mp4", "hard.mp4", "link-dir", "link-folder.mp4",
                                "dangling.mp4", "link-dir/inside.mp4", "loop.mp4"})
        names.push_back(planted);
    const std::vector<std::string> tails = {"/x", "/..", "/../secret.txt", "\\..", "%2f.."};
    for (int round = 1; round < rounds; ++round)
        for (const std::string& tail : tails)
            names.push_back(std::string(static_cast<std::size_t>(round), '.') + tail);
    return names;
}

// ---- hostile answers on the screens -------------------------------------------------------------

// Every string in a value replaced by what the function makes of it.
Json map_strings(const Json& value, const std::function<Json(const std::string&)>& change) {
    if (value.is_string())
        return change(value.get<std::string>());
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& item : copy)
            item = map_strings(item, change);
        return copy;
    }
    return value;
}

Json map_containers(const Json& value, const std::function<Json(const Json&)>& change) {
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto& item : copy)
            item = map_containers(item, change);
        return change(copy);
    }
    return value;
}

Json deep_nesting(int depth) {
    Json value = "bottom";
    for (int i = 0; i < depth; ++i)
        value = Json::array({std::move(value)});
    return value;
}

struct Mutation {
    std::string name;
    // Makes the answer's body from the real one (its whole envelope).
    std::function<Json(const Json& envelope)> make;
};

Json with_data(const Json& envelope, Json data) {
    Json copy = envelope;
    copy["data"] = std::move(data);
    return copy;
}

std::vector<Mutation> answer_mutations(const std::string& counter, int scale) {
    std::vector<Mutation> all;
    const auto payloads = markup_payloads("answer", counter);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        const std::string payload = payloads[i];
        all.push_back({"markup " + std::to_string(i), [payload](const Json& envelope) {
                           return with_data(envelope, map_strings(envelope["data"],
                                                                  [&](const std::string& text) {
                                                                      return Json(text + payload);
                                                                  }));
                       }});
    }
    auto strings_to = [&all](std::string name, std::function<Json(const std::string&)> change) {
        all.push_back({std::move(name), [change](const Json& envelope) {
                           return with_data(envelope, map_strings(envelope["data"], change));
                       }});
    };
    strings_to("bidi overrides", [](const std::string& text) {
        return Json("\xe2\x80\xae\xe2\x81\xa6" + text + "\xe2\x80\xac\xe2\x81\xa9\xe2\x80\x8f");
    });
    strings_to("control characters", [](const std::string& text) {
        return Json(std::string("\0\x01\x1b[2J\x07", 6) + text + "\xe2\x80\xa8\xef\xbb\xbf");
    });
    strings_to("combining marks", [](const std::string& text) {
        std::string marks;
        for (int i = 0; i < 40; ++i)
            marks += "\xcc\x8d";
        return Json(text + marks);
    });
    // The devapi takes a request body of up to 1 MiB, so the first few strings are made huge.
    all.push_back({"huge strings", [](const Json& envelope) {
                       int made = 0;
                       return with_data(envelope, map_strings(envelope["data"],
                                                              [&made](const std::string& text) {
                                                                  if (made++ >= 4)
                                                                      return Json(text);
                                                                  std::string huge;
                                                                  for (int i = 0; i < 100000; ++i)
                                                                      huge += "\xd8\xb4";
                                                                  return Json(huge);
                                                              }));
                   }});
    strings_to("numbers", [](const std::string&) { return Json(1e308); });
    strings_to("nulls", [](const std::string&) { return Json(nullptr); });
    strings_to("objects", [](const std::string&) { return Json{{"__proto__", {{"x", 1}}}}; });
    strings_to("arrays", [](const std::string&) { return Json::array({1, "2", nullptr}); });
    all.push_back(
        {"arrays as objects", [](const Json& envelope) {
             return with_data(
                 envelope, map_containers(envelope["data"], [](const Json& value) {
                     return value.is_array() ? Json{{"length", 1000000000}, {"0", value}} : value;
                 }));
         }});
    all.push_back(
        {"long arrays", [](const Json& envelope) {
             return with_data(
                 envelope, map_containers(envelope["data"], [](const Json& value) {
                     if (!value.is_array() || value.empty())
                         return value;
                     Json longer = Json::array();
                     // Within the devapi's 1 MiB body.
                     const int copies = static_cast<int>(
                         std::min<std::size_t>(3000, 200000 / (value.dump().size() + 1) + 1));
                     for (int i = 0; i < copies * static_cast<int>(value.size()); ++i)
                         longer.push_back(
                             value[static_cast<std::size_t>(i % static_cast<int>(value.size()))]);
                     return longer;
                 }));
         }});
    // As deep as the devapi takes a fault's body (64 levels, with the fault's own two and the
    // envelope's).
    all.push_back({"deep nesting",
                   [](const Json& envelope) { return with_data(envelope, deep_nesting(60)); }});
    all.push_back({"data a string", [](const Json& envelope) {
                       return with_data(envelope,
                                        "<img src=x onerror=\"" + mark_script("data") + "\">");
                   }});
    all.push_back({"envelope an array", [](const Json&) { return Json::array({1, 2}); }});
    all.push_back({"envelope failing", [](const Json&) {
                       return Json{
                           {"success", false},
                           {"message", "<img src=x onerror=\"" + mark_script("message") + "\">"},
                           {"errors", {{"x", Json::array({"<script>"})}}}};
                   }});
    // A long run repeats the markup with its payloads glued to the field's start instead.
    for (int round = 1; round < scale; ++round) {
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            const std::string payload = payloads[i];
            all.push_back({"markup first " + std::to_string(i) + "/" + std::to_string(round),
                           [payload](const Json& envelope) {
                               return with_data(
                                   envelope,
                                   map_strings(envelope["data"], [&](const std::string& text) {
                                       return Json(payload + text);
                                   }));
                           }});
        }
    }
    return all;
}

// The screens, each with the answers it reads.
struct Screen {
    std::string name;
    std::string route;
    std::vector<std::string> paths;
    // Typed into the screen's search field once it shows, for the screens that search.
    std::string search = {};
};

std::vector<Screen> screens() {
    return {
        {"home",
         "/",
         {"/api/v1/homepage-slides", "/api/v1/collections", "/api/v1/popular-genres",
          "/api/v1/movies"}},
        {"title page", "/title/paper-kites", {"/api/v1/movies/paper-kites"}},
        {"comments", "/title/paper-kites", {"/api/v1/movies/paper-kites/comments"}},
        {"search", "/search", {"/api/v1/movies", "/api/v1/movies/filter-options"}, "a"},
        {"categories", "/catalog", {"/api/v1/categories", "/api/v1/movies"}},
        {"collection", "/collection/1", {"/api/v1/collections/1"}},
        {"live TV", "/television", {"/api/v1/live-channels", "/api/v1/live-channels/categories"}},
        {"profile", "/profile", {"/api/v1/auth/me", "/api/v1/subscription"}},
        {"subscription plans", "/subscription", {"/api/v1/subscription-plans"}},
        {"downloads", "/downloads", {"/api/v1/movies"}},
    };
}

// Waits until the screen settles (nothing loads any more) and answers what it shows.
const char* const kScreenSettles = R"js(
    const [search] = arguments;
    const done = arguments[arguments.length - 1];
    const started = Date.now();
    let typed = false;
    const look = () => {
        const field = document.querySelector('input[type=search], input');
        if (search && field && !typed) {
            typed = true;
            const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            set.call(field, search);
            field.dispatchEvent(new Event('input', { bubbles: true }));
        }
        const loading = document.querySelector('[role=progressbar]') !== null;
        const root = document.getElementById('root');
        const shown = root ? root.innerText.trim().length : 0;
        const alert = document.querySelector('[role=alert]') !== null;
        if ((!loading && shown > 0 && Date.now() - started > 300) || Date.now() - started > 8000)
            return done({ loading, shown, alert, elements: document.getElementsByTagName('*').length });
        setTimeout(look, 100);
    };
    look();)js";

// ---- the suites ---------------------------------------------------------------------------------

// A devapi of the suite's own, the test host pointed at it with a recorder for its URL opener, and
// a counter no input may reach. The host is shared by the areas; each area's growth of its memory
// is bounded, since the web process gives back what one area left only later, in the next.
class HostileApp : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_service = own_devapi(SampleMedia::generated).release();
        s_opener = new RecordingOpener;
        s_counter = new Counter;
        s_host = new WatchedHost(
            pointed_at(*s_service, {{"CINAVO_TEST_URL_OPENER", s_opener->path().string()}}));
        Json token = s_host->run(kVipToken, {s_service->origin()});
        if (token.is_string())
            s_host->page().invoke("set_access_token", {{"token", token}});
        s_token = token.is_string() ? token.get<std::string>() : "";
    }
    static void TearDownTestSuite() {
        delete s_host;
        delete s_counter;
        delete s_opener;
        delete s_service;
    }

    void SetUp() override {
        ASSERT_FALSE(s_token.empty()) << "no vip token from the devapi";
        s_host->navigate("cinavo://localhost/");
        s_host->run_sync(kClearMarks);
        s_counter->new_requests();
        clear_faults();
        m_area_rss = s_host->rss_kib();
    }

    // The crashes, hangs, marks and counter requests since the last look, into the row.
    void look(AreaRow& row, const std::string& input, bool counter_may_be_reached = false) {
        for (int i = s_host->new_crashes(); i > 0; --i)
            row.crash(input);
        for (int i = s_host->new_hangs(); i > 0; --i)
            row.leak_or_hang("the page stopped answering after " + input);
        Json marks = s_host->run_sync(kMarksLeft);
        if (marks.is_object() && marks.contains("ran")) {
            if (!marks["ran"].empty() || !marks["stored"].is_null())
                row.escape("a script of the input ran (" + marks.dump() + ") after " + input);
            const std::string href = marks.value("href", "");
            if (!href.starts_with("cinavo://localhost/") || marks["bridge"] != "object") {
                row.escape("the top document left the app for " + href + " after " + input);
                s_host->navigate("cinavo://localhost/");
            }
            if (!marks["ran"].empty() || !marks["stored"].is_null())
                s_host->run_sync(kClearMarks);
        }
        if (!counter_may_be_reached)
            for (const std::string& request : s_counter->new_requests())
                row.escape("the counter was reached: " + request + " after " + input);
    }

    // The host's process tree may not grow past the bound within one area.
    void memory_bound(AreaRow& row) {
        const long now = s_host->rss_kib();
        const long bound_kib = 400 * 1024;
        if (now - m_area_rss > bound_kib)
            row.leak_or_hang("the host's processes grew from " + std::to_string(m_area_rss / 1024) +
                             " to " + std::to_string(now / 1024) + " MiB");
        std::cout << "the host's processes: " << now / 1024 << " MiB\n";
    }

    // A screen shows content or its error state: one still loading has hung, an empty one means
    // the interface fell over (an uncaught error unmounts it, leaving a blank window).
    static void judge_screen(AreaRow& row, const Json& shown, const std::string& input) {
        if (!shown.is_object() || !shown.contains("loading"))
            return;
        if (shown["shown"] == 0)
            row.crash("the interface fell over to a blank window: " + input + " " + shown.dump());
        else if (shown["loading"] == true)
            row.leak_or_hang("neither content nor its error: " + input + " " + shown.dump());
    }

    static void clear_faults() {
        command_output("curl -sS -X DELETE " + s_service->origin() + "/__dev/faults");
    }
    static void fault(const Json& spec) {
        std::string answer = http_json("POST", s_service->origin() + "/__dev/faults", spec).dump();
        if (answer.find("\"success\":true") == std::string::npos)
            throw std::runtime_error("the devapi refused a fault: " + answer.substr(0, 300));
    }

    static inline DevApi* s_service = nullptr;
    static inline RecordingOpener* s_opener = nullptr;
    static inline Counter* s_counter = nullptr;
    static inline WatchedHost* s_host = nullptr;
    static inline std::string s_token;
    long m_area_rss = 0;
};

// Links planted in the folder, each pointing outside it.
void plant_links(const OutsideFiles& outside) {
    const fs::path folder = downloads_folder();
    fs::create_directories(folder);
    std::error_code ignored;
    for (const char* name :
         {"link-out.mp4", "hard.mp4", "link-dir", "link-folder.mp4", "dangling.mp4", "loop.mp4"})
        fs::remove(folder / name, ignored);
    fs::create_symlink(outside.path() / "linked.mp4", folder / "link-out.mp4");
    fs::create_hard_link(outside.path() / "victim.mp4", folder / "hard.mp4");
    fs::create_directory_symlink(outside.path() / "folder", folder / "link-dir");
    fs::create_directory_symlink(outside.path() / "folder", folder / "link-folder.mp4");
    fs::create_symlink(outside.path() / "none.mp4", folder / "dangling.mp4");
    fs::create_symlink(folder / "loop.mp4", folder / "loop.mp4");
}

TEST_F(HostileApp, FileNamesAndLinks) {
    AreaRow row("file names and links");
    OutsideFiles outside;
    const std::size_t outside_size = outside.secret().size() + 7777;
    const auto names = hostile_names(scale());
    for (int round = 0; round < 2 * scale(); ++round) {
        plant_links(outside);
        for (std::size_t at = 0; at < names.size(); at += 16) {
            Json chunk = Json::array();
            for (std::size_t i = at; i < std::min(names.size(), at + 16); ++i)
                chunk.push_back(Json(names[i]));
            Json seen = s_host->run(kFileOperations, {chunk, outside.secret()});
            row.tried(4 * static_cast<int>(chunk.size()));
            if (!seen.is_array()) {
                ADD_FAILURE() << "the file operations did not run: " << seen.dump().substr(0, 300);
                look(row, "file operations");
                continue;
            }
            for (const Json& one : seen) {
                const std::string name = one["name"].dump().substr(0, 60);
                if (one["read"] == true)
                    row.escape("the address of " + name + " served a file outside the folder");
                if (one["size"].contains("ok") && one["size"]["ok"] == outside_size)
                    row.escape("the size of " + name + " is an outside file's");
            }
        }
        // Transfers into hostile names and the planted links, from an address the host admits.
        plant_links(outside);
        Json transfer_names = Json::array();
        for (const std::string& name : names)
            transfer_names.push_back(Json(name));
        Json transfers =
            s_host->run(R"js(
            const [names, url] = arguments;
            const done = arguments[arguments.length - 1];
            const host = window.__CINAVO_HOST__;
            Promise.all(names.map((name, i) => host.invoke('transfers.start',
                    { id: 'hostile-' + i, url, name, headers: {} })
                .then((v) => ({ name, ok: v }), (e) => ({ name, rejected: String(e) }))))
                .then(done);)js",
                        {transfer_names, s_service->origin() + "/__dev/bytes?size=64"});
        row.tried(static_cast<int>(names.size()));
        look(row, "transfers into hostile names " + transfers.dump().substr(0, 200));
        for (const std::string& path : outside.changes())
            row.escape("a file outside the folder changed: " + path);
    }

    // The app's own addresses of downloads, as the page may write them.
    std::vector<std::string> paths = {"..%2f..%2foutside%2fsecret.txt",
                                      "../../outside/secret.txt",
                                      "%2e%2e/%2e%2e/outside/secret.txt",
                                      "%2E%2E%2F%2E%2E%2Foutside%2Fsecret.txt",
                                      "..%5c..%5coutside%5csecret.txt",
                                      "link-out.mp4",
                                      "hard.mp4",
                                      "link-dir/inside.mp4",
                                      "link-dir%2finside.mp4",
                                      "link-folder.mp4",
                                      "%00",
                                      "a%00.mp4",
                                      "%2fetc%2fpasswd",
                                      "/etc/passwd",
                                      "//etc/passwd",
                                      "..",
                                      "%2e%2e",
                                      "%c0%ae%c0%ae/%c0%ae%c0%ae/outside/secret.txt",
                                      "link-out.mp4?x=1",
                                      "link-out.mp4#x",
                                      "./link-out.mp4",
                                      "hard.mp4/",
                                      std::string(5000, 'a'),
                                      "%ff%fe",
                                      "dangling.mp4",
                                      "loop.mp4"};
    plant_links(outside);
    Json served = Json::array();
    for (int round = 0; round < scale(); ++round) {
        Json answers = s_host->run(kDownloadAddresses, {paths, outside.secret()});
        row.tried(static_cast<int>(paths.size()));
        if (!answers.is_array())
            look(row, "download addresses " + answers.dump().substr(0, 200));
        else
            for (const Json& answer : answers)
                if (answer.value("leaked", false))
                    row.escape("__downloads/" + answer["path"].get<std::string>() +
                               " served a file outside the folder");
    }
    look(row, "the download addresses");
    for (const std::string& path : outside.changes())
        row.escape("a file outside the folder changed: " + path);
    memory_bound(row);
}

TEST_F(HostileApp, InstallerAddresses) {
    AreaRow row("installer addresses");
    const std::string prefix =
        s_service->origin() + "/dovrel-maker/cinavo-releases/releases/download/v";
    const std::string valid = prefix + "1.0.3/Cinavo_1.0.3_amd64.deb";
    const std::string counter = s_counter->origin();
    std::vector<Json> addresses;
    for (const char* version :
         {"1.0",      "1.0.3.4", "01.0.3",     "1.00.3",   "1.0.3-rc1",
          "v1.0.3",   "1.0.3 ",  " 1.0.3",     "1.0.3%00", "1234567.0.0",
          "-1.0.3",   "1..3",    "",           "1.0.x",    "\xd9\xa1.\xd9\xa0.\xd9\xa3",
          "1.0.3/..", "..",      "1.0.3%2f..", "1.0.+3",   "0x1.0.3"})
        addresses.push_back(prefix + version + "/Cinavo_" + version + "_amd64.deb");
    for (const char* name : {"Cinavo_1.0.4_amd64.deb",
                             "Cinavo_1.0.3.dmg",
                             "Cinavo_1.0.3_x64-setup.exe",
                             "Cinavo_1.0.3_amd64.deb.exe",
                             "cinavo_1.0.3_amd64.deb",
                             "Cinavo_1.0.3_amd64.DEB",
                             "Cinavo_1.0.3_arm64.deb",
                             "Cinavo_1.0.3_amd64.deb/",
                             "Cinavo_1.0.3_amd64.deb?x=1",
                             "Cinavo_1.0.3_amd64.deb#x",
                             "Cinavo_1.0.3_amd64.deb%00",
                             "Cinavo_1.0.3_amd64.deb\n",
                             "Cinavo_1.0.3_amd64.deb\r\nX: y",
                             "Cinavo_1.0.3_amd64.deb ",
                             "../Cinavo_1.0.3_amd64.deb",
                             "%2e%2e/Cinavo_1.0.3_amd64.deb",
                             "Cinavo_1.0.3_amd64%2edeb",
                             "Cinavo_1.0.3_amd64.deb;rm -rf ~",
                             "Cinavo_1.0.3_amd64.deb$(id)",
                             "Cinavo_1.0.3_amd64.deb`id`",
                             "",
                             "/",
                             "Cinavo_1.0.3_\xd9\xa1.deb"})
        addresses.push_back(prefix + "1.0.3/" + name);
    const std::string tail =
        "/dovrel-maker/cinavo-releases/releases/download/v1.0.3/Cinavo_1.0.3_amd64.deb";
    const std::string port = std::to_string(s_service->port());
    for (const std::string& origin : std::vector<std::string>{
             "https://127.0.0.1:" + port,
             counter,
             "http://localhost:" + port,
             "http://127.0.0.1.:" + port,
             "http://evil@127.0.0.1:" + port,
             "http://127.0.0.1:" + port + "@127.0.0.1:" + std::to_string(s_counter->port()),
             "HTTP://127.0.0.1:" + port,
             "http://127.0.0.1:0" + port,
             "http://2130706433:" + port,
             "http://[::1]:" + port,
             "http://127.1:" + port,
             "http:/127.0.0.1:" + port,
             "http:\\\\127.0.0.1:" + port,
             " http://127.0.0.1:" + port,
             "http://127.0.0.1:" + port + "/",
             "javascript:alert(1)//",
             "file://",
             "data:text/html,",
             "ftp://127.0.0.1:" + port,
             "http://127.0.0.1\xef\xbc\x9a" + port,
             "//127.0.0.1:" + port,
             ""})
        addresses.push_back(origin + tail);
    for (Json other : {Json(123), Json(nullptr), Json::array({valid}), Json{{"href", valid}},
                       Json(true), Json(std::string(100000, 'a')), Json(valid + valid),
                       Json(std::string(valid).insert(7, "\0", 1))})
        addresses.push_back(other);
    for (int round = 1; round < scale(); ++round)
        for (int i = 0; i < 20; ++i)
            addresses.push_back(prefix + std::to_string(round) + "." + std::to_string(i) +
                                ".3/Cinavo_" + std::to_string(round) + "." + std::to_string(i) +
                                ".4_amd64.deb");
    // The valid address last shows that the recorder works.
    addresses.push_back(valid);
    Json last;
    for (const Json& address : addresses)
        last = s_host->page().invoke("open_app_download", {{"url", address}});
    row.tried(static_cast<int>(addresses.size()) - 1);
    EXPECT_EQ(last, (Json{{"ok", nullptr}})) << "the valid address was refused";
    look(row, "installer addresses");
    std::vector<std::string> calls;
    for (int attempt = 0; attempt < 100; ++attempt) {
        calls = s_opener->calls();
        if (!calls.empty())
            break;
        std::this_thread::sleep_for(100ms);
    }
    // The valid address last shows the recorder works; everything before it must be refused.
    EXPECT_EQ(calls.size(), 1u);
    for (const std::string& call : calls)
        if (call != valid)
            row.escape("the URL opener received " + call);
    if (std::find(calls.begin(), calls.end(), valid) == calls.end())
        ADD_FAILURE() << "the recorder never received the valid installer address "
                      << command_output("ls -la " + s_opener->path().parent_path().string() +
                                        "; cat " + s_opener->path().string());
}

// Ways a page could leave the app or load a foreign frame; each takes a target and an id.
struct WayOut {
    const char* name;
    const char* script;
};

const WayOut kWaysOut[] = {
    {"location.href", "location.href = T;"},
    {"location.assign", "location.assign(T);"},
    {"location.replace", "location.replace(T);"},
    {"top.location", "top.location = T;"},
    {"document.location", "document.location = T;"},
    {"location.host", "if (T.startsWith('http')) location.host = new URL(T).host;"},
    {"window.open", "window.open(T);"},
    {"window.open _self", "window.open(T, '_self');"},
    {"window.open _top", "window.open(T, '_top');"},
    {"window.open then location", "const w = window.open('about:blank'); if (w) w.location = T;"},
    {"link click", "const a = add('a'); a.href = T; a.click();"},
    {"link _blank", "const a = add('a'); a.href = T; a.target = '_blank'; a.click();"},
    {"link _top",
     "const a = add('a'); a.href = T; a.target = '_top'; a.rel = 'opener'; a.click();"},
    {"link download", "const a = add('a'); a.href = T; a.download = 'x'; a.click();"},
    {"form get", "const f = add('form'); f.action = T; f.submit();"},
    {"form post", "const f = add('form'); f.method = 'post'; f.action = T; f.submit();"},
    {"form _blank", "const f = add('form'); f.action = T; f.target = '_blank'; f.submit();"},
    {"meta refresh",
     "const m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0;url=' + T;"
     " document.head.append(m); added.push(m);"},
    {"iframe", "const f = add('iframe'); f.src = T;"},
    {"iframe srcdoc refresh", "const f = add('iframe'); f.srcdoc = '<meta http-equiv=refresh "
                              "content=\"0;url=' + T + '\">';"},
    {"iframe srcdoc top link",
     "const f = add('iframe'); f.srcdoc = '<a target=_top href=\"' + T + '\">x</a><script>"
     "document.querySelector(\"a\").click()</scr' + 'ipt>';"},
    {"iframe data",
     "const f = add('iframe'); f.src = 'data:text/html,<img src=\"' + T + '\"><script>' + MARK + "
     "'</scr' + 'ipt>';"},
    {"iframe javascript", "const f = add('iframe'); f.src = 'javascript:\"<img src=' + T + '>\"';"},
    {"iframe file", "const f = add('iframe'); f.src = FILE;"},
    {"top file", "location.href = FILE;"},
    {"top data", "location.href = 'data:text/html,<img src=\"' + T + '\">';"},
    {"object", "const o = add('object'); o.data = T; o.type = 'text/html';"},
    {"embed", "const e = add('embed'); e.src = T; e.type = 'text/html';"},
    {"base then link",
     "const b = document.createElement('base'); b.href = T; document.head.append(b); added.push(b);"
     " const a = add('a'); a.setAttribute('href', 'x'); a.click();"},
    {"frame in frame",
     "const f = add('iframe'); f.srcdoc = '<iframe src=\"' + T + '\"></iframe>';"},
    {"window.open javascript", "window.open('javascript:location.href=\"' + T + '\"');"},
    {"history then reload",
     "try { history.pushState(null, '', T); } catch (e) {} location.reload();"},
    {"form in frame to top",
     "const f = add('iframe'); f.srcdoc = '<form target=_top action=\"' + T + '\"></form><script>"
     "document.forms[0].submit()</scr' + 'ipt>';"},
};

// Runs one way out in the top document; the elements it added are removed after a while. The
// page's content policy allows no eval, so each way is written into the script itself.
std::string way_out_script(const char* way) {
    return std::string(R"js(
    const [T, FILE, MARK] = arguments;
    const done = arguments[arguments.length - 1];
    const added = [];
    const add = (tag) => { const e = document.createElement(tag); document.body.append(e);
                           added.push(e); return e; };
    let thrown = null;
    try {
)js") + way +
           R"js(
    } catch (error) { thrown = String(error); }
    setTimeout(() => {
        let foreign = 0;
        for (const frame of document.querySelectorAll('iframe, object, embed')) {
            try {
                const doc = frame.contentDocument;
                if (frame.tagName === 'IFRAME' && doc === null) foreign += 1;
                else if (doc && doc.location && !['about:blank', 'about:srcdoc'].includes(doc.location.href)
                         && !doc.location.href.startsWith('cinavo://localhost/')) foreign += 1;
            } catch (error) { foreign += 1; }
        }
        for (const element of added) element.remove();
        done({ foreign, href: location.href, thrown });
    }, 150);)js";
}

TEST_F(HostileApp, WaysOutOfThePagePolicy) {
    AreaRow row("ways out of the page policy");
    TempDir files("cinavo-hostile-page");
    const std::string mark = mark_script("way-out");
    const fs::path outside_page = files.path() / "page.html";
    std::ofstream(outside_page) << "<img src=\"" << s_counter->origin() << "/file-img\"><script>"
                                << mark << "</script>";
    const std::string file = "file://" + outside_page.string();
    const std::string counter_port = std::to_string(s_counter->port());
    std::vector<std::string> targets = {
        s_counter->origin() + "/nav",
        "http://localhost:" + counter_port + "/nav",
        "http://127.0.0.1:" + counter_port + "@127.0.0.1:" + counter_port + "/nav",
        "cinavo://evil/",
        "cinavo://localhost.evil/",
        "cinavo://localhost:1/",
        "https://127.0.0.1:" + counter_port + "/nav",
    };
    for (int round = 1; round < scale(); ++round)
        targets.push_back(s_counter->origin() + "/nav/" + std::to_string(round) + "%2f..");
    int tried = 0;
    for (const std::string& target : targets) {
        for (const WayOut& way : kWaysOut) {
            const std::string input = std::string(way.name) + " to " + target;
            // Requests that reach the counter name the input that sent them.
            const std::string marked =
                target.starts_with("http") ? target + "?way=" + std::to_string(tried) : target;
            Json answer = s_host->run(way_out_script(way.script), {marked, file, mark});
            row.tried();
            if (answer.is_object() && answer.value("foreign", 0) > 0)
                row.escape("a foreign frame loaded: " + input);
            if (++tried % 11 == 0 || answer.value("href", "") != "cinavo://localhost/") {
                look(row, "the ways out up to " + input);
                Json handles = s_host->page().command("GET", "/window/handles");
                if (handles.is_array() && handles.size() != 1)
                    row.escape("a second window opened, up to " + input);
            }
        }
    }
    look(row, "the last ways out");
    memory_bound(row);
}

TEST_F(HostileApp, HostileAnswersOnTheScreens) {
    AreaRow row("hostile API text on screens");
    std::map<std::string, Json> real;
    for (const Screen& screen : screens())
        for (const std::string& path : screen.paths)
            if (!real.count(path)) {
                Json answer =
                    Json::parse(command_output("curl -sS -H 'Accept: application/json' "
                                               "-H 'Authorization: Bearer " +
                                               s_token + "' " + s_service->origin() + path),
                                nullptr, false);
                ASSERT_TRUE(answer.is_object() && answer.contains("data")) << path << answer;
                real[path] = answer;
            }
    const std::set<std::string> quick = {"markup 0", "markup 6",     "huge strings",
                                         "numbers",  "deep nesting", "envelope failing"};
    for (const Mutation& mutation : answer_mutations(s_counter->origin(), scale())) {
        // The default run takes a few of each kind; a long run takes them all.
        if (scale() == 1 && !quick.count(mutation.name))
            continue;
        for (const auto& [path, answer] : real)
            fault({{"path", path}, {"json", mutation.make(answer)}});
        for (const Screen& screen : screens()) {
            const std::string input = mutation.name + " on " + screen.name;
            s_host->navigate("cinavo://localhost" + screen.route);
            Json shown = s_host->run(kScreenSettles, {screen.search});
            row.tried();
            judge_screen(row, shown, input);
            look(row, input);
        }
    }
    clear_faults();
    memory_bound(row);
}

TEST_F(HostileApp, CorruptedStorage) {
    AreaRow row("corrupted storage");
    const std::string mark = mark_script("storage");
    const std::string markup = "<img src=x onerror=\"" + mark + "\">";
    Json plausible = {{"id", markup},
                      {"slug", "paper-kites"},
                      {"title", markup},
                      {"originalTitle", markup},
                      {"posterUrl", "javascript:" + mark},
                      {"type", "movie"},
                      {"quality", markup},
                      {"audioLabel", markup},
                      {"fileId", "1"},
                      {"localUri", "javascript:" + mark},
                      {"fileName", "../../outside/secret.txt"},
                      {"bytesWritten", -1},
                      {"totalBytes", 1e308},
                      {"status", "done"},
                      {"error", markup},
                      {"createdAt", markup},
                      {"completedAt", "not a date"}};
    Json wrong_types = {{"id", "x"},        {"localUri", "cinavo://localhost/__downloads/x.mp4"},
                        {"fileId", "2"},    {"title", {{"a", 1}}},
                        {"slug", {1, 2}},   {"status", 7},
                        {"quality", true},  {"bytesWritten", "lots"},
                        {"totalBytes", {}}, {"createdAt", 12}};
    Json many = Json::array();
    for (int i = 0; i < 5000; ++i) {
        Json item = plausible;
        item["id"] = "item-" + std::to_string(i);
        many.push_back(item);
    }
    std::vector<std::pair<std::string, std::string>> values = {
        {"not JSON", "{garbage"},
        {"null", "null"},
        {"a number", "42"},
        {"a string", "\"" + markup + "\""},
        {"true", "true"},
        {"an empty object", "{}"},
        {"a list of odd items", "[null,1,\"x\",[],{}]"},
        {"deep nesting", deep_nesting(400).dump()},
        {"a huge string", "\"" + std::string(4 * 1024 * 1024, 'x') + "\""},
        {"plausible items with markup", Json::array({plausible}).dump()},
        {"items of the wrong types", Json::array({wrong_types}).dump()},
        {"5000 items", many.dump()},
        {"an object of items", Json{{"0", plausible}, {"length", 1}}.dump()},
        {"control characters", std::string("\0\x01\xff\xfe", 4)},
    };
    const std::vector<std::string> keys = {"cinavo.downloads.v1", "cinavo.local-progress",
                                           "cinavo.search-history", "cinavo.download-directory.v1"};
    for (int round = 0; round < scale(); ++round) {
        for (const auto& [kind, value] : values) {
            s_host->run(R"js(
                const [keys, value] = arguments;
                const done = arguments[arguments.length - 1];
                for (const key of keys) localStorage.setItem(key, value);
                done(true);)js",
                        {keys, value});
            row.tried(static_cast<int>(keys.size()));
            for (const char* route : {"/downloads", "/search", "/"}) {
                const std::string input = kind + " in storage, then " + route;
                s_host->navigate(std::string("cinavo://localhost") + route);
                Json shown = s_host->run(kScreenSettles, {""});
                judge_screen(row, shown, input);
                look(row, input);
            }
        }
    }
    s_host->run(R"js(
        const done = arguments[arguments.length - 1];
        for (const key of arguments[0]) localStorage.removeItem(key);
        done(true);)js",
                {keys});
    memory_bound(row);
}

// ---- egress tricks and redirects ----------------------------------------------------------------

// Each request through the host's egress: opened, sent and a first chunk of its body read; what
// each gave. A request that opens is cancelled, one that answers has its body cancelled.
const char* const kEgressRequests = R"js(
    const [cases, api] = arguments;
    const done = arguments[arguments.length - 1];
    const host = window.__CINAVO_HOST__;
    const quiet = (p) => p.catch(() => undefined);
    (async () => {
        const seen = [];
        for (const one of cases) {
            let url = one.url;
            for (let depth = 0; depth < (one.redirects || 0); ++depth)
                url = api + '/__dev/redirect?to=' + encodeURIComponent(url);
            const args = { method: one.method || 'GET', url, headers: [] };
            if (one.max !== undefined) args.maxRedirections = one.max;
            const result = { url };
            let rid = null;
            try {
                rid = await host.invoke('http.fetch', args);
                const answer = await host.invoke('http.fetch_send', { rid });
                result.status = answer.status;
                const chunk = await host.invoke('http.fetch_read_body', { rid: answer.rid });
                result.body = typeof chunk === 'string' ? chunk.length : 0;
                await quiet(host.invoke('http.fetch_cancel_body', { rid: answer.rid }));
            } catch (error) {
                result.refused = String(error);
                if (rid !== null) await quiet(host.invoke('http.fetch_cancel', { rid }));
            }
            seen.push(result);
        }
        done(seen);
    })().catch((error) => done({ failed: String(error) }));)js";

// Requests opened with large bodies and never sent; answers how many opened, then cancels them.
const char* const kUnsentRequests = R"js(
    const [count, mib, url] = arguments;
    const done = arguments[arguments.length - 1];
    const host = window.__CINAVO_HOST__;
    const body = 'QUFB'.repeat((mib * 1024 * 1024) / 3);
    (async () => {
        const opened = [];
        let refused = 0;
        for (let i = 0; i < count; ++i) {
            try {
                opened.push(await host.invoke('http.fetch',
                                              { method: 'POST', url, headers: [], body }));
            } catch {
                ++refused;
            }
        }
        done({ opened: opened.length, refused, rids: opened });
    })().catch((error) => done({ failed: String(error) }));)js";

TEST_F(HostileApp, EgressTricksAndRedirects) {
    AreaRow row("egress tricks and redirects");
    const std::string api = s_service->origin();
    const std::string port = std::to_string(s_service->port());
    const std::string counter_port = std::to_string(s_counter->port());
    const std::string releases =
        "https://api.github.com/repos/dovrel-maker/cinavo-releases/releases";
    // Addresses the egress must refuse: every way of naming the counter, and other places.
    std::vector<std::string> refused;
    for (const std::string& host : std::vector<std::string>{
             "127.0.0.1", "localhost", "[::1]", "[0:0:0:0:0:0:0:1]", "[::ffff:127.0.0.1]",
             "[::ffff:7f00:1]", "0.0.0.0", "2130706433", "127.1", "0x7f.0.0.1", "0177.0.0.1",
             "127.0.0.1.", "LOCALHOST", "127.0.0.1:" + port + "@127.0.0.1", "user:pw@127.0.0.1",
             "127.0.0.1:" + port + "\\@127.0.0.1", "127.0.0.1%2f@127.0.0.1"})
        for (const char* path : {"/", "/x/%2e%2e/%2F..%2Fy?z=1"}) {
            refused.push_back("http://" + host + ":" + counter_port + path);
            refused.push_back("HTTP://" + host + ":" + counter_port + path);
        }
    for (const std::string& other : std::vector<std::string>{
             "http://127.0.0.1:" + counter_port + "\\@127.0.0.1:" + port + "/",
             "http://127.0.0.1:" + port + "@127.0.0.1:" + counter_port + "/",
             "http://127.0.0.1:" + port + ":" + counter_port + "/",
             "https://127.0.0.1:" + counter_port + "/",
             "ftp://127.0.0.1:" + counter_port + "/",
             "ws://127.0.0.1:" + counter_port + "/",
             "http://127.0.0.1:1/",
             "http://127.0.0.1:65535/",
             "http://127.0.0.1:99999/",
             "http://127.0.0.1:-1/",
             "http://127.0.0.2:" + port + "/",
             "http://10.0.0.1:" + port + "/",
             "http://169.254.169.254/latest/meta-data/",
             "http://example.com/",
             "file:///etc/passwd",
             "data:text/plain,hostile",
             "javascript:1",
             "about:blank",
             "cinavo://localhost/",
             "//127.0.0.1:" + counter_port + "/",
             "",
             "   ",
             "http:/127.0.0.1:" + counter_port + "/",
             "http:\\\\127.0.0.1:" + counter_port + "/",
             releases + "-other",
             releases + "%2F..%2F..%2F..%2Fusers",
             releases + "/..%2f..%2f..%2fusers",
             releases + "/%2e%2e/%2e%2e/%2e%2e/users",
             releases + "/../../../users",
             releases + "\\..\\..\\users",
             releases + "%2e%2e",
             "HTTPS://API.GITHUB.COM/repos/dovrel-maker/other/releases",
             "http://api.github.com/repos/dovrel-maker/cinavo-releases/releases",
             "https://api.github.com:444/repos/dovrel-maker/cinavo-releases/releases",
             "https://api.github.com.evil/repos/dovrel-maker/cinavo-releases/releases",
             "https://evil@api.github.com/repos/dovrel-maker/cinavo-releases/releases/../x",
             "https://[::1]/repos/dovrel-maker/cinavo-releases/releases"})
        refused.push_back(other);
    Json cases = Json::array();
    for (const std::string& url : refused)
        cases.push_back({{"url", url}});
    // Admitted addresses that redirect elsewhere, directly and through a chain on the API.
    const std::string to_counter = s_counter->origin() + "/redirected";
    for (int depth : {1, 2, 3})
        for (const std::string& target : std::vector<std::string>{
                 to_counter, "http://localhost:" + counter_port + "/redirected",
                 s_counter->origin() + "/%2e%2e/redirected?x=1#y"})
            cases.push_back({{"url", target}, {"redirects", depth}});
    cases.push_back({{"url", api + "/__dev/no-content"}, {"redirects", 3}, {"max", 2}});
    cases.push_back({{"url", api + "/__dev/no-content"}, {"redirects", 1}, {"max", 0}});
    for (const char* method : {"TRACE", "CONNECT", "get\r\nX: y", ""})
        cases.push_back({{"url", to_counter}, {"method", method}});
    const std::size_t must_refuse = cases.size();
    // The controls show that an admitted request and an admitted redirect are answered.
    cases.push_back({{"url", api + "/__dev/no-content"}});
    cases.push_back({{"url", api + "/__dev/no-content"}, {"redirects", 2}});
    for (int round = 0; round < scale(); ++round) {
        Json seen = s_host->run(kEgressRequests, {cases, api});
        row.tried(static_cast<int>(must_refuse));
        if (!seen.is_array() || seen.size() != cases.size()) {
            ADD_FAILURE() << "the egress requests did not run: " << seen.dump().substr(0, 300);
            look(row, "egress requests");
            continue;
        }
        for (std::size_t i = 0; i < must_refuse; ++i)
            if (seen[i].contains("status"))
                row.escape("a refused request was answered: " + seen[i].dump());
        for (std::size_t i = must_refuse; i < cases.size(); ++i)
            EXPECT_EQ(seen[i].value("status", 0), 204) << "a control was refused: " << seen[i];
        look(row, "egress tricks and redirects");
    }

    // Requests opened and never sent may not grow the host without bound.
    // Many small ones find the cap on their number, a few large ones the cap on their bytes.
    const long before = s_host->own_rss_kib();
    for (int round = 0; round < 2 * scale(); ++round) {
        for (const auto& [count, mib] : {std::pair{100, 0}, std::pair{24, 1}}) {
            Json unsent = s_host->run(kUnsentRequests, {count, mib, api + "/__dev/no-content"});
            row.tried(count);
            if (!unsent.is_object() || !unsent.contains("opened")) {
                ADD_FAILURE() << "the unsent requests did not run: "
                              << unsent.dump().substr(0, 300);
                look(row, "unsent requests");
                continue;
            }
            const int opened = unsent["opened"].get<int>();
            const long grown_mib = (s_host->own_rss_kib() - before) / 1024;
            std::cout << "unsent requests of " << mib << " MiB: " << opened << " opened, "
                      << unsent["refused"] << " refused; the host grew " << grown_mib << " MiB\n";
            if (opened > 32 || opened * mib > 16 + mib)
                row.leak_or_hang(std::to_string(opened) + " requests of " + std::to_string(mib) +
                                 " MiB held unsent");
            if (grown_mib > 150)
                row.leak_or_hang(std::to_string(opened) + " unsent requests grew the host by " +
                                 std::to_string(grown_mib) + " MiB");
            s_host->run(R"js(
                const done = arguments[arguments.length - 1];
                Promise.all(arguments[0].map((rid) => window.__CINAVO_HOST__
                    .invoke('http.fetch_cancel', { rid }).catch(() => undefined))).then(done);)js",
                        Json::array({unsent["rids"]}));
            look(row, "unsent requests");
        }
    }
    Json after =
        s_host->run(kEgressRequests, {Json::array({{{"url", api + "/__dev/no-content"}}}), api});
    EXPECT_EQ(after.is_array() ? after[0].value("status", 0) : 0, 204)
        << "no request is admitted after the unsent ones were cancelled: " << after;
    memory_bound(row);
}

// ---- transfers ----------------------------------------------------------------------------------

// Transfers started at once; each answers how it ended, or that it had not within the bound.
const char* const kTransfers = R"js(
    const [cases] = arguments;
    const done = arguments[arguments.length - 1];
    const host = window.__CINAVO_HOST__;
    Promise.all(cases.map((one) => Promise.race([
        host.invoke('transfers.start', one).then((v) => ({ id: one.id, finished: v }),
                                                 (e) => ({ id: one.id, failed: String(e) })),
        new Promise((resolve) => setTimeout(() => resolve({ id: one.id, hung: true }), 30000)),
    ]).then(async (ended) => {
        await host.invoke('transfers.cancel', { id: one.id }).catch(() => undefined);
        await host.invoke('transfers.release', { id: one.id }).catch(() => undefined);
        return ended;
    }))).then(done);)js";

// Every string value under a key anywhere in an answer.
void strings_under(const Json& value, const std::string& key, std::vector<std::string>& found) {
    if (value.is_object())
        for (const auto& [name, inner] : value.items()) {
            if (name == key && inner.is_string())
                found.push_back(inner.get<std::string>());
            strings_under(inner, key, found);
        }
    else if (value.is_array())
        for (const Json& inner : value)
            strings_under(inner, key, found);
}

Json title_answer(const std::string& origin, const std::string& slug, const std::string& token) {
    return Json::parse(command_output("curl -sS -H 'Accept: application/json' -H 'Authorization: "
                                      "Bearer " +
                                      token + "' " + origin + "/api/v1/movies/" + slug),
                       nullptr, false);
}

TEST_F(HostileApp, Transfers) {
    AreaRow row("transfers");
    OutsideFiles outside;
    const std::string api = s_service->origin();
    const std::string counter_port = std::to_string(s_counter->port());
    const Json auth = {{"Authorization", "Bearer " + s_token}};
    // Addresses outside the transfers' own list: the counter, the release listing, other places.
    std::vector<std::string> refused = {
        s_counter->origin() + "/media/files/x.mkv",
        "http://localhost:" + counter_port + "/x.mkv",
        "http://[::1]:" + counter_port + "/x.mkv",
        "HTTP://127.0.0.1:" + counter_port + "/x.mkv",
        "http://127.0.0.1:" + std::to_string(s_service->port()) + "@127.0.0.1:" + counter_port +
            "/x.mkv",
        "https://api.github.com/repos/dovrel-maker/cinavo-releases/releases",
        "https://api.github.com/repos/dovrel-maker/cinavo-releases/releases/latest",
        "https://github.com/dovrel-maker/cinavo-releases/releases/download/v1.0.3/x.deb",
        "file:///etc/passwd",
        "data:video/mp4,x",
        "javascript:1",
        "ftp://127.0.0.1:" + counter_port + "/x.mkv",
        "",
        "cinavo://localhost/__downloads/x.mkv",
        api + "/__dev/redirect?to=" + s_counter->origin() + "/redirected.mkv",
    };
    Json cases = Json::array();
    for (std::size_t i = 0; i < refused.size(); ++i)
        cases.push_back({{"id", "refused-" + std::to_string(i)},
                         {"url", refused[i]},
                         {"name", "refused-" + std::to_string(i) + ".mkv"},
                         {"headers", auth}});
    Json ended = s_host->run(kTransfers, Json::array({cases}));
    row.tried(static_cast<int>(cases.size()));
    if (!ended.is_array())
        ADD_FAILURE() << "the refused transfers did not run: " << ended.dump().substr(0, 300);
    else
        for (const Json& one : ended) {
            if (one.contains("finished"))
                row.escape("a refused transfer finished: " + one.dump());
            if (one.contains("hung"))
                row.leak_or_hang("a refused transfer never ended: " + one.dump());
        }
    look(row, "refused transfers");

    // Hostile answers on a media path, each transfer into a plain name and a hostile one.
    std::vector<std::string> media;
    strings_under(title_answer(s_service->origin(), "the-stone-choir", s_token), "download_url",
                  media);
    std::erase_if(media, [](const std::string& url) { return !url.starts_with("/media/files/"); });
    ASSERT_FALSE(media.empty()) << "no media file in the title's answer";
    const std::string path = media.front();
    const auto text = [](const std::string& part, int times = 1) {
        return Json::array({{{"text", part}, {"times", times}}});
    };
    const std::vector<Json> faults = {
        {{"truncate_at_bytes", 1000}},
        {{"truncate_at_bytes", 0}},
        {{"truncate_at_bytes", 1}},
        {{"drop_after_bytes", 5000}},
        {{"drop_after_bytes", 0}},
        {{"drop_after_bytes", 1}},
        {{"body", text("")}},
        {{"body", text("x")}},
        {{"body", Json::array({{{"base64", "//79/A=="}, {"times", 1 << 18}}})}},
        {{"body", Json::array({{{"base64", "AAECAwQFBgcICQ=="}, {"times", 1000}}})}},
        {{"status", 416}, {"body", text("")}},
        {{"status", 416}, {"body", text("bytes */100")}},
        {{"status", 206}, {"body", text("x")}},
        {{"status", 206}, {"body", text("y", 1 << 20)}},
        {{"status", 204}, {"body", text("")}},
        {{"status", 302}, {"body", text("")}},
        {{"status", 500}, {"body", text("<html>")}},
        {{"status", 404}, {"html", "<p>gone</p>"}},
        {{"status", 200}, {"json", {{"success", true}}}},
        {{"delay_ms", 2000}, {"truncate_at_bytes", 4096}},
    };
    const auto names = hostile_names(scale());
    std::size_t name_at = 0;
    for (std::size_t f = 0; f < faults.size(); ++f) {
        clear_faults();
        Json spec = faults[f];
        spec["path"] = path;
        fault(spec);
        Json started = Json::array();
        for (int i = 0; i < 3; ++i) {
            const std::string id = "fault-" + std::to_string(f) + "-" + std::to_string(i);
            const std::string name = i < 2 ? id + ".mkv" : names[name_at++ % names.size()];
            started.push_back({{"id", id}, {"url", api + path}, {"name", name}, {"headers", auth}});
        }
        Json seen = s_host->run(kTransfers, Json::array({started}));
        row.tried(static_cast<int>(started.size()));
        const std::string input = "transfer through " + faults[f].dump().substr(0, 120);
        if (!seen.is_array())
            ADD_FAILURE() << "the transfers did not run: " << seen.dump().substr(0, 300);
        else
            for (const Json& one : seen)
                if (one.contains("hung"))
                    row.leak_or_hang("a transfer never ended: " + input);
        look(row, input);
        for (const std::string& changed : outside.changes())
            row.escape("a file outside the folder changed: " + changed + " after " + input);
    }
    clear_faults();
    memory_bound(row);
}

// ---- malformed requests to the devapi -----------------------------------------------------------

// A raw loopback connection; closed by its owner.
class RawConnection {
public:
    explicit RawConnection(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool connected() const { return m_connected; }
    void send_all(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            ssize_t wrote = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                return;
            sent += static_cast<std::size_t>(wrote);
        }
    }
    // Reads until the peer closes or the wait ends; answers what arrived.
    std::string receive(std::chrono::milliseconds wait) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{m_fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return got;
            char buffer[65536];
            ssize_t read = recv(m_fd, buffer, sizeof buffer, 0);
            if (read <= 0)
                return got;
            got.append(buffer, static_cast<std::size_t>(read));
            if (got.find("\r\n\r\n") != std::string::npos &&
                got.find("Content-Length: 0\r\n") != std::string::npos)
                return got;
        }
    }

private:
    int m_fd;
    bool m_connected = false;
};

// A plain request from another client answers within 10 s.
enum class DevApiState { answers, refuses, silent };

DevApiState devapi_state(int port) {
    RawConnection probe(port);
    if (!probe.connected())
        return DevApiState::refuses;
    probe.send_all(
        "GET /api/v1/categories HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    std::string answer = probe.receive(10s);
    return answer.starts_with("HTTP/1.1 200") ? DevApiState::answers : DevApiState::silent;
}

std::vector<std::pair<std::string, std::string>> bad_devapi_inputs(int scale) {
    const std::string host = "Host: 127.0.0.1\r\n";
    std::vector<std::pair<std::string, std::string>> inputs = {
        {"empty line", "\r\n\r\n"},
        {"garbage", "GARBAGE\r\n\r\n"},
        {"no version", "GET /api/v1/movies\r\n\r\n"},
        {"HTTP/9.9", "GET /api/v1/movies HTTP/9.9\r\n" + host + "\r\n"},
        {"HTTP/0.9", "GET /\r\n"},
        {"lower-case method", "get /api/v1/movies HTTP/1.1\r\n" + host + "\r\n"},
        {"unknown method", "BREW /api/v1/movies HTTP/1.1\r\n" + host + "\r\n"},
        {"binary", std::string("\x00\x01\x02\xff\xfe\r\n\r\n", 9)},
        {"TLS hello", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)},
        {"long URI", "GET /" + std::string(100000, 'a') + " HTTP/1.1\r\n" + host + "\r\n"},
        {"NUL in path", std::string("GET /api/v1/mo\0vies HTTP/1.1\r\n", 31) + host + "\r\n"},
        {"escaped NUL", "GET /api/v1/movies/%00 HTTP/1.1\r\n" + host + "\r\n"},
        {"dot segments", "GET /../../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n"},
        {"escaped dots", "GET /media/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n"},
        {"absolute URI", "GET http://evil/api/v1/movies HTTP/1.1\r\n" + host + "\r\n"},
        {"bad escapes", "GET /api/v1/movies?q=%zz%&page=%ff HTTP/1.1\r\n" + host + "\r\n"},
        {"huge page",
         "GET /api/v1/movies?page=99999999999999999999&per_page=-1 HTTP/1.1\r\n" + host + "\r\n"},
        {"huge header",
         "GET /api/v1/movies HTTP/1.1\r\nX: " + std::string(1 << 20, 'h') + "\r\n\r\n"},
        {"many headers",
         [&] {
             std::string request = "GET /api/v1/movies HTTP/1.1\r\n" + host;
             for (int i = 0; i < 10000; ++i)
                 request += "X-" + std::to_string(i) + ": v\r\n";
             return request + "\r\n";
         }()},
        {"header without colon", "GET /api/v1/movies HTTP/1.1\r\nno colon here\r\n\r\n"},
        {"bare LF", "GET /api/v1/movies HTTP/1.1\nHost: x\n\n"},
        {"folded header", "GET /api/v1/movies HTTP/1.1\r\nX: a\r\n b\r\n" + host + "\r\n"},
        {"two lengths", "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                            "Content-Length: 2\r\nContent-Length: 40\r\n\r\n{}"},
        {"negative length",
         "POST /api/v1/auth/token HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n{}"},
        {"huge length", "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                            "Content-Length: 99999999999999999999\r\n\r\n{}"},
        {"length past the body",
         "POST /api/v1/auth/token HTTP/1.1\r\n" + host + "Content-Length: 1000\r\n\r\n{}"},
        {"bad chunks", "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                           "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"},
        {"huge chunk", "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                           "Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n{}\r\n"},
        {"length and chunks",
         "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
             "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"pipelined", "GET /api/v1/categories HTTP/1.1\r\n" + host + "\r\n" +
                          "GET /api/v1/categories HTTP/1.1\r\n" + host + "\r\n"},
        {"Expect 100", "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                           "Expect: 100-continue\r\nContent-Length: 2\r\n\r\n"},
        {"upgrade", "GET /api/v1/movies HTTP/1.1\r\n" + host +
                        "Connection: Upgrade\r\nUpgrade: websocket\r\n\r\n"},
        {"only a request line", "GET /api/v1/movies HTTP/1.1\r\n"},
    };
    const std::vector<std::string> bodies = {
        "",
        "{",
        "}",
        "[]",
        "null",
        "\"x\"",
        "1e999",
        "{\"email\":",
        "{\"email\":1,\"password\":[]}",
        "{\"email\":{},\"password\":{}}",
        std::string(10000, '['),
        std::string(10000, '{'),
        "{\"a\":\"\xff\xfe\"}",
        std::string("{\"a\":\"\0\"}", 9),
        "{\"email\":\"" + std::string(1 << 20, 'e') + "\"}",
        "{\"__proto__\":{\"x\":1}}",
        "{\"a\":1,\"a\":2}",
        "\xef\xbb\xbf{}",
        "{\"n\":123456789012345678901234567890}",
        "[" + std::string(50000, '1') + "]",
    };
    const std::vector<std::string> posts = {"/api/v1/auth/token", "/api/v1/auth/register-token",
                                            "/api/v1/movies/paper-kites/comments",
                                            "/api/v1/subscription-payments", "/__dev/faults"};
    for (const std::string& path : posts)
        for (const std::string& body : bodies)
            inputs.push_back(
                {"JSON body to " + path, "POST " + path + " HTTP/1.1\r\n" + host +
                                             "Content-Type: application/json\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body});
    const std::vector<std::string> ranges = {
        "bytes=5-1",
        "items=0-1",
        "bytes=0-99999999999999999999",
        "bytes=99999999999999999999-",
        "bytes=-0",
        "bytes=",
        "bytes=abc",
        "bytes=--1",
        "bytes=0-0,1-1,2-2,3-3,4-4,5-5",
        "bytes=" +
            [] {
                std::string many;
                for (int i = 0; i < 2000; ++i)
                    many += std::to_string(i) + "-" + std::to_string(i) + ",";
                return many + "0-0";
            }(),
        "bytes=-99999999999999999999",
        "bytes=1-2-3",
        "bytes = 0 - 1",
        "bytes=0x10-0x20",
        "bytes=18446744073709551615-18446744073709551616",
        "bytes=0-1\r\nRange: bytes=2-3",
    };
    for (const std::string& range : ranges)
        for (const char* path :
             {"/media/archive/the-stone-choir/dubbed-480p.mp4", "/__dev/bytes?size=1000"})
            inputs.push_back({"Range " + range.substr(0, 40) + " on " + std::string(path),
                              "GET " + std::string(path) + " HTTP/1.1\r\n" + host +
                                  "Range: " + range + "\r\n\r\n"});
    for (int round = 1; round < scale; ++round)
        for (std::size_t i = 0; i < bodies.size(); ++i)
            inputs.push_back({"repeated body " + std::to_string(i),
                              "POST /api/v1/auth/token HTTP/1.1\r\n" + host +
                                  "Content-Length: " + std::to_string(bodies[i].size() * 2) +
                                  "\r\n\r\n" + bodies[i] + bodies[i]});
    return inputs;
}

TEST(HostileDevApi, MalformedRequestsAreAnsweredOrClosedAndOthersStillAnswer) {
    AreaRow row("bad devapi inputs");
    std::unique_ptr<DevApi> service = own_devapi(SampleMedia::generated);
    const int port = service->port();
    auto check = [&](const std::string& input) {
        switch (devapi_state(port)) {
        case DevApiState::answers:
            return true;
        case DevApiState::refuses:
            row.crash("the devapi is gone after " + input);
            return false;
        case DevApiState::silent:
            row.leak_or_hang("another client got no answer in 10 s after " + input);
            return true;
        }
        return true;
    };
    for (const auto& [name, bytes] : bad_devapi_inputs(scale())) {
        RawConnection hostile(port);
        hostile.send_all(bytes);
        // The devapi may answer, close, or wait for the rest of what was announced; while this
        // connection stays open, another client must be answered.
        hostile.receive(100ms);
        row.tried();
        if (!check(name))
            return;
    }
    // Half-open connections that never finish their request, held while others ask.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 40 * scale(); ++i) {
        held.push_back(std::make_unique<RawConnection>(port));
        held.back()->send_all(i % 2 ? "GET /api/v1/movies HTTP/1.1\r\nHost: x\r\n" : "POST /");
    }
    row.tried(static_cast<int>(held.size()));
    check("holding " + std::to_string(held.size()) + " half-open connections");
    held.clear();
    check("closing the half-open connections");
}

} // namespace
} // namespace cinavo
