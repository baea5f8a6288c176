#pragma once

#include "files/downloads_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cinavo::files {

// Finished downloads are played from the host's own scheme, which answers byte ranges, so the
// page's media element can seek in them like in any file over HTTP.
inline constexpr std::string_view kDownloadsPathPrefix = "/__downloads/";

// The address the page plays a download from.
std::string download_address(std::string_view name);

// The file name a request path names, when it is a plain name in the folder.
std::optional<std::string> download_name_of(std::string_view path);

std::string_view media_type_of(std::string_view name);

// The part of a `size`-byte file a Range header asks for. A value this does not read (several
// ranges, another unit) gets the whole file, which a server may always send instead.
struct RangePlan {
    int status = 200;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    // For 206 and 416.
    std::string content_range;
};
RangePlan plan_range(std::optional<std::string_view> range, std::uint64_t size);

// An answer of the scheme for a downloads path: the status, the headers, and the open file with
// the part of it to send (nothing for 404 and 416).
struct DownloadAnswer {
    RangePlan plan;
    std::string content_type;
    std::uint64_t size = 0;
    FileDescriptor file;
};
DownloadAnswer answer_download(const std::filesystem::path& folder, std::string_view path,
                               std::optional<std::string_view> range);

} // namespace cinavo::files
