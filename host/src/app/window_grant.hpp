#pragma once

#include <array>
#include <string_view>

namespace cinavo::app {

// The main window's queries plus the one window change (full screen) and the maximize toggle.
// Setting the title, size, position or any other window property is deliberately absent.
inline constexpr std::array<std::string_view, 15> kWindowGrant{
    "window.inner_position", "window.inner_size",    "window.is_decorated",
    "window.is_focused",     "window.is_fullscreen", "window.is_maximized",
    "window.is_minimized",   "window.is_resizable",  "window.is_visible",
    "window.outer_position", "window.outer_size",    "window.scale_factor",
    "window.set_fullscreen", "window.title",         "window.toggle_maximize",
};

// Subscriptions to the events the main window delivers to the page.
inline constexpr std::array<std::string_view, 2> kEventGrant{
    "event.listen",
    "event.unlisten",
};

} // namespace cinavo::app
