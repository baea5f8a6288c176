#pragma once

#include "files/downloads_folder.hpp"
#include "platform/linux/gobject_handles.hpp"

#include <cstdint>
#include <gio/gio.h>

namespace cinavo::files {

// An input stream over `length` bytes of an open file from `first` on. GIO runs its reads on a
// worker thread, so a large range never blocks the main loop.
platform::ObjectHandle<GInputStream> file_range_stream_new(FileDescriptor file, std::uint64_t first,
                                                           std::uint64_t length);

} // namespace cinavo::files
