#pragma once

#include "app/build_config.hpp"

#include <string_view>

namespace cinavo::identity {

inline constexpr std::string_view kProductName = "Cinavo";
inline constexpr std::string_view kVersion = build_config::kVersion;
// Also the service name of the credential-store entry.
inline constexpr std::string_view kIdentifier = "com.quillmark.cinavo.desktop";
inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "سیناوو";

} // namespace cinavo::identity
