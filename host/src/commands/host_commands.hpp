#pragma once

#include "bridge/dispatcher.hpp"
#include "commands/download_address.hpp"
#include "credentials/credential_store.hpp"
#include "platform/executor.hpp"

#include <string>
#include <string_view>

namespace cinavo::commands {

// The sentences the page shows when a blocking store job itself fails.
inline constexpr std::string_view kReadFailed = "خواندن اطلاعات ورود انجام نشد.";
inline constexpr std::string_view kSaveFailed = "ذخیرهٔ اطلاعات ورود انجام نشد.";
inline constexpr std::string_view kClearFailed =
    "پاک‌سازی اطلاعات ورود انجام نشد.";
// Refused before the store is touched, worded like the bridge's own argument errors.
inline constexpr std::string_view kTokenWithNul =
    "invalid arguments for `set_access_token`: argument `token` must not contain a NUL character";
inline constexpr std::string_view kInvalidDownloadUrl = "آدرس دانلود معتبر نیست.";
inline constexpr std::string_view kDownloadPageFailed = "صفحهٔ دانلود باز نشد.";

void add_platform_command(bridge::Dispatcher& dispatcher, std::string_view platform);

// The store lives as long as the dispatcher; its calls run on the blocking pool and the answer
// comes back on the main thread.
void add_token_commands(bridge::Dispatcher& dispatcher, credentials::CredentialStore& store,
                        platform::Executor& executor);

// What the installer hand-off accepts and whom it hands the address to.
struct DownloadHandOff {
    // The build's GitHub web origin followed by kReleaseDownloadPath.
    std::string prefix;
    DesktopPlatform platform;
    std::string opener;
};

// Checks the address on the calling thread and runs the opener on the blocking pool, so the
// window stays responsive until the system has taken the address.
void add_download_command(bridge::Dispatcher& dispatcher, platform::Executor& executor,
                          DownloadHandOff hand_off);

} // namespace cinavo::commands
