#include "ranged_content.hpp"

namespace devapi {

namespace {

bool satisfiable(const httplib::Ranges& ranges, std::size_t size) {
    for (const auto& [first, last] : ranges) {
        bool suffix = first < 0;
        if (suffix ? last <= 0 : static_cast<std::size_t>(first) >= size) {
            return false;
        }
    }
    return true;
}

} // namespace

void send_ranged(const httplib::Request& req, httplib::Response& res, std::size_t size,
                 const std::string& content_type, ByteSource source) {
    res.set_header("Accept-Ranges", "bytes");
    if (!satisfiable(req.ranges, size)) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("", "text/plain");
        return;
    }
    res.set_content_provider(size, content_type, std::move(source));
}

} // namespace devapi
