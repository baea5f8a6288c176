#pragma once

#include "platform/linux/gobject_handles.hpp"

#include <gio/gio.h>
#include <memory>

namespace cinavo::platform {

// An input stream type of our own whose instances carry a C++ State. GObject allocates an
// instance as raw memory, so the state is constructed in place when an instance is made and
// destroyed when it is finalized; `Setup` fills in the stream's functions.
template <class State> struct StateInputStream {
    GInputStream parent;
    State state;
};

template <class State> State& stream_state(GInputStream* stream) {
    return reinterpret_cast<StateInputStream<State>*>(stream)->state;
}

template <class State, void (*Setup)(GInputStreamClass*)>
ObjectHandle<GInputStream> state_input_stream_new(const char* type_name) {
    static const GType type = g_type_register_static_simple(
        G_TYPE_INPUT_STREAM, g_intern_static_string(type_name), sizeof(GInputStreamClass),
        [](gpointer klass, gpointer) {
            G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
                std::destroy_at(&stream_state<State>(G_INPUT_STREAM(object)));
                G_OBJECT_CLASS(g_type_class_peek(G_TYPE_INPUT_STREAM))->finalize(object);
            };
            Setup(G_INPUT_STREAM_CLASS(klass));
        },
        sizeof(StateInputStream<State>),
        [](GTypeInstance* instance, gpointer) {
            std::construct_at(&stream_state<State>(reinterpret_cast<GInputStream*>(instance)));
        },
        GTypeFlags{});
    return ObjectHandle<GInputStream>(G_INPUT_STREAM(g_object_new(type, nullptr)));
}

} // namespace cinavo::platform
