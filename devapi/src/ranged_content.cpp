/*
 * Turns a Range header into the bytes to send and answers with the whole body, one part of it, or
 * 416. read_range does the arithmetic alone, and send_ranged acts on its result by setting the
 * status and headers and handing the byte source to the library. Sources work with offsets in the
 * full body, so a partial answer shifts them.
 */
#include "ranged_content.hpp"

namespace devapi {

RangeRequest read_range(const std::string& header, std::size_t size) {
    httplib::Ranges ranges;
    if (header.empty() || !httplib::detail::parse_range_header(header, ranges) ||
        ranges.size() != 1) {
        return {};
    }
    // The parser gives -1 for a missing bound: "bytes=-500" becomes -1 and 500, and "bytes=100-"
    // becomes 100 and -1.
    auto [first, last] = ranges.front();
    RangeRequest unsatisfiable{RangeRequest::Kind::unsatisfiable, {}};
    if (first < 0) {
        // A suffix: the final `last` bytes.
        if (last <= 0 || size == 0) {
            return unsatisfiable;
        }
        // For 2000 bytes, a suffix of 500 gives 1500 to 1999; a suffix longer than the body gives
        // all of it.
        auto length = std::min(static_cast<std::size_t>(last), size);
        return {RangeRequest::Kind::part, {size - length, size - 1}};
    }
    // Also catches an empty body, so size - 1 below cannot wrap around.
    if (static_cast<std::size_t>(first) >= size) {
        return unsatisfiable;
    }
    std::size_t end = last < 0 ? size - 1 : std::min(static_cast<std::size_t>(last), size - 1);
    return {RangeRequest::Kind::part, {static_cast<std::size_t>(first), end}};
}

void send_ranged(const httplib::Request& req, httplib::Response& res, std::size_t size,
                 const std::string& content_type, ByteSource source) {
    res.set_header("Accept-Ranges", "bytes");
    auto wanted = read_range(req.get_header_value("Range"), size);
    switch (wanted.kind) {
    case RangeRequest::Kind::whole:
        if (size == 0) {
            // The library reads a provider of no declared length until it says it is done.
            res.set_content("", content_type);
            return;
        }
        res.set_content_provider(size, content_type, std::move(source));
        return;
    case RangeRequest::Kind::unsatisfiable:
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        res.set_content("", "text/plain");
        return;
    case RangeRequest::Kind::part:
        break;
    }
    auto first = wanted.range.first;
    auto last = wanted.range.last;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                        "/" + std::to_string(size));
    // The library counts from 0 within the part. For bytes 100-199 it expects 100 bytes, and its
    // offset 0 is read from the source at 100.
    res.set_content_provider(last - first + 1, content_type,
                             [first, source = std::move(source)](
                                 std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return source(first + offset, length, sink);
                             });
}

} // namespace devapi
