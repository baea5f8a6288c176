#pragma once

#include <cstddef>
#include <functional>
#include <httplib.h>
#include <optional>
#include <string>

namespace devapi {

// Reads `length` bytes (or fewer) at `offset` into the sink; false ends the answer.
using ByteSource = std::function<bool(std::size_t offset, std::size_t length, httplib::DataSink&)>;

// The part of a `size`-byte body that a Range header asks for, last byte clamped to the end.
struct ByteRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

// What a Range header means for a body of `size` bytes.
struct RangeRequest {
    enum class Kind { whole, part, unsatisfiable } kind = Kind::whole;
    ByteRange range;
};

// Reads a Range header value as HTTP has it read. Anything but a single range of bytes (no
// header, another unit, a range that cannot be read or that ends before it starts, several
// ranges) asks for the whole body, which a server may always send instead. A last position
// past the end, however many digits it has, is the end; only a first position at or past the
// end (or a suffix of no bytes) cannot be satisfied.
RangeRequest read_range(const std::string& header, std::size_t size);

// Answers with `size` bytes from `source`, or with the one range the request asks for (206), or
// 416 when that range lies past the end. Only answers made here honour Range at all.
void send_ranged(const httplib::Request& req, httplib::Response& res, std::size_t size,
                 const std::string& content_type, ByteSource source);

} // namespace devapi
