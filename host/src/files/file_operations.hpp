#pragma once

#include "bridge/dispatcher.hpp"
#include "files/transfers.hpp"

#include <filesystem>
#include <string_view>

namespace cinavo::files {

inline constexpr std::string_view kProgressEvent = "transfer-progress";

// The `files.*` operations on the folder (all but the directory picker, which needs a window)
// and the `transfers.*` operations. Every name from the page is a plain file name in the folder.
void add_file_operations(bridge::Dispatcher& dispatcher, Transfers& transfers,
                         std::filesystem::path folder);

// The payload of the progress event: `{id, written, total, resumeToken}`.
bridge::Json progress_json(const TransferProgress& progress);

} // namespace cinavo::files
