/*
 * Serves the subscription API: it lists plans, records purchases and reports a user's current
 * access. A purchase starts as a pending payment row, and the reply carries a redirect to the
 * gateway page. settle_payment later marks that row failed, or marks it paid and adds the
 * subscription row that subscription_json and the purchase list read. Handlers reach the database
 * through their Call, and times are compared as text, so stored times must share the format of
 * now_iso. Refusals are thrown as ApiError rather than written to the response.
 */
#include "crypto.hpp"
#include "payments.hpp"
#include "routes.hpp"

#include <array>
#include <cmath>

namespace devapi {

namespace {

// The currency decides which price applies: for USD the payment route stores an amount in cents,
// for IRR it leaves that column null.
struct Gateway {
    const char* driver;
    const char* name;
    const char* currency;
};

constexpr std::array gateways{
    Gateway{"payping", "پی‌پینگ (ریالی)", "IRR"},
    Gateway{"heleket", "هلکت (رمزارز)", "USD"},
    Gateway{"nowpayments", "نوپیمنتس (رمزارز)", "USD"},
};

// Returns a pointer into the static table, so it stays valid and is not to be freed; an unknown
// driver gives null, which callers must check.
const Gateway* find_gateway(const std::string& driver) {
    for (const auto& gateway : gateways) {
        if (driver == gateway.driver) {
            return &gateway;
        }
    }
    return nullptr;
}

// Rounds up, so a part of a day counts as a whole one: 90000 seconds is about 1.04 days and gives
// 2, and a single remaining second gives 1.
std::int64_t days_between(std::int64_t from, std::int64_t to) {
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(to - from) / 86400.0));
}

json subscription_json(Store& store, const User& user) {
    auto now = now_iso();
    auto current = store.prepare(
        "SELECT MIN(starts_at), MAX(ends_at) FROM subscriptions WHERE user_id = ? AND ends_at > ?");
    current.bind(1, user.id).bind(2, now).step();
    // The aggregates return one row even when no subscription matches, with nulls in it. The null
    // test has to come first, because text(0) would then be empty and sort before now. The start
    // test keeps a subscription that lies wholly in the future from counting as active.
    if (!current.is_null(1) && current.text(0) <= now) {
        auto ends = current.text(1);
        // The end is the latest of all unexpired rows, so remaining_days includes extensions
        // already paid for that have not begun.
        return json{{"is_active", true},
                    {"remaining_days", days_between(unix_now(), unix_from_iso(ends))},
                    {"starts_at", current.text(0)},
                    {"ends_at", ends}};
    }
    // Without an active subscription, the dates of the row that ends last are still reported, or
    // nulls if the user has none. Only the first row is read.
    auto last = store.prepare(
        "SELECT starts_at, ends_at FROM subscriptions WHERE user_id = ? ORDER BY ends_at DESC");
    last.bind(1, user.id);
    bool any = last.step();
    return json{{"is_active", false},
                {"remaining_days", 0},
                {"starts_at", any ? json(last.text(0)) : json(nullptr)},
                {"ends_at", any ? json(last.text(1)) : json(nullptr)}};
}

std::int64_t id_from(const httplib::Request& req) {
    try {
        return std::stoll(req.matches[1]);
    } catch (const std::exception&) {
        // Text that is not a number and a number too large for 64 bits both end here, so a
        // malformed id gets the same answer as an unknown one.
        throw ApiError{404, "پرداخت پیدا نشد.", "not_found"};
    }
}

} // namespace

std::optional<Payment> find_payment(Store& store, std::int64_t id) {
    auto statement = store.prepare(
        "SELECT p.id, p.user_id, p.status, p.return_url, p.gateway_secret, pl.name, p.amount_irr, "
        "p.amount_usd_cents, p.currency FROM payments p JOIN plans pl ON pl.id = p.plan_id "
        "WHERE p.id = ?");
    statement.bind(1, id);
    if (!statement.step()) {
        return std::nullopt;
    }
    // Columns are passed by position, so the select list and these initialisers must change
    // together. The dollar amount stays optional because it is null for payments in rials.
    return Payment{statement.integer(0), statement.integer(1),
                   statement.text(2),    statement.text(3),
                   statement.text(4),    statement.text(5),
                   statement.integer(6), statement.optional_integer(7),
                   statement.text(8)};
}

