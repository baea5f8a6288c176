#pragma once

#include <httplib.h>
#include <map>
#include <memory>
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
    // The live playlist on the path lists this many segments instead of its usual few.
    std::optional<std::int64_t> playlist_window;
    std::optional<std::size_t> drop_after_bytes;
    // Media answers on the path trickle out at this many bytes per second, so that a client can
    // act while a download is still running.
    std::optional<std::size_t> bytes_per_second;
    // An answer of these bytes in place of the path's own, read by range like a file when its
    // status is 200, so that a player can be handed a broken file or playlist. Shared: a fault is
    // copied on every request it matches.
    std::shared_ptr<const std::string> body;
    std::string content_type = "application/octet-stream";
    // The media file on the path is served as if it ended after this many bytes: a file cut short,
    // whose header still promises its whole duration.
    std::optional<std::size_t> truncate_at_bytes;
    // The fault answers this many requests on the path and then lifts itself; without it, every
    // request until the faults are cleared.
    std::optional<int> count;
};

// A fault on a prefix covers every path that starts with it, such as the segments of a live
// stream, whose names change with the clock; a fault on the exact path comes first.
enum class PathMatch { exact, prefix };

class Faults {
public:
    void set(const std::string& path, PathMatch match, Fault fault);
    void clear();
    std::optional<Fault> find(const std::string& path);
    // As find, and counts the request against the fault's count.
    std::optional<Fault> take(const std::string& path);

    // Applies the fault for the request's path, if any; true when the response is complete.
    bool apply(const httplib::Request& req, httplib::Response& res);

private:
    using Map = std::map<std::string, Fault>;
    struct Entry {
        Map* map;
        Map::iterator it;
    };
    // The fault for the path, or the end of its map; the mutex is held.
    Entry locate(const std::string& path);

    std::mutex m_mutex;
    Map m_faults;
    Map m_prefix_faults;
};

} // namespace devapi
