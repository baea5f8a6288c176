#pragma once

#include "bridge/dispatcher.hpp"

#include <gtk/gtk.h>

namespace cinavo::files {

// `files.choose_directory`: a folder chooser, modal to the main window, answering `{uri}` or
// null when the user cancels.
void add_directory_picker(bridge::Dispatcher& dispatcher, GtkWindow* parent);

} // namespace cinavo::files
