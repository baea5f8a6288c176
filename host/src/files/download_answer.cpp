/*
 * Maps downloaded files to page addresses and back, and prepares the answer to a request for one.
 * `answer_download` recovers the file name from the path, opens it through the downloads folder,
 * takes its size from the open file, and lets `plan_range` choose between a whole, partial or
 * unsatisfiable answer.
 */
#include "files/download_answer.hpp"

#include "assets/scheme_router.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <charconv>
#include <glib.h>
#include <sys/stat.h>

namespace cinavo::files {
namespace {

// Accepts bare digits only: a sign, a space, trailing text or a value beyond 64 bits gives
// nullopt.
std::optional<std::uint64_t> read_number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// `extension` must be lower case, since only the name's side is folded. A name that is nothing but
// the extension does not match.
bool ends_with_extension(std::string_view name, std::string_view extension) {
    if (name.size() <= extension.size())
        return false;
    std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(),
                      [](char a, char b) { return g_ascii_tolower(a) == b; });
}

} // namespace

std::string download_address(std::string_view name) {
    std::string text(name);
    // With no reserved characters allowed, `/` and non-ASCII bytes are escaped too: `a b.mp4`
    // becomes `a%20b.mp4`.
    platform::GHandle<char> escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE));
    return std::string(assets::kOrigin) + std::string(kDownloadsPathPrefix) + escaped.get();
}

std::optional<std::string> download_name_of(std::string_view path) {
    if (!path.starts_with(kDownloadsPathPrefix))
        return std::nullopt;
    std::string escaped(path.substr(kDownloadsPathPrefix.size()));
    // An escaped NUL or "/" makes the whole name invalid rather than a shorter or nested one.
    platform::GHandle<char> name(g_uri_unescape_string(escaped.c_str(), "/"));
    // The check runs on the decoded name, so `%2e%2e` is judged as `..`.
    if (!name || !is_plain_file_name(name.get()))
        return std::nullopt;
    return std::string(name.get());
}

std::string_view media_type_of(std::string_view name) {
    if (ends_with_extension(name, ".mkv"))
        return "video/x-matroska";
    if (ends_with_extension(name, ".webm"))
        return "video/webm";
    return "video/mp4";
}

// A range that is malformed, reversed or lists several parts is ignored and the whole file is
// planned with 200; a well-formed one that covers no byte gives 416.
RangePlan plan_range(std::optional<std::string_view> range, std::uint64_t size) {
    const RangePlan whole{200, 0, size, {}};
    if (!range || !range->starts_with("bytes="))
        return whole;
    std::string_view spec = range->substr(6);
    auto dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos)
        return whole;
    auto first = read_number(spec.substr(0, dash));
    auto last = read_number(spec.substr(dash + 1));
    const RangePlan unsatisfiable{416, 0, 0, "bytes */" + std::to_string(size)};
    if (!first) {
        // A suffix: the final `last` bytes.
        if (!last || dash != 0)
            return whole;
        if (*last == 0 || size == 0)
            return unsatisfiable;
        // For `bytes=-200` on 1000 bytes this gives 800 to 999; a suffix longer than the file
        // starts at 0.
        first = size - std::min(*last, size);
        last = size - 1;
    } else if (dash + 1 == spec.size()) {
        // Avoids wrapping below zero on an empty file, which the next check then turns into 416.
        last = size == 0 ? 0 : size - 1;
    } else if (!last || *last < *first) {
        return whole;
    }
    if (*first >= size)
        return unsatisfiable;
    // Both ends are inclusive, hence the + 1 in the length: `bytes=900-1999` of 1000 bytes becomes
    // 900-999, 100 bytes long.
    last = std::min(*last, size - 1);
    return {206, *first, *last - *first + 1,
            "bytes " + std::to_string(*first) + "-" + std::to_string(*last) + "/" +
                std::to_string(size)};
}

DownloadAnswer answer_download(const std::filesystem::path& folder, std::string_view path,
                               std::optional<std::string_view> range) {
    DownloadAnswer answer;
    // Each early return below leaves this 404 in place.
    answer.plan.status = 404;
    auto name = download_name_of(path);
    if (!name)
        return answer;
    auto opened = DownloadsFolder::open(folder);
    if (!opened)
        return answer;
    auto file = opened.value().open_for_reading(*name);
    struct stat info {};
    if (!file || ::fstat(file.value().get(), &info) != 0)
        return answer;
    answer.size = static_cast<std::uint64_t>(info.st_size);
    answer.plan = plan_range(range, answer.size);
    answer.content_type = media_type_of(*name);
    // A 416 answer carries no file, so the descriptor is not handed on.
    if (answer.plan.status != 416)
        answer.file = std::move(file.value());
    return answer;
}

} // namespace cinavo::files
