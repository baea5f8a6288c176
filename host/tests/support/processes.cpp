/*
 * Supplies the child processes, loopback sockets and temporary folders that host tests run
 * against. A child is forked with its output sent to a file, and that file is polled for the lines
 * that announce readiness; DevApi learns its origins this way. SilentListener does its work inside
 * the calls a test makes, while ScriptedServer runs a poll loop on its own thread, sharing its
 * request list under a mutex and its counters as atomics. Owners clean up in their destructors, so
 * the order in which members are declared matters.
 */
#include "support/processes.hpp"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace cinavo::testing_support {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

ChildProcess::ChildProcess(std::vector<std::string> argv, const Environment& extra_env,
                           fs::path output)
    : m_output(std::move(output)) {
    // Strings and pointer arrays are built before the fork, because in a program with threads the
    // child may inherit a locked allocator and must not allocate memory.
    std::vector<std::string> env_strings;
    for (char** entry = environ; *entry; ++entry) {
        std::string item(*entry);
        bool replaced = false;
        // The name is compared together with its '=', so an override of FOO replaces FOO=1 and
        // leaves FOOBAR=1 alone.
        for (const auto& [name, value] : extra_env)
            replaced = replaced || item.starts_with(name + "=");
        if (!replaced)
            env_strings.push_back(item);
    }
    for (const auto& [name, value] : extra_env)
        env_strings.push_back(name + "=" + value);

    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    // exec finds the end of each array by its null pointer. The pointers refer into argv and
    // env_strings, which must not change from here on.
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& item : env_strings)
        env.push_back(item.data());
    env.push_back(nullptr);

    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + argv[0]);
    if (m_pid == 0) {
        // The child ends with the test even when the test is killed before its destructors run.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the file cannot be opened the child still runs, writing to the streams it inherited
        // from the test.
        int out = open(m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // A bare name such as WebKitWebDriver is looked up along PATH. The call returns only when
        // it fails.
        execvpe(args[0], args.data(), env.data());
        // _exit skips the exit handlers and the buffered output copied from the test process,
        // which would otherwise run or be written a second time. The test notices the failed start
        // as a child that is no longer running.
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // 100 polls of 50 ms give the child about five seconds to end after TERM before it is killed.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(50ms);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

// waitpid answers 0 while the child lives. The first call after its end also reaps it, and later
// calls get -1, so the result stays false.
bool ChildProcess::running() const {
    return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

std::string ChildProcess::wait_for_line(const std::string& prefix,
                                        std::chrono::seconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The file is opened again and read from its start in each round, so a line printed before
        // this call is found too, and calls for different prefixes need not follow the order of
        // the output.
        std::ifstream in(m_output);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with(prefix))
                return line.substr(prefix.size());
        }
        // An ended child will not announce anything more, so the wait fails at once instead of
        // using up the limit.
        if (!running())
            break;
        std::this_thread::sleep_for(50ms);
    }
    // The exception carries the whole log, so the test report shows what the child said instead.
    std::ifstream in(m_output);
    std::string seen((std::istreambuf_iterator<char>(in)), {});
    throw std::runtime_error("no line '" + prefix + "' from the child; it wrote:\n" + seen);
}

std::vector<pid_t> children_named(pid_t parent, const std::string& prefix) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0])))
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process can end between the folder listing and this read; it is passed over.
        if (!std::getline(stat, line))
            continue;
        // The command name may itself contain spaces and parentheses, so it runs from the first
        // '(' to the last ')'. For "42 (my app) S 7" these are at 3 and 10, which gives "my app",
        // and the text from 12 on gives state S and parent 7.
        auto open = line.find('(');
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size())
            continue;
        std::string name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // An ended child stays listed in state Z until its parent reaps it, so that state is left
        // out.
        if (ppid == parent && state != 'Z' && name.starts_with(prefix))
            found.push_back(std::stoi(pid));
    }
    return found;
}

// Only standard output is captured and the exit status is dropped. The answer is empty when the
// shell could not be started as well as when the command printed nothing.
std::string command_output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    while (std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which asks the kernel to pick a free one; getsockname then
    // reads back its choice.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // Closed so that the program given this port can bind it.
    close(fd);
    return ntohs(address.sin_port);
}

// The kernel completes a connection from the listen queue, so this succeeds even before the other
// side calls accept. The probe is a real connection, and the listener will see it open and close.
bool something_listens_on(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool listening = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return listening;
}

