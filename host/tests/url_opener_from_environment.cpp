// Test builds only: the URL opener may be a recorder script the test wrote. The shipped build
// compiles the path in.
#include "app/build_config.hpp"
#include "platform/url_opener.hpp"

#include <cstdlib>

namespace cinavo::platform {

std::string url_opener_path() {
    const char* path = std::getenv("CINAVO_TEST_URL_OPENER");
    return path ? path : std::string(build_config::kUrlOpener);
}

} // namespace cinavo::platform
