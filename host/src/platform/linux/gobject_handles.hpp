#pragma once

#include "result.hpp"
#include "unique_handle.hpp"

#include <glib-object.h>

namespace cinavo::platform {

using ErrorHandle = UniqueHandle<GError, g_error_free>;
template <class T> using ObjectHandle = UniqueHandle<T, g_object_unref>;
template <class T> using GHandle = UniqueHandle<T, g_free>;
using BytesHandle = UniqueHandle<GBytes, g_bytes_unref>;
using SourceHandle = UniqueHandle<GSource, g_source_unref>;
using UriHandle = UniqueHandle<GUri, g_uri_unref>;

// A source attached to a main context: its owner detaches it as well as releasing it, so its
// callback never runs once the owner is gone.
inline void destroy_source(GSource* source) {
    g_source_destroy(source);
    g_source_unref(source);
}
using AttachedSourceHandle = UniqueHandle<GSource, destroy_source>;

// A list whose elements each hold a reference to a GObject.
struct ObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ObjectListHandle = std::unique_ptr<GList, ObjectListFree>;

// The error a failed GLib-based call reported, with its message verbatim; the domain and code
// decide the category.
Error error_from(const GError& error);

} // namespace cinavo::platform
