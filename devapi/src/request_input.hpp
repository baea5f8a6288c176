#pragma once

#include "api.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace devapi {

// Deeper documents are refused: the JSON library serialises (and compares) recursively, so a
// body of many thousand nested brackets would exhaust the stack of the thread answering it.
inline constexpr int max_json_depth = 64;

// Parses request text as JSON: an ApiError 400 when it is not JSON, 422 when it nests deeper
// than `max_json_depth`.
json parse_json_text(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The number of characters (code points) of well-formed UTF-8 text.
std::size_t utf8_length(std::string_view text);

// A database id written in a path: decimal digits that fit a signed 64-bit integer.
std::optional<std::int64_t> parse_path_id(std::string_view text);

} // namespace devapi
