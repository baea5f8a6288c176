#pragma once

#include "result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace cinavo::files {

inline constexpr std::string_view kInvalidToken = "اطلاعات ادامهٔ دانلود معتبر نیست.";

// What resuming a transfer needs. The page keeps it as opaque text and may hand back anything,
// so decoding trusts none of it.
struct ResumeToken {
    std::string url;
    std::string name;
    std::uint64_t written = 0;
    // A strong ETag or a Last-Modified date of the answer the bytes came from; empty when the
    // server gave neither.
    std::string validator;

    bool operator==(const ResumeToken&) const = default;
};

// Base64 of a small JSON object, so the text is safe in any storage.
std::string encode_token(const ResumeToken& token);
Result<ResumeToken> decode_token(std::string_view text);

} // namespace cinavo::files
