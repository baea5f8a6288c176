#pragma once

#include <string_view>

namespace cinavo::bridge {

// The name of the script message handler the injected object posts to.
inline constexpr std::string_view kHandlerName = "cinavo";

// Injected at document start into the main window's top document: defines the frozen
// `window.__CINAVO_HOST__` with `invoke(name, args)`, `listen(event, callback)` and the
// `deliver` entry the host calls to hand an event to the page.
extern const std::string_view kBridgeScript;

} // namespace cinavo::bridge
