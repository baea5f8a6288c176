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
    // Nothing more to fetch: a 416 naming the size on disk ("bytes */N").
    Complete,
    // A part that does not fit what is on disk, or a 416 that does not say the file is whole:
    // start over with a request for the whole file.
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

// Where the file must end once a body is written. A server that sends past its declared end is
// lying about the file; one that declares nothing is held to the ceiling, so that it cannot fill
// the disk.
struct BodyEnd {
    std::uint64_t end = 0;
    // True for the end the answer declared (its range, else its Content-Length): a body stopping
    // short of it is incomplete. False for the ceiling.
    bool declared = false;
};

// A file is never larger than this, whatever a server says.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{64} << 30;

// For an Append or Overwrite answer. `expected` is the size the catalogue lists for the file.
BodyEnd body_end(AnswerUse use, std::optional<std::string_view> content_range,
                 std::optional<std::uint64_t> content_length,
                 std::optional<std::uint64_t> expected);

// How many of `arriving` bytes, written after the `written` bytes on disk, stay within `end`.
std::uint64_t bytes_within(std::uint64_t written, std::uint64_t arriving, std::uint64_t end);

// The validator If-Range may carry: a strong ETag, else the Last-Modified date; empty when the
// answer has neither (a weak ETag cannot be used with a range).
std::string validator_of(std::optional<std::string_view> etag,
                         std::optional<std::string_view> last_modified);

// The page's headers for a transfer: refused when a name or value could inject or reframe the
// request; Range and If-Range are the host's own and are dropped.
Result<egress::HeaderList> transfer_headers(const egress::HeaderList& requested);

} // namespace cinavo::files
