#include "app/build_config.hpp"
#include "platform/url_opener.hpp"

namespace cinavo::platform {

std::string url_opener_path() {
    return std::string(build_config::kUrlOpener);
}

} // namespace cinavo::platform
