#pragma once

#include "egress/egress.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cinavo::files {

// What to do with an answer to a transfer's request, which asked for the bytes from `offset` on
// (offset 0: the whole file, without a Range header).
enum class AnswerUse {
    // A 206 starting exactly at the offset: its body goes after the bytes on disk.
    Append,
    // A whole body (200): the server ignored the range or the validator changed, so the file is
    // written again from byte 0 with this body.
    Overwrite,
    // Nothing more to fetch: a 416 for a file that is already whole.
    Complete,
    // A part that does not fit what is on disk: start over with a request for the whole file.
    Refetch,
    // Any other answer fails the transfer.
    Fail,
};

struct ContentRange {
    // Absent for "bytes */size".
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    // Absent for "…/*".
    std::optional<std::uint64_t> size;
};

std::optional<ContentRange> parse_content_range(std::string_view value);

AnswerUse judge_answer(long status, std::optional<std::string_view> content_range,
                       std::uint64_t offset);

// The validator If-Range may carry: a strong ETag, else the Last-Modified date; empty when the
// answer has neither (a weak ETag cannot be used with a range).
std::string validator_of(std::optional<std::string_view> etag,
                         std::optional<std::string_view> last_modified);

// The page's headers for a transfer: refused when a name or value could inject or reframe the
// request; Range and If-Range are the host's own and are dropped.
Result<egress::HeaderList> transfer_headers(const egress::HeaderList& requested);

} // namespace cinavo::files
