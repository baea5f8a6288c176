#pragma once

#include <span>
#include <string_view>

namespace cinavo::bridge {

// The host's own commands, open to the main window without a grant entry.
bool is_host_command(std::string_view name);

// Framework operations the main window may call; everything else is refused.
bool is_granted(std::string_view name);

// Every granted operation, each service's list after the other.
std::span<const std::string_view> granted_operations();

} // namespace cinavo::bridge
