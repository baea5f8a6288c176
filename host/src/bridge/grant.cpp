#include "bridge/grant.hpp"

#include "app/app_grant.hpp"
#include "app/window_grant.hpp"
#include "egress/egress_grant.hpp"
#include "files/files_grant.hpp"
#include "payment/payment_grant.hpp"

#include <algorithm>
#include <array>

namespace cinavo::bridge {
namespace {

constexpr std::array<std::string_view, 5> kHostCommands{
    "desktop_platform",   "get_access_token",  "set_access_token",
    "clear_access_token", "open_app_download",
};

template <std::size_t... Sizes>
constexpr auto join(const std::array<std::string_view, Sizes>&... lists) {
    std::array<std::string_view, (Sizes + ...)> joined{};
    auto out = joined.begin();
    ((out = std::copy(lists.begin(), lists.end(), out)), ...);
    return joined;
}

// Each service declares the operations it offers beside its own code; only these can be
// registered with the dispatcher or called from the page.
constexpr auto kGrant = join(app::kAppGrant, app::kWindowGrant, app::kEventGrant,
                             egress::kEgressGrant, payment::kPaymentGrant, files::kFilesGrant);

} // namespace

bool is_host_command(std::string_view name) {
    return std::find(kHostCommands.begin(), kHostCommands.end(), name) != kHostCommands.end();
}

bool is_granted(std::string_view name) {
    return std::find(kGrant.begin(), kGrant.end(), name) != kGrant.end();
}

std::span<const std::string_view> granted_operations() {
    return kGrant;
}

} // namespace cinavo::bridge