// The id must belong to an existing payment, since the result of step() is not checked. The routes
// below call it just after inserting or finding the row.
json payment_json(Store& store, std::int64_t id) {
    auto statement = store.prepare(
        "SELECT p.id, pl.name, pl.duration_months, p.amount_irr, p.amount_usd_cents, p.currency, "
        "p.status, p.reference_id, p.paid_at, p.gateway FROM payments p JOIN plans pl "
        "ON pl.id = p.plan_id WHERE p.id = ?");
    statement.bind(1, id).step();
    auto optional = [&](int column) {
        return statement.is_null(column) ? json(nullptr) : json(statement.text(column));
    };
    return json{
        {"id", std::to_string(statement.integer(0))},
        {"plan_name", statement.text(1)},
        {"duration_months", statement.integer(2)},
        {"amount_irr", statement.integer(3)},
        {"amount_usd_cents", statement.is_null(4) ? json(nullptr) : json(statement.integer(4))},
        {"currency", statement.text(5)},
        {"status", statement.text(6)},
        {"reference_id", optional(7)},
        {"paid_at", optional(8)},
        {"gateway", statement.text(9)}};
}

// A status other than "failed" takes the paid path, so callers must pass nothing but a final
// result. The pending check and the updates are separate statements, so the store's lock has to be
// held throughout.
void settle_payment(Store& store, std::int64_t id, const std::string& status) {
    auto payment = find_payment(store, id);
    if (!payment) {
        throw ApiError{404, "پرداخت پیدا نشد.", "not_found"};
    }
    // A payment is settled once: a repeated notice gets 409 instead of adding a second
    // subscription.
    if (payment->status != "pending") {
        throw ApiError{409, "وضعیت این پرداخت قبلاً مشخص شده است.", "already_settled"};
    }
    auto now = now_iso();
    if (status == "failed") {
        store.prepare("UPDATE payments SET status = 'failed' WHERE id = ?").bind(1, id).run();
        return;
    }
    auto months = store.prepare(
        "SELECT pl.duration_months FROM payments p JOIN plans pl ON pl.id = p.plan_id "
        "WHERE p.id = ?");
    months.bind(1, id).step();
    // A purchase made during an active subscription extends it rather than overlapping it.
    auto latest = store.prepare("SELECT MAX(ends_at) FROM subscriptions WHERE user_id = ?");
    latest.bind(1, payment->user_id).step();
    auto starts = !latest.is_null(0) && latest.text(0) > now ? latest.text(0) : now;
    // A month counts as 30 days, not a calendar month. With 10 days left on the current
    // subscription, a 3-month plan starts on day 10 and ends on day 100; if the last one has
    // expired, it runs from now to day 90.
    auto ends = iso_after_days(starts, months.integer(0) * 30);
    auto reference = "CNV-" + random_hex(5);
    // The two writes must land together, or a failure between them would leave a paid payment with
    // no subscription. The failed path above needs no transaction, being a single update.
    Transaction transaction{store};
    store.prepare("UPDATE payments SET status = 'paid', paid_at = ?, reference_id = ? WHERE id = ?")
        .bind_all({now, reference, id})
        .run();
    store
        .prepare("INSERT INTO subscriptions(user_id, payment_id, starts_at, ends_at, created_at) "
                 "VALUES(?, ?, ?, ?, ?)")
        .bind_all({payment->user_id, id, starts, ends, now})
        .run();
    transaction.commit();
}

// Keeps a query the address already has: without a "?" it gains "?payment=42", with one it gains
// "&payment=42".
std::string return_address(const Payment& payment) {
    auto separator = payment.return_url.find('?') == std::string::npos ? "?" : "&";
    return payment.return_url + separator + "payment=" + std::to_string(payment.id);
}

