#pragma once

#include "api.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace devapi {

struct Payment {
    std::int64_t id = 0;
    std::int64_t user_id = 0;
    std::string status;
    std::string return_url;
    std::string gateway_secret;
    std::string plan_name;
    std::int64_t amount_irr = 0;
    std::optional<std::int64_t> amount_usd_cents;
    std::string currency;
};

// Both must be called with the store lock held.
std::optional<Payment> find_payment(Store& store, std::int64_t id);
// Moves a pending payment to `paid` or `failed`; a paid one starts or extends the
// subscription. Throws ApiError 409 when the payment was already settled.
void settle_payment(Store& store, std::int64_t id, const std::string& status);
json payment_json(Store& store, std::int64_t id);
// The address the gateway page sends the user back to, with the payment id added.
std::string return_address(const Payment& payment);

} // namespace devapi
