#pragma once

#include "result.hpp"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace cinavo::bridge {

using Json = nlohmann::json;

// Far above the largest call the interface makes (an egress request body, base64 inside
// `http.fetch`, is a few kilobytes of JSON), far below what would strain the host.
inline constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;
// Every call the interface makes nests three or four levels; copying and printing JSON recurse,
// so anything much deeper is refused before a value of it exists.
inline constexpr int kMaxMessageDepth = 64;

// One call from the page: `{name, args}` with `args` an object (absent or null is `{}`).
struct Call {
    std::string name;
    Json args;
};

// Reads the text the page posted into a call, refusing oversized or too deeply nested text before
// anything recursive touches it. The error is the rejection text of the call.
Result<Call> decode_message(std::string_view text);

} // namespace cinavo::bridge