void add_subscription_routes(httplib::Server& server, Context& context) {
    server.Get("/api/v1/access-policy",
               route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                   // A setting that was never stored compares unequal to "1", so free access is
                   // off by default.
                   bool free = call.store().setting("free_access") == "1";
                   send_json(res, 200, envelope({{"is_free_access_enabled", free}}));
               }));

    server.Get("/api/v1/subscription",
               route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                   const auto& user = call.user();
                   send_json(res, 200, envelope(subscription_json(call.store(), user)));
               }));

    server.Get("/api/v1/subscription-plans",
               route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                   // Inactive plans are listed too, marked by is_active; the payment route refuses
                   // them.
                   auto statement = call.store().prepare(
                       "SELECT id, name, duration_months, price_irr, price_usd_cents, is_active "
                       "FROM plans ORDER BY position");
                   json plans = json::array();
                   while (statement.step()) {
                       plans.push_back({{"id", std::to_string(statement.integer(0))},
                                        {"name", statement.text(1)},
                                        {"duration_months", statement.integer(2)},
                                        {"price_irr", statement.integer(3)},
                                        {"price_usd_cents", statement.integer(4)},
                                        {"is_active", statement.integer(5) != 0}});
                   }
                   json drivers = json::array();
                   for (const auto& gateway : gateways) {
                       drivers.push_back({{"driver", gateway.driver}, {"name", gateway.name}});
                   }
                   send_json(res, 200, envelope({{"plans", plans}, {"gateways", drivers}}));
               }));

    // The handler captures context by reference for gateway_origin, so the Context must outlive
    // the server.
    server.Post(
        "/api/v1/subscription-payments",
        route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
            auto body = parse_json_body(req);
            const auto& user = call.user();
            auto& store = call.store();
            // A missing field becomes a JSON null here, so it fails the type checks below with its
            // own error. The plan is checked first, then the gateway, then the address, and the
            // first failure is the one reported.
            auto plan_id = body.value("plan_id", json());
            auto driver = body.value("gateway", json());
            auto return_url = body.value("return_url", json());
            ApiError invalid_plan{422, "پلن انتخاب‌شده معتبر نیست.",
                                  "invalid_plan", json{{"plan_id", {"unknown or inactive plan"}}}};
            if (!plan_id.is_string() && !plan_id.is_number_integer()) {
                throw invalid_plan;
            }
            auto plan =
                store.prepare("SELECT id, price_irr, price_usd_cents FROM plans WHERE id = ? "
                              "AND is_active = 1");
            // An id may come as a number or a string. A string is bound as text and left to SQLite
            // to match against the column, so text that isn't a number simply finds no plan.
            plan.bind(1, plan_id.is_string() ? SqlValue{plan_id.get<std::string>()}
                                             : SqlValue{plan_id.get<std::int64_t>()});
            if (!plan.step()) {
                throw invalid_plan;
            }
            const Gateway* gateway =
                driver.is_string() ? find_gateway(driver.get<std::string>()) : nullptr;
            if (gateway == nullptr) {
                throw ApiError{422,
                               "درگاه پرداخت انتخاب‌شده معتبر نیست.",
                               "invalid_gateway", json{{"gateway", {"unknown gateway"}}}};
            }
            // The type test must come first, because get<std::string>() throws on other JSON
            // types. The limit of 500 is in bytes, not letters.
            if (!return_url.is_string() || return_url.get<std::string>().empty() ||
                return_url.get<std::string>().size() > 500 ||
                return_url.get<std::string>().find("://") == std::string::npos) {
                throw ApiError{422, texts::invalid_input, "invalid_return_url",
                               json{{"return_url", {"must be an absolute address"}}}};
            }
            // Wrapped in a string_view to compare the characters; == on the bare pointer would
            // compare addresses.
            bool in_dollars = std::string_view(gateway->currency) == "USD";
            auto secret = random_hex(16);
            // Prices are copied from the plan, so a later price change does not alter this
            // payment. The rial amount is stored even when the gateway charges in dollars.
            store
                .prepare("INSERT INTO payments(user_id, plan_id, gateway, amount_irr, "
                         "amount_usd_cents, currency, status, return_url, "
                         "gateway_secret, created_at) "
                         "VALUES(?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?)")
                .bind_all({user.id, plan.integer(0), gateway->driver, plan.integer(1),
                           in_dollars ? SqlValue{plan.integer(2)} : SqlValue{nullptr},
                           gateway->currency, return_url.get<std::string>(), secret, now_iso()})
                .run();
            // Must be read before another insert on this connection, which would replace it.
            auto id = store.last_insert_id();
            auto redirect =
                context.gateway_origin + "/pay/" + std::to_string(id) + "?secret=" + secret;
            send_json(res, 201,
                      envelope({{"payment", payment_json(store, id)}, {"redirect_url", redirect}}));
        }));

    server.Get(R"(/api/v1/subscription-payments/([^/]+))",
               route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                   const auto& user = call.user();
                   auto payment = find_payment(call.store(), id_from(req));
                   // Another user's payment gets the same 404 as a missing one, so the reply does
                   // not reveal that the id exists.
                   if (!payment || payment->user_id != user.id) {
                       throw ApiError{404, "پرداخت پیدا نشد.", "not_found"};
                   }
                   send_json(res, 200, envelope(payment_json(call.store(), payment->id)));
               }));

    server.Get("/api/v1/subscription-purchases",
               route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                   reject_unknown_params(req, {"per_page", "page"});
                   auto per_page = integer_param(req, "per_page", 20, 1, 100);
                   auto page = integer_param(req, "page", 1, 1, 100000);
                   const auto& user = call.user();
                   auto& store = call.store();
                   // The null filter matches the inner join below, which drops subscriptions
                   // without a payment; otherwise the total would exceed the rows that can be
                   // listed.
                   auto count =
                       store.prepare("SELECT COUNT(*) FROM subscriptions WHERE user_id = ? "
                                     "AND payment_id IS NOT NULL");
                   count.bind(1, user.id).step();
                   // The id breaks ties between equal paid_at values, which keeps rows from
                   // switching pages between requests.
                   auto statement = store.prepare(
                       "SELECT p.id, pl.name, pl.duration_months, p.gateway, p.amount_irr, "
                       "p.amount_usd_cents, p.currency, p.reference_id, p.paid_at, s.starts_at, "
                       "s.ends_at FROM subscriptions s JOIN payments p ON p.id = s.payment_id "
                       "JOIN plans pl ON pl.id = p.plan_id WHERE s.user_id = ? "
                       "ORDER BY p.paid_at DESC, p.id DESC LIMIT ? OFFSET ?");
                   // Pages count from 1, so page 3 with 20 per page skips 40 rows. A page past the
                   // end gives an empty list, not an error.
                   statement.bind_all({user.id, per_page, (page - 1) * per_page});
                   json purchases = json::array();
                   while (statement.step()) {
                       // A stored driver may no longer be in the table; its name then falls back
                       // to the driver itself.
                       const Gateway* gateway = find_gateway(statement.text(3));
                       purchases.push_back(
                           {{"id", std::to_string(statement.integer(0))},
                            {"plan_name", statement.text(1)},
                            {"duration_months", statement.integer(2)},
                            {"gateway",
                             {{"driver", statement.text(3)},
                              {"name", gateway != nullptr ? gateway->name : statement.text(3)}}},
                            {"amount_irr", statement.integer(4)},
                            {"amount_usd_cents",
                             statement.is_null(5) ? json(nullptr) : json(statement.integer(5))},
                            {"currency", statement.text(6)},
                            {"reference_id", statement.text(7)},
                            {"purchased_at", statement.text(8)},
                            {"starts_at", statement.text(9)},
                            {"ends_at", statement.text(10)}});
                   }
                   send_json(res, 200,
                             envelope(std::move(purchases),
                                      pagination_meta(page, per_page, count.integer(0))));
               }));
}

} // namespace devapi
