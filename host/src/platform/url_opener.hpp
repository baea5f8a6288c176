#pragma once

#include "result.hpp"

#include <string>

namespace cinavo::platform {

// The executable that hands a URL to the user's default browser on this build.
std::string url_opener_path();

// Starts the opener with the URL as its only argument, inheriting the host's standard streams and
// environment, and waits for it. Fails when it cannot start or ends other than with status 0.
Result<void> run_url_opener(const std::string& opener, const std::string& url);

} // namespace cinavo::platform
