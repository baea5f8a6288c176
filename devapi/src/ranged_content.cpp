#include "ranged_content.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <strings.h>
#include <vector>

namespace devapi {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t";
    auto start = text.find_first_not_of(whitespace);
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(whitespace) - start + 1);
}

bool is_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A position as written; one too large to hold is past the end of any body.
std::size_t position(std::string_view digits) {
    std::size_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : value;
}

// Whether `a` writes a smaller number than `b`, however many digits either has.
bool less(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// One range of a Range header: `first-last`, `first-` or `-suffix`, as written.
struct Spec {
    std::string_view first;
    std::string_view last;
};

std::optional<Spec> read_spec(std::string_view text) {
    auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    Spec spec{text.substr(0, dash), text.substr(dash + 1)};
    if (spec.first.empty()) {
        return is_digits(spec.last) ? std::optional{spec} : std::nullopt;
    }
    bool valid = is_digits(spec.first) &&
                 (spec.last.empty() || (is_digits(spec.last) && !less(spec.last, spec.first)));
    return valid ? std::optional{spec} : std::nullopt;
}

} // namespace

RangeRequest read_range(const std::string& header, std::size_t size) {
    auto value = trimmed(header);
    auto equals = value.find('=');
    constexpr std::string_view unit = "bytes";
    if (equals != unit.size() || strncasecmp(value.data(), unit.data(), unit.size()) != 0) {
        return {};
    }
    std::vector<Spec> specs;
    for (auto rest = value.substr(equals + 1); !rest.empty();) {
        auto comma = std::min(rest.find(','), rest.size());
        auto element = trimmed(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 1, rest.size()));
        // A list may hold empty elements; they name nothing.
        if (element.empty()) {
            continue;
        }
        auto spec = read_spec(element);
        if (!spec) {
            return {};
        }
        specs.push_back(*spec);
    }
    if (specs.size() != 1) {
        return {};
    }
    auto [first, last] = specs.front();
    RangeRequest unsatisfiable{RangeRequest::Kind::unsatisfiable, {}};
    if (first.empty()) {
        auto length = position(last);
        if (length == 0) {
            return unsatisfiable;
        }
        // An empty body has no last bytes to name in a Content-Range.
        if (size == 0) {
            return {};
        }
        length = std::min(length, size);
        return {RangeRequest::Kind::part, {size - length, size - 1}};
    }
    auto start = position(first);
    if (start >= size) {
        return unsatisfiable;
    }
    auto end = last.empty() ? size - 1 : std::min(position(last), size - 1);
    return {RangeRequest::Kind::part, {start, end}};
}

void send_ranged(const httplib::Request& req, httplib::Response& res, std::size_t size,
                 const std::string& content_type, ByteSource source) {
    res.set_header("Accept-Ranges", "bytes");
    // Range takes one value; a request with several lines of it asks for nothing readable.
    auto wanted = req.get_header_value_count("Range") == 1
                      ? read_range(req.get_header_value("Range"), size)
                      : RangeRequest{};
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
    res.set_content_provider(last - first + 1, content_type,
                             [first, source = std::move(source)](
                                 std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return source(first + offset, length, sink);
                             });
}

} // namespace devapi