TempDir::TempDir(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / (name + ".XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

SilentListener::SilentListener() {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 16) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t size = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (int fd : m_accepted)
        close(fd);
    close(m_socket);
}

int SilentListener::connections(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    // The body runs before the time is checked, so a wait of zero still polls once and takes a
    // connection that is already queued.
    do {
        pollfd entry{m_socket, POLLIN, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is held at zero or above, because a negative timeout would make poll
        // wait without end.
        if (poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0))) > 0) {
            int fd = accept(m_socket, nullptr, nullptr);
            if (fd >= 0)
                m_accepted.push_back(fd);
        }
    } while (std::chrono::steady_clock::now() < deadline);
    // Accepted sockets are kept until destruction, so this is a running total that includes
    // connections the peer has closed.
    return static_cast<int>(m_accepted.size());
}

bool SilentListener::wait_for_connection(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // connections() uses its whole wait even after something arrives, so slices of 100 ms keep the
    // reaction quick; the last slice may run past the limit by that much.
    while (m_accepted.empty() && std::chrono::steady_clock::now() < deadline)
        connections(100ms);
    return !m_accepted.empty();
}

// One deadline covers all the sockets, which are checked in turn. Only connections already
// accepted count, so with none the answer is true at once.
bool SilentListener::peers_closed(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (int fd : m_accepted) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd entry{fd, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[4096];
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            // Data the peer sent before closing is read and thrown away, as the end of the stream,
            // a result of 0, comes only after it. Errors such as a reset count as closed too,
            // while EINTR and EAGAIN lead to another try.
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    return true;
}

ScriptedServer::ScriptedServer(Script script, int port) : m_script(std::move(script)) {
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    int reuse = 1;
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT. A port
    // with a live listener is still refused.
    setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_socket, 64) != 0 || pipe(m_wake) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t size = sizeof address;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size);
    m_port = ntohs(address.sin_port);
    // Started last, since serve() uses the listening socket and the wake pipe at once.
    m_thread = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    // The byte makes the poll in serve() return. The thread is joined before the descriptors are
    // closed because it uses them until it ends; a script call in progress is finished first.
    char stop = 0;
    (void)!write(m_wake[1], &stop, 1);
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
    close(m_socket);
}

std::vector<std::string> ScriptedServer::requests() const {
    // The list is copied under the lock, so the caller can go through it while the server adds
    // more.
    std::lock_guard lock(m_lock);
    return m_requests;
}

// The length of the first complete request in the buffer, or 0 while it is still arriving.
static std::size_t complete_request(const std::string& buffer) {
    auto head_end = buffer.find("\r\n\r\n");
    if (head_end == std::string::npos)
        return 0;
    std::string head = buffer.substr(0, head_end);
    // Header names are case-insensitive, so a lower-case copy is searched and the received bytes
    // stay as they were.
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t body = 0;
    // Searching with the line break in front keeps a header such as X-Content-Length from
    // matching. The 17 skips "\r\ncontent-length:", and stoul passes over blanks before the
    // number. Without the header the body counts as empty.
    if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos)
        body = std::stoul(head.substr(at + 17));
    // With the head ending at 60 and a content length of 5 the request takes 60 + 4 + 5 = 69
    // bytes; a buffer of 66 still answers 0.
    std::size_t total = head_end + 4 + body;
    return buffer.size() >= total ? total : 0;
}

