#pragma once

#include <glib-object.h>
#include <memory>

namespace cinavo::platform {

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, GErrorFree>;

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T> using ObjectHandle = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
template <class T> using GHandle = std::unique_ptr<T, GFree>;

} // namespace cinavo::platform
