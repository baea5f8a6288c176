#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace cinavo::testing_support {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A child process whose output goes to a file; stopped (TERM, then KILL) when the owner goes.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> argv, const Environment& extra_env,
                 std::filesystem::path output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const;
    pid_t pid() const { return m_pid; }
    const std::filesystem::path& output() const { return m_output; }
    // Waits until the output holds a line starting with the prefix; answers the rest of it.
    std::string wait_for_line(const std::string& prefix, std::chrono::seconds limit) const;

private:
    pid_t m_pid = -1;
    std::filesystem::path m_output;
};

int free_loopback_port();

// True when a loopback connection to the port is accepted.
bool something_listens_on(int port);

// The live (not yet ended) children of a process whose command name starts with the prefix.
std::vector<pid_t> children_named(pid_t parent, const std::string& prefix);

// Runs a shell command and answers what it printed on its standard output.
std::string command_output(const std::string& command);

// A fresh folder under the temporary directory, removed with its contents by the owner.
class TempDir {
public:
    explicit TempDir(const std::string& name);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A loopback socket that accepts connections and never answers; it tells whether anything
// reached it and whether the peer has since closed its connection.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return m_port; }
    // Accepts whatever arrives for the whole wait; answers the number of connections so far.
    int connections(std::chrono::milliseconds wait);
    // Waits until at least one connection has arrived.
    bool wait_for_connection(std::chrono::milliseconds limit);
    // True once every accepted connection has been closed by its peer.
    bool peers_closed(std::chrono::milliseconds wait);

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// A loopback HTTP/1.1 server on a thread of its own: every complete request it receives is kept
// and answered with the bytes the script returns for it (nothing, when the script returns
// nothing); connections stay open until the peer closes them.
class ScriptedServer {
public:
    using Script = std::function<std::string(const std::string& request)>;
    // Port 0 picks a free port; a port in use throws.
    explicit ScriptedServer(Script script, int port = 0);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return m_port; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Each request's head and body, in the order they arrived.
    std::vector<std::string> requests() const;
    int connections() const { return m_connections; }
    // Connections accepted and not yet closed by the peer.
    int open_connections() const { return m_open; }

private:
    void serve();

    Script m_script;
    int m_socket = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
    std::thread m_thread;
};

// The devapi started for one test on a free port with its own data folder.
class DevApi {
public:
    // Port 0 picks a free port. With a media folder it serves those files as its sample media.
    explicit DevApi(int port = 0, const std::filesystem::path& media = {});
    const std::string& origin() const { return m_origin; }
    int port() const { return m_port; }
    // The https origin of its payment gateway page.
    const std::string& gateway_origin() const { return m_gateway_origin; }
    const std::filesystem::path& data() const { return m_data.path(); }

private:
    TempDir m_data;
    ChildProcess m_process;
    std::string m_origin;
    std::string m_gateway_origin;
    int m_port = 0;
};

// The devapi binary of this build, or empty when the build has none.
std::string devapi_binary();

// The generated sample media: CINAVO_MEDIA_DIR, else the folder the media script makes once.
std::filesystem::path media_folder();

} // namespace cinavo::testing_support
