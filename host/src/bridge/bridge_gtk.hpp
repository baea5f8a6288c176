#pragma once

#include "bridge/dispatcher.hpp"

#include <string_view>
#include <vector>
#include <webkit2/webkit2.h>

namespace cinavo::bridge {

// Injects the bridge object into the top document of pages whose URL matches one of the
// patterns and routes every message to the dispatcher, answering each one.
void install_bridge(WebKitUserContentManager* manager, const Dispatcher& dispatcher,
                    const std::vector<std::string>& page_patterns);

// Hands an event to the page's listeners.
void deliver_event(WebKitWebView* view, std::string_view event, const Json& payload);

} // namespace cinavo::bridge
