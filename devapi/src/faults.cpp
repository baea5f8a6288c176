#include "faults.hpp"

#include "ranged_content.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace devapi {

namespace {

// The media route cuts, slows or shortens its own answer, so that the bytes that do arrive are the
// file's, and the live route lengthens its own playlist; each takes the fault itself.
bool shaped_by_route(const std::string& path, const Fault& fault) {
    if (fault.body) {
        return false;
    }
    bool media = path.starts_with("/media/files/") || path.starts_with("/media/archive/");
    return (media &&
            (fault.drop_after_bytes || fault.bytes_per_second || fault.truncate_at_bytes)) ||
           fault.playlist_window.has_value();
}

void send_body(const httplib::Request& req, httplib::Response& res, const Fault& fault) {
    if (fault.status.value_or(200) != 200) {
        res.status = *fault.status;
        res.set_content(*fault.body, fault.content_type);
        return;
    }
    send_ranged(
        req, res, fault.body->size(), fault.content_type,
        [body = fault.body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, std::min<std::size_t>(length, 256 * 1024));
        });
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

Faults::Entry Faults::locate(const std::string& path) {
    if (auto it = m_faults.find(path); it != m_faults.end()) {
        return {&m_faults, it};
    }
    // Of several prefixes that match, the longest is the most particular.
    auto found = m_prefix_faults.end();
    for (auto it = m_prefix_faults.begin(); it != m_prefix_faults.end(); ++it) {
        if (path.starts_with(it->first) &&
            (found == m_prefix_faults.end() || it->first.size() > found->first.size())) {
            found = it;
        }
    }
    return {&m_prefix_faults, found};
}

std::optional<Fault> Faults::find(const std::string& path) {
    std::lock_guard guard{m_mutex};
    auto [map, it] = locate(path);
    if (it == map->end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<Fault> Faults::take(const std::string& path) {
    std::lock_guard guard{m_mutex};
    auto [map, it] = locate(path);
    if (it == map->end()) {
        return std::nullopt;
    }
    Fault fault = it->second;
    if (it->second.count && --*it->second.count <= 0) {
        map->erase(it);
    }
    return fault;
}

bool Faults::apply(const httplib::Request& req, httplib::Response& res) {
    if (req.method == "OPTIONS") {
        return false;
    }
    auto fault = find(req.path);
    if (!fault) {
        return false;
    }
    if (shaped_by_route(req.path, *fault)) {
        if (fault->delay_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
        }
        return false;
    }
    fault = take(req.path);
    if (!fault) {
        return false;
    }
    if (fault->delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delay_ms));
    }
    if (fault->body) {
        send_body(req, res, *fault);
        return true;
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
