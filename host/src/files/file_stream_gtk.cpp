#include "files/file_stream_gtk.hpp"

#include "platform/linux/state_input_stream.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace cinavo::files {
namespace {

struct RangeState {
    FileDescriptor file;
    std::uint64_t position = 0;
    std::uint64_t remaining = 0;
};

RangeState& state_of(GInputStream* stream) {
    return platform::stream_state<RangeState>(stream);
}

gssize read_sync(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                 GError** error) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    RangeState& state = state_of(stream);
    gsize wanted = static_cast<gsize>(std::min<std::uint64_t>(count, state.remaining));
    if (wanted == 0)
        return 0;
    ssize_t got = 0;
    do {
        got = ::pread(state.file.get(), buffer, wanted, static_cast<off_t>(state.position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        int code = errno;
        g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(code), g_strerror(code));
        return -1;
    }
    // A file cut shorter meanwhile ends the stream early rather than padding it.
    if (got == 0)
        state.remaining = 0;
    state.position += static_cast<std::uint64_t>(got);
    state.remaining -= std::min<std::uint64_t>(state.remaining, static_cast<std::uint64_t>(got));
    return got;
}

gboolean close_sync(GInputStream* stream, GCancellable*, GError**) {
    state_of(stream).file = FileDescriptor();
    return TRUE;
}

void setup(GInputStreamClass* stream) {
    stream->read_fn = read_sync;
    stream->close_fn = close_sync;
}

} // namespace

platform::ObjectHandle<GInputStream> file_range_stream_new(FileDescriptor file, std::uint64_t first,
                                                           std::uint64_t length) {
    auto stream = platform::state_input_stream_new<RangeState, setup>("CinavoFileRangeStream");
    RangeState& state = state_of(stream.get());
    state.file = std::move(file);
    state.position = first;
    state.remaining = length;
    return stream;
}

} // namespace cinavo::files
