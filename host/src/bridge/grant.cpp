#include "bridge/grant.hpp"

#include <algorithm>
#include <array>

namespace cinavo::bridge {
namespace {

constexpr std::array<std::string_view, 5> kHostCommands{
    "desktop_platform",   "get_access_token",  "set_access_token",
    "clear_access_token", "open_app_download",
};

// Application information, events, window queries plus the one window change (full screen) and
// the maximize toggle, the five egress operations and the payment window. Setting the title, size,
// position or any other window property is deliberately absent.
constexpr std::array<std::string_view, 26> kGrant{
    "app.identifier",        "app.name",
    "app.version",           "event.listen",
    "event.unlisten",        "http.fetch",
    "http.fetch_cancel",     "http.fetch_cancel_body",
    "http.fetch_read_body",  "http.fetch_send",
    "payment_window.open",   "window.inner_position",
    "window.inner_size",     "window.is_decorated",
    "window.is_focused",     "window.is_fullscreen",
    "window.is_maximized",   "window.is_minimized",
    "window.is_resizable",   "window.is_visible",
    "window.outer_position", "window.outer_size",
    "window.scale_factor",   "window.set_fullscreen",
    "window.title",          "window.toggle_maximize",
};

} // namespace

bool is_host_command(std::string_view name) {
    return std::find(kHostCommands.begin(), kHostCommands.end(), name) != kHostCommands.end();
}

bool is_granted(std::string_view name) {
    return std::find(kGrant.begin(), kGrant.end(), name) != kGrant.end();
}

} // namespace cinavo::bridge
