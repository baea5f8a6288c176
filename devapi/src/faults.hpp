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
    std::optional<std::size_t> drop_after_bytes;
};

class Faults {
public:
    void set(const std::string& path, Fault fault);
    void clear();
    std::optional<Fault> find(const std::string& path);

    // Applies the fault for the request's path, if any; true when the response is complete.
    bool apply(const httplib::Request& req, httplib::Response& res);

private:
    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

} // namespace devapi
