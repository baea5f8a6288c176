#include "platform/linux/gobject_handles.hpp"

#include <gio/gio.h>

namespace cinavo::platform {

Error error_from(const GError& error) {
    ErrorCategory category = ErrorCategory::Platform;
    if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        category = ErrorCategory::Cancelled;
    else if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
        category = ErrorCategory::NotFound;
    else if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT))
        category = ErrorCategory::InvalidArgument;
    return Error{category, error.message ? error.message : ""};
}

} // namespace cinavo::platform
