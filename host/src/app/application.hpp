#pragma once

#include "app/main_window_gtk.hpp"

namespace cinavo::app {

// Builds and runs the application; answers the process exit status.
int run(Automation automation);

} // namespace cinavo::app
