#pragma once

#include <httplib.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace devapi {

// A failure injected on one path through the control surface, for tests and manual runs.
struct Fault {
    int delay_ms = 0;
    std::optional<int> status;
    std::optional<std::string> html;
    std::optional<std::string> json_body;
    // An HLS playlist answered in place of the path's own (a stream made to fail or misbehave).
    std::optional<std::string> playlist;
    // The live playlist on the path lists this many segments instead of its usual few.
    std::optional<std::int64_t> playlist_window;
    std::optional<std::size_t> drop_after_bytes;
    // Media answers on the path trickle out at this many bytes per second, so that a client can
    // act while a download is still running.
    std::optional<std::size_t> bytes_per_second;
};

// A fault on a prefix covers every path that starts with it, such as the segments of a live
// stream, whose names change with the clock; a fault on the exact path comes first.
enum class PathMatch { exact, prefix };

class Faults {
public:
    void set(const std::string& path, PathMatch match, Fault fault);
    void clear();
    std::optional<Fault> find(const std::string& path);

    // Applies the fault for the request's path, if any; true when the response is complete.
    bool apply(const httplib::Request& req, httplib::Response& res);

private:
    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
    std::map<std::string, Fault> m_prefix_faults;
};

} // namespace devapi
