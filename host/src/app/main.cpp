#include "app/application.hpp"
#include "app/build_config.hpp"

#include <string_view>

namespace {

// Only builds for local work and tests may be driven by WebKitWebDriver; the release build
// reads no command line at all.
cinavo::app::Automation automation_from(int argc, char** argv) {
    if constexpr (cinavo::build_config::kProfile == cinavo::build_config::Profile::Release)
        return cinavo::app::Automation::Refused;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--automation")
            return cinavo::app::Automation::Allowed;
    }
    return cinavo::app::Automation::Refused;
}

} // namespace

// WebKitGTK's own HLS (WEBKIT_GST_ENABLE_HLS_SUPPORT) stays off: its GStreamer demuxer waits for a
// download that WebKit serves on the web process's main thread while holding a lock that thread
// then needs, and the page stops for good. Live streams play through hls.js over MSE instead.
int main(int argc, char** argv) {
    return cinavo::app::run(automation_from(argc, argv));
}
