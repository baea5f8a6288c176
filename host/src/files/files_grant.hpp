#pragma once

#include <array>
#include <string_view>

namespace cinavo::files {

// The downloads folder and its files, the directory picker, and the transfers into the folder.
inline constexpr std::array<std::string_view, 11> kFilesGrant{
    "files.address",     "files.choose_directory",
    "files.delete",      "files.downloads_directory",
    "files.exists",      "files.size",
    "transfers.cancel",  "transfers.pause",
    "transfers.release", "transfers.resume",
    "transfers.start",
};

} // namespace cinavo::files
