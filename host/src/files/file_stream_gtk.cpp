#include "files/file_stream_gtk.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace cinavo::files::detail {

struct RangeState {
    FileDescriptor file;
    std::uint64_t position = 0;
    std::uint64_t remaining = 0;
};

} // namespace cinavo::files::detail

extern "C" {

// GObject allocates the instance as raw memory: init constructs the state in place and finalize
// destroys it.
struct CinavoFileRangeStream {
    GInputStream parent;
    cinavo::files::detail::RangeState state;
};

struct CinavoFileRangeStreamClass {
    GInputStreamClass parent_class;
};

G_DEFINE_TYPE(CinavoFileRangeStream, cinavo_file_range_stream, G_TYPE_INPUT_STREAM)
}

namespace cinavo::files {
namespace {

using detail::RangeState;

RangeState& state_of(GInputStream* stream) {
    return reinterpret_cast<CinavoFileRangeStream*>(stream)->state;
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

} // namespace
} // namespace cinavo::files

extern "C" {

static void cinavo_file_range_stream_finalize(GObject* object) {
    std::destroy_at(&reinterpret_cast<CinavoFileRangeStream*>(object)->state);
    G_OBJECT_CLASS(cinavo_file_range_stream_parent_class)->finalize(object);
}

static void cinavo_file_range_stream_class_init(CinavoFileRangeStreamClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = cinavo_file_range_stream_finalize;
    GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
    stream->read_fn = cinavo::files::read_sync;
    stream->close_fn = cinavo::files::close_sync;
}

static void cinavo_file_range_stream_init(CinavoFileRangeStream* self) {
    std::construct_at(&self->state);
}
}

namespace cinavo::files {

platform::ObjectHandle<GInputStream> file_range_stream_new(FileDescriptor file, std::uint64_t first,
                                                           std::uint64_t length) {
    platform::ObjectHandle<GInputStream> stream(
        G_INPUT_STREAM(g_object_new(cinavo_file_range_stream_get_type(), nullptr)));
    RangeState& state = state_of(stream.get());
    state.file = std::move(file);
    state.position = first;
    state.remaining = length;
    return stream;
}

} // namespace cinavo::files
