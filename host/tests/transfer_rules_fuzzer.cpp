// Any answer to a transfer's request, with any bytes on disk: a file counts as complete only
// when a 416 names exactly the size on disk, a part is appended only when it starts exactly
// there and fits the total it names, and however the body arrives nothing is kept past the end
// the answer declared or, without one, past the ceiling. The shapes of the two Content-Range
// forms are stated again here as regular expressions, apart from the parser they judge.
#include "files/transfer_rules.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>

namespace {

using namespace cinavo::files;

constexpr long kStatuses[] = {200, 206, 416, 204, 302, 404, 500, 100};

const std::regex kUnsatisfied(R"(^[ \t]*[Bb][Yy][Tt][Ee][Ss] [ \t]*\*/([0-9]+)[ \t]*$)");
const std::regex kPart(R"(^[ \t]*[Bb][Yy][Tt][Ee][Ss] [ \t]*([0-9]+)-([0-9]+)/([0-9]+|\*)[ \t]*$)");

// Decimal digits as a number, or nothing when it does not fit 64 bits.
std::optional<std::uint64_t> number(const std::string& digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;

    std::uint64_t next(std::size_t bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes && size > 0; ++i, ++data, --size)
            value |= static_cast<std::uint64_t>(*data) << (8 * i);
        return value;
    }
};

} // namespace

// Layout: status, flags, offset, Content-Length, listed size, then the Content-Range text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader reader{data, size};
    const long status = kStatuses[reader.next(1) % std::size(kStatuses)];
    const auto flags = reader.next(1);
    // Small offsets most of the time, so that they meet the numbers in the text.
    std::uint64_t offset = reader.next(8);
    if (flags & 8)
        offset %= 4096;
    const std::uint64_t length_value = reader.next(8);
    const std::uint64_t expected_value = reader.next(8);
    const std::string text(reinterpret_cast<const char*>(reader.data), reader.size);
    const auto range = (flags & 1) ? std::optional<std::string_view>(text) : std::nullopt;
    const auto length = (flags & 2) ? std::optional(length_value) : std::nullopt;
    const auto expected = (flags & 4) ? std::optional(expected_value) : std::nullopt;

    const AnswerUse use = judge_answer(status, range, offset);

    std::smatch match;
    const bool names_disk_size = status == 416 && offset > 0 && range &&
                                 std::regex_match(text, match, kUnsatisfied) &&
                                 number(match[1]) == offset;
    if ((use == AnswerUse::Complete) != names_disk_size)
        std::abort();

    std::optional<std::uint64_t> last;
    bool continues = false;
    if (status == 206 && range && std::regex_match(text, match, kPart)) {
        auto first = number(match[1]);
        last = number(match[2]);
        auto total = match[3] == "*" ? std::optional<std::uint64_t>() : number(match[3]);
        const bool total_read = match[3] == "*" || total;
        continues =
            first == offset && last && *last >= *first && total_read && (!total || *last < *total);
    }
    if ((use == AnswerUse::Append) != continues)
        std::abort();
    if ((use == AnswerUse::Overwrite) != (status == 200))
        std::abort();
    const bool answerable = status == 200 || status == 206 || (status == 416 && offset > 0);
    if ((use == AnswerUse::Fail) == answerable)
        std::abort();

    if (use != AnswerUse::Append && use != AnswerUse::Overwrite)
        return 0;
    const BodyEnd end = body_end(use, range, length, expected);
    std::optional<std::uint64_t> declared;
    if (use == AnswerUse::Append)
        declared = *last == UINT64_MAX ? UINT64_MAX : *last + 1;
    else
        declared = length;
    const std::uint64_t bound = declared ? *declared : expected.value_or(kMaxFileBytes);
    if (end.declared != declared.has_value() || end.end != std::min(bound, kMaxFileBytes))
        std::abort();

    // Bodies in pieces of every scale, from a few bytes to more than the whole ceiling.
    std::uint64_t written = use == AnswerUse::Append ? offset : 0;
    std::uint64_t seed = length_value ^ (expected_value << 1) ^ offset;
    for (int piece = 0; piece < 64; ++piece) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t arriving = (seed >> 20) >> ((seed >> 8) % 44);
        const std::uint64_t kept = bytes_within(written, arriving, end.end);
        if (kept > arriving || (kept > 0 && written + kept > end.end))
            std::abort();
        written += kept;
        if (kept < arriving)
            break;
    }
    return 0;
}
