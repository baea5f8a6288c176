#pragma once

#include <array>
#include <string_view>

namespace cinavo::payment {

inline constexpr std::array<std::string_view, 1> kPaymentGrant{
    "payment_window.open",
};

} // namespace cinavo::payment