void ScriptedServer::serve() {
    struct Peer {
        int fd;
        std::string received;
    };
    std::vector<Peer> peers;
    for (;;) {
        // Built anew in each round: slot 0 is the wake pipe, slot 1 the listening socket, and the
        // peer at index n has slot n + 2.
        std::vector<pollfd> entries{{m_wake[0], POLLIN, 0}, {m_socket, POLLIN, 0}};
        for (const Peer& peer : peers)
            entries.push_back({peer.fd, POLLIN, 0});
        if (poll(entries.data(), entries.size(), -1) < 0 && errno != EINTR)
            break;
        if (entries[0].revents)
            break;
        if (entries[1].revents) {
            int fd = accept(m_socket, nullptr, nullptr);
            if (fd >= 0) {
                // The new peer has no slot in this round's entries, so the loop below, bounded by
                // entries, first reads from it in the next round.
                peers.push_back({fd, {}});
                ++m_connections;
                ++m_open;
            }
        }
        for (std::size_t i = 2; i < entries.size(); ++i) {
            if (!entries[i].revents)
                continue;
            Peer& peer = peers[i - 2];
            char buffer[65536];
            ssize_t got = recv(peer.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                close(peer.fd);
                // The closed peer is only marked, since removing it here would shift the later
                // peers away from their poll slots.
                peer.fd = -1;
                --m_open;
                continue;
            }
            peer.received.append(buffer, static_cast<std::size_t>(got));
            // One read may bring several requests or part of one. Complete ones are answered in
            // order, and the rest waits in the buffer for more data.
            while (std::size_t size = complete_request(peer.received)) {
                std::string request = peer.received.substr(0, size);
                peer.received.erase(0, size);
                {
                    // The request is stored before its answer goes out, so a test that has the
                    // answer finds the request in requests(). The lock is released before the
                    // script runs, which lets the script call requests() without a deadlock.
                    std::lock_guard lock(m_lock);
                    m_requests.push_back(request);
                }
                std::string answer = m_script(request);
                // send may take only part of the bytes. MSG_NOSIGNAL turns a vanished peer into an
                // error instead of a SIGPIPE that would end the test program.
                for (std::size_t sent = 0; sent < answer.size();) {
                    ssize_t wrote =
                        send(peer.fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                    if (wrote <= 0)
                        break;
                    sent += static_cast<std::size_t>(wrote);
                }
                // An answer that says so ends its connection, even when it sent less than it
                // announced: the peer sees the body break off.
                if (answer.find("\r\nConnection: close\r\n") < answer.find("\r\n\r\n")) {
                    close(peer.fd);
                    peer.fd = -1;
                    --m_open;
                    // Requests still in the buffer get no answer, as their connection is gone.
                    break;
                }
            }
        }
        std::erase_if(peers, [](const Peer& peer) { return peer.fd < 0; });
    }
    for (const Peer& peer : peers)
        close(peer.fd);
}

std::string devapi_binary() {
    return CINAVO_DEVAPI_BINARY;
}

namespace {

// The live television media the set-up made: named by the environment, or made (once) by its
// script, which prints the folder.
fs::path live_media_folder() {
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("CINAVO_LIVE_MEDIA_DIR");
        given != nullptr && *given != '\0')
        return given;
    // The pointer closes the pipe with pclose, which also waits for the script to end, even if
    // reading throws.
    std::unique_ptr<FILE, int (*)(FILE*)> script(popen(CINAVO_LIVE_MEDIA_SCRIPT, "r"), pclose);
    if (!script)
        throw std::runtime_error("cannot run " CINAVO_LIVE_MEDIA_SCRIPT);
    std::string printed;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, script.get()) != nullptr)
        printed += buffer;
    // The printed line break is not part of the folder's name and would make the path wrong.
    while (!printed.empty() && std::isspace(static_cast<unsigned char>(printed.back())))
        printed.pop_back();
    return printed;
}

} // namespace

std::filesystem::path media_folder() {
    // Test sessions run with a fresh home, so the test scripts name the folder made beforehand.
    if (const char* given = std::getenv("CINAVO_MEDIA_DIR"); given && *given)
        return given;
    // The inner quotes are for the shell and keep a script path with spaces in one piece.
    std::string folder = command_output("\"" CINAVO_MEDIA_SCRIPT "\"");
    while (!folder.empty() && folder.back() == '\n')
        folder.pop_back();
    return folder;
}

// The devapi's command line; the media folder, if any, and the live media are linked into its
// data folder first.
static std::vector<std::string> devapi_command(const std::filesystem::path& data, int port,
                                               const std::filesystem::path& media) {
    if (!media.empty())
        std::filesystem::create_directory_symlink(media, data / "media");
    // Linked even when no sample media was asked for, so each devapi start may run the live media
    // script.
    std::filesystem::create_directory_symlink(live_media_folder(), data / "live");
    return {devapi_binary(), "--port", std::to_string(port), "--data", data.string(), "--reset"};
}

// m_data is declared before m_process, so the folder exists when the links and the log are made in
// it, and the child is stopped before the folder is removed. If a wait below throws, both members
// are still cleaned up.
DevApi::DevApi(int port, const std::filesystem::path& media)
    : m_data("cinavo-devapi"),
      m_process(devapi_command(m_data.path(), port, media), {}, m_data.path() / "devapi.log") {
    m_origin = m_process.wait_for_line("listening on ", std::chrono::seconds(60));
    m_port = std::stoi(m_origin.substr(m_origin.rfind(':') + 1));
    m_gateway_origin = m_process.wait_for_line("payment gateway on ", std::chrono::seconds(60));
}

} // namespace cinavo::testing_support
