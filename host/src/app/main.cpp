#include "app/application.hpp"
#include "app/build_config.hpp"

#include <glib.h>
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

int main(int argc, char** argv) {
    // WebKitGTK plays HLS natively only when this is set before its first media process starts.
    // Without it HLS falls to hls.js over MSE, which stalls on live streams here: it fetches the
    // playlist and a segment and buffers nothing.
    g_setenv("WEBKIT_GST_ENABLE_HLS_SUPPORT", "1", TRUE);
    return cinavo::app::run(automation_from(argc, argv));
}
