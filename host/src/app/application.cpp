#include "app/application.hpp"

#include "app/build_config.hpp"
#include "app/identity.hpp"
#include "assets/scheme_router.hpp"
#include "commands/host_commands.hpp"
#include "egress/egress_operations.hpp"
#include "egress/loopback_port.hpp"
#include "files/directory_picker_gtk.hpp"
#include "files/downloads_folder.hpp"
#include "files/file_operations.hpp"
#include "payment/payment_window_gtk.hpp"
#include "platform/linux/glib_executor.hpp"
#include "platform/linux/gobject_handles.hpp"
#include "platform/linux/platform_name.hpp"
#include "platform/linux/secret_store.hpp"
#include "platform/url_opener.hpp"

#include <iostream>
#include <string>

namespace cinavo::app {
namespace {

constexpr int kBlockingThreads = 4;

WindowSettings window_settings(Automation automation) {
    WindowSettings settings;
    settings.automation = automation;
    settings.allowed_origins = {std::string(assets::kOrigin)};
    settings.bridge_pages = {std::string(assets::kOrigin) + "/*"};
    settings.start_url = std::string(assets::kStartPage);
    if constexpr (build_config::kProfile == build_config::Profile::Dev) {
        std::string dev_origin = "http://127.0.0.1:8081";
        settings.allowed_origins.push_back(dev_origin);
        settings.bridge_pages.push_back(dev_origin + "/*");
        settings.start_url = std::string(build_config::kDevServerUrl);
    }
    return settings;
}

// The local and dev profiles serve the release downloads from the devapi the allow-list admits. A
// template, so the release build does not even compile in the loopback address.
template <build_config::Profile profile> std::string release_download_prefix() {
    std::string origin;
    if constexpr (profile == build_config::Profile::Release)
        origin = build_config::kGithubWebOrigin;
    else
        origin = "http://127.0.0.1:" + std::to_string(egress::loopback_api_port());
    return origin + std::string(commands::kReleaseDownloadPath);
}

void add_app_operations(bridge::Dispatcher& dispatcher) {
    auto constant = [&dispatcher](std::string name, std::string_view value) {
        dispatcher.add(std::move(name), {}, [value](const bridge::Json&, bridge::ReplyPtr reply) {
            reply->resolve(value);
        });
    };
    constant("app.name", identity::kProductName);
    constant("app.version", identity::kVersion);
    constant("app.identifier", identity::kIdentifier);
}

} // namespace

int run(Automation automation) {
    bridge::Dispatcher dispatcher;
    // The executor is declared after the store, so its blocking pool finishes its jobs before the
    // store goes, and before the egress, which posts to it until its worker has stopped.
    platform::SecretStore store(std::string(identity::kIdentifier), "access-token");
    platform::GlibExecutor executor(kBlockingThreads);
    egress::Egress egress(
        egress::build_allow_list(build_config::kApiHost, egress::loopback_api_port()), executor);
    egress::add_egress_operations(dispatcher, egress);

    commands::add_platform_command(dispatcher, platform::kPlatformName);
    commands::add_token_commands(dispatcher, store, executor);
    commands::add_download_command(dispatcher, executor,
                                   {release_download_prefix<build_config::kProfile>(),
                                    platform::kDesktopPlatform, platform::url_opener_path()});

    add_app_operations(dispatcher);

    GError* raw = nullptr;
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &raw)) {
        platform::ErrorHandle error(raw);
        std::cerr << "failed to run Cinavo desktop application: "
                  << (error ? error->message : "cannot open display") << '\n';
        return 1;
    }
    g_set_prgname(std::string(identity::kProductName).c_str());
    g_set_application_name(std::string(identity::kProductName).c_str());

    MainWindow window(window_settings(automation), dispatcher);
    window.add_window_operations(dispatcher);
    // Declared after the main window, so an open payment window goes first at the end.
    payment::PaymentWindows payments(window.native());
    payments.add_operation(dispatcher);
    // Declared after the main window, so no progress reaches it once it is gone.
    files::Transfers transfers(
        egress::build_transfer_allow_list(build_config::kApiHost, egress::loopback_api_port()),
        executor, files::downloads_folder_path(),
        [&window](const files::TransferProgress& progress) {
            window.deliver(files::kProgressEvent, files::progress_json(progress));
        });
    files::add_file_operations(dispatcher, transfers, files::downloads_folder_path());
    files::add_directory_picker(dispatcher, window.native());
    window.show();
    gtk_main();
    return 0;
}

} // namespace cinavo::app
