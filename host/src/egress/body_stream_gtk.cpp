#include "egress/body_stream_gtk.hpp"

#include "platform/linux/state_input_stream.hpp"

#include <cstring>
#include <memory>
#include <string>

namespace cinavo::egress {
namespace {

// Destroys a source attached to a main context, then drops the reference to it.
struct SourceDetach {
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
};

struct BodyState {
    Egress* egress = nullptr;
    // The stream can outlive the egress at shutdown, as the web view lets go of it late.
    std::weak_ptr<const void> egress_alive;
    std::uint64_t body_id = 0;
    // Watches the pending read's cancellable, so a page that drops the body ends the transfer
    // at once rather than when (if ever) the next chunk arrives.
    std::unique_ptr<GSource, SourceDetach> cancel_watch;
    std::string pending;
    std::size_t offset = 0;
    bool ended = false;
    bool reading = false;
};

BodyState& state_of(GInputStream* stream) {
    return platform::stream_state<BodyState>(stream);
}

gssize take_pending(BodyState& state, void* buffer, gsize count) {
    gsize size = std::min<gsize>(count, state.pending.size() - state.offset);
    std::memcpy(buffer, state.pending.data() + state.offset, size);
    state.offset += size;
    return static_cast<gssize>(size);
}

Egress* egress_of(BodyState& state) {
    return state.egress_alive.expired() ? nullptr : state.egress;
}

// Whatever way the body stops being wanted (closed, dropped, its read cancelled), the transfer
// behind it ends.
void finish_body(GInputStream* stream) {
    BodyState& state = state_of(stream);
    if (state.ended)
        return;
    state.ended = true;
    if (Egress* egress = egress_of(state))
        egress->cancel_body(state.body_id);
}

gboolean on_read_cancelled(GCancellable*, gpointer stream) {
    finish_body(G_INPUT_STREAM(stream));
    return G_SOURCE_REMOVE;
}

// The page's reader runs on the main thread, as do the egress callbacks, so no read overlaps.
void read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) {
    platform::ObjectHandle<GTask> task(g_task_new(stream, cancellable, callback, user_data));
    BodyState& state = state_of(stream);
    if (g_task_return_error_if_cancelled(task.get()))
        return finish_body(stream);
    if (state.offset < state.pending.size() || state.ended)
        return g_task_return_int(task.get(), state.ended ? 0 : take_pending(state, buffer, count));
    if (state.reading)
        return g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_PENDING,
                                       "a read is already pending");
    Egress* egress = egress_of(state);
    if (!egress)
        return g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_CLOSED,
                                       "the egress has stopped");
    state.reading = true;
    if (cancellable) {
        state.cancel_watch.reset(g_cancellable_source_new(cancellable));
        g_source_set_callback(state.cancel_watch.get(), G_SOURCE_FUNC(on_read_cancelled), stream,
                              nullptr);
        g_source_attach(state.cancel_watch.get(), g_main_context_get_thread_default());
    }
    // The callback is copyable, so it holds the task and the stream through shared owners.
    std::shared_ptr<GTask> pending(task.release(), Releaser<g_object_unref>{});
    std::shared_ptr<GInputStream> source(G_INPUT_STREAM(g_object_ref(stream)),
                                         Releaser<g_object_unref>{});
    egress->read_body(state.body_id, [pending, source, buffer, count](Result<std::string> chunk) {
        GTask* task = pending.get();
        BodyState& state = state_of(source.get());
        state.reading = false;
        state.cancel_watch.reset();
        if (g_task_return_error_if_cancelled(task)) {
            finish_body(source.get());
        } else if (!chunk) {
            state.ended = true;
            g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s",
                                    chunk.error().message.c_str());
        } else if (chunk.value().back() == 1) {
            state.ended = true;
            g_task_return_int(task, 0);
        } else {
            state.pending = std::move(chunk.value());
            state.pending.pop_back();
            state.offset = 0;
            g_task_return_int(task, take_pending(state, buffer, count));
        }
    });
}

gssize read_finish(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_int(G_TASK(result), error);
}

// Nothing reads this stream synchronously; a blocking read would stall the main thread.
gssize read_sync(GInputStream*, void*, gsize, GCancellable*, GError** error) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED,
                        "the response body can only be read asynchronously");
    return -1;
}

gboolean close_sync(GInputStream* stream, GCancellable*, GError**) {
    finish_body(stream);
    return TRUE;
}

// GIO would run the synchronous close on a worker thread; the egress is main-thread only.
void close_async(GInputStream* stream, int, GCancellable* cancellable, GAsyncReadyCallback callback,
                 gpointer user_data) {
    finish_body(stream);
    platform::ObjectHandle<GTask> task(g_task_new(stream, cancellable, callback, user_data));
    g_task_return_boolean(task.get(), TRUE);
}

gboolean close_finish(GInputStream*, GAsyncResult* result, GError** error) {
    return g_task_propagate_boolean(G_TASK(result), error);
}

void setup(GInputStreamClass* stream) {
    stream->read_fn = read_sync;
    stream->read_async = read_async;
    stream->read_finish = read_finish;
    stream->close_fn = close_sync;
    stream->close_async = close_async;
    stream->close_finish = close_finish;
}

} // namespace

platform::ObjectHandle<GInputStream> body_stream_new(Egress& egress, std::uint64_t body_id) {
    auto stream = platform::state_input_stream_new<BodyState, setup>("CinavoBodyStream");
    BodyState& state = state_of(stream.get());
    state.egress = &egress;
    state.egress_alive = egress.lifetime();
    state.body_id = body_id;
    return stream;
}

} // namespace cinavo::egress
