#include "faults.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace devapi {

namespace {

// The media route cuts or slows its own answer, so that the bytes that do arrive are the file's,
// and the live route lengthens its own playlist.
bool shaped_by_route(const std::string& path, const Fault& fault) {
    bool media = path.starts_with("/media/files/") || path.starts_with("/media/archive/");
    return (media && (fault.drop_after_bytes || fault.bytes_per_second)) ||
           fault.playlist_window.has_value();
}

} // namespace

void Faults::set(const std::string& path, PathMatch match, Fault fault) {
    std::lock_guard guard{m_mutex};
    (match == PathMatch::exact ? m_faults : m_prefix_faults)[path] = std::move(fault);
}

void Faults::clear() {
    std::lock_guard guard{m_mutex};
    m_faults.clear();
    m_prefix_faults.clear();
}

std::optional<Fault> Faults::find(const std::string& path) {
    std::lock_guard guard{m_mutex};
    if (auto it = m_faults.find(path); it != m_faults.end()) {
        return it->second;
    }
    // Of several prefixes that match, the longest is the most particular.
    const Fault* found = nullptr;
    std::size_t found_length = 0;
    for (const auto& [prefix, fault] : m_prefix_faults) {
        if (path.starts_with(prefix) && (found == nullptr || prefix.size() > found_length)) {
            found = &fault;
            found_length = prefix.size();
        }
    }
    return found != nullptr ? std::optional<Fault>(*found) : std::nullopt;
}

bool Faults::apply(const httplib::Request& req, httplib::Response& res) {
    if (req.method == "OPTIONS") {
        return false;
    }
    auto fault = find(req.path);
    if (!fault) {
        return false;
    }
    if (fault->delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
    }
    if (shaped_by_route(req.path, *fault)) {
        return false;
    }
    if (fault->drop_after_bytes) {
        // Promise a longer body than is ever sent, then give up: the peer sees the
        // connection end in the middle of the body.
        std::size_t sent_limit = *fault->drop_after_bytes;
        std::size_t declared = sent_limit + 65536;
        res.status = fault->status.value_or(200);
        res.set_content_provider(
            declared, "application/json",
            [sent_limit](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset >= sent_limit) {
                    return false;
                }
                std::string chunk(std::min<std::size_t>(sent_limit - offset, 4096), ' ');
                chunk[0] = '{';
                sink.write(chunk.data(), chunk.size());
                return true;
            });
        return true;
    }
    if (fault->html) {
        res.status = fault->status.value_or(502);
        res.set_content(*fault->html, "text/html; charset=utf-8");
        return true;
    }
    if (fault->playlist) {
        res.status = fault->status.value_or(200);
        res.set_header("Cache-Control", "no-cache");
        res.set_content(*fault->playlist, "application/vnd.apple.mpegurl");
        return true;
    }
    if (fault->json_body) {
        res.status = fault->status.value_or(200);
        res.set_content(*fault->json_body, "application/json; charset=utf-8");
        return true;
    }
    if (fault->status) {
        // An empty body lets the error handler fill in the envelope.
        res.status = *fault->status;
        return true;
    }
    return false;
}

} // namespace devapi
