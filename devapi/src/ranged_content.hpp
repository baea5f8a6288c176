#pragma once

#include <cstddef>
#include <functional>
#include <httplib.h>
#include <string>

namespace devapi {

// Reads `length` bytes (or fewer) at `offset` into the sink; false ends the answer.
using ByteSource = std::function<bool(std::size_t offset, std::size_t length, httplib::DataSink&)>;

// Answers with `size` bytes from `source`, honouring Range requests. A range that starts past
// the end is answered 416 here, because the server library would announce a negative length.
void send_ranged(const httplib::Request& req, httplib::Response& res, std::size_t size,
                 const std::string& content_type, ByteSource source);

} // namespace devapi
