#include "files/transfer_rules.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace cinavo::files {
namespace {

bool same_name(std::string_view name, std::string_view lower_case) {
    return name.size() == lower_case.size() &&
           std::equal(name.begin(), name.end(), lower_case.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::optional<std::uint64_t> read_number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_token(std::string_view text) {
    static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 32 && c < 127 && kSeparators.find(static_cast<char>(c)) == std::string::npos;
    });
}

// Headers that frame or route the request, as the egress refuses them, plus the two the
// transfer sets itself.
constexpr std::array<std::string_view, 12> kRefused = {
    "connection", "content-length",    "expect", "host",
    "keep-alive", "proxy-connection",  "te",     "trailer",
    "upgrade",    "transfer-encoding", "range",  "if-range"};

} // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    value = trim(value);
    if (value.size() < 6 || !same_name(value.substr(0, 5), "bytes") || value[5] != ' ')
        return std::nullopt;
    value = trim(value.substr(6));
    auto slash = value.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    std::string_view span = value.substr(0, slash);
    std::string_view total = value.substr(slash + 1);
    ContentRange range;
    if (total != "*") {
        range.size = read_number(total);
        if (!range.size)
            return std::nullopt;
    }
    if (span == "*")
        return range.size ? std::optional(range) : std::nullopt;
    auto dash = span.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    range.first = read_number(span.substr(0, dash));
    range.last = read_number(span.substr(dash + 1));
    if (!range.first || !range.last || *range.last < *range.first ||
        (range.size && *range.last >= *range.size))
        return std::nullopt;
    return range;
}

AnswerUse judge_answer(long status, std::optional<std::string_view> content_range,
                       std::uint64_t offset) {
    if (status == 200)
        return AnswerUse::Overwrite;
    if (status == 206) {
        auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
        if (range && range->first && *range->first == offset)
            return AnswerUse::Append;
        return AnswerUse::Refetch;
    }
    if (status == 416 && offset > 0) {
        // The server says nothing lies at or past the offset; that means "whole" only when it
        // names a size and that size is exactly what is on disk.
        auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
        if (range && !range->first && range->size == offset)
            return AnswerUse::Complete;
        return AnswerUse::Refetch;
    }
    return AnswerUse::Fail;
}

BodyEnd body_end(AnswerUse use, std::optional<std::string_view> content_range,
                 std::optional<std::uint64_t> content_length,
                 std::optional<std::uint64_t> expected) {
    std::optional<std::uint64_t> declared;
    if (use == AnswerUse::Append) {
        auto range = content_range ? parse_content_range(*content_range) : std::nullopt;
        if (range && range->last)
            declared = *range->last == UINT64_MAX ? UINT64_MAX : *range->last + 1;
    } else {
        declared = content_length;
    }
    if (declared)
        return {std::min(*declared, kMaxFileBytes), true};
    return {std::min(expected.value_or(kMaxFileBytes), kMaxFileBytes), false};
}

std::uint64_t bytes_within(std::uint64_t written, std::uint64_t arriving, std::uint64_t end) {
    return written >= end ? 0 : std::min(arriving, end - written);
}

std::string validator_of(std::optional<std::string_view> etag,
                         std::optional<std::string_view> last_modified) {
    if (etag) {
        std::string_view value = trim(*etag);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return std::string(value);
    }
    if (last_modified && !trim(*last_modified).empty())
        return std::string(trim(*last_modified));
    return {};
}

Result<egress::HeaderList> transfer_headers(const egress::HeaderList& requested) {
    egress::HeaderList headers;
    for (const auto& header : requested) {
        const std::string& name = header.first;
        const std::string& value = header.second;
        if (!is_token(name) ||
            value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return Error{ErrorCategory::InvalidArgument, "سرآیند درخواست دانلود معتبر نیست."};
        if (std::any_of(kRefused.begin(), kRefused.end(),
                        [&](std::string_view refused) { return same_name(name, refused); }))
            continue;
        headers.emplace_back(name, value);
    }
    return headers;
}

} // namespace cinavo::files
