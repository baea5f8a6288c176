/*
 * Runs the subscription payment flow end to end: the JSON API starts a payment and returns a
 * redirect URL, the test plays the browser on the TLS gateway page, and the API then shows the
 * resulting payment, subscription and purchase. A payment starts as pending, and settling it as
 * paid is what creates or extends the subscription. Tests of one suite share a running service and
 * its database, so a bought subscription outlives the test that bought it.
 */
#include "service_fixture.hpp"

namespace devapi::testing {
namespace {

using nlohmann::json;

class Payments : public Service {
protected:
    static std::unique_ptr<httplib::SSLClient> gateway_client() {
        // Trust exactly the certificate the devapi made for itself.
        auto address = gateway_origin().substr(std::string("https://").size());
        auto colon = address.find(':');
        auto gateway = std::make_unique<httplib::SSLClient>(address.substr(0, colon),
                                                            std::stoi(address.substr(colon + 1)));
        // With verification on, a certificate mismatch gives an empty result rather than an HTTP
        // status, so callers must test the result before they read it.
        gateway->set_ca_cert_path((data_folder() / "gateway-cert.pem").c_str());
        gateway->enable_server_certificate_verification(true);
        return gateway;
    }

    // Leaves the status unchecked, so that a refusal comes back as its JSON body too; callers look
    // at "success" themselves.
    static json start(const std::string& token, const json& body) {
        auto result = client().Post("/api/v1/subscription-payments", bearer(token), body.dump(),
                                    "application/json");
        return body_of(result);
    }
};

TEST_F(Payments, PlansListTheThreeGateways) {
    auto data = body_of(client().Get("/api/v1/subscription-plans"))["data"];
    // Stops here on a wrong count, because the checks below index the gateways by position.
    ASSERT_EQ(data["gateways"].size(), 3u);
    EXPECT_EQ(data["gateways"][0]["driver"], "payping");
    EXPECT_EQ(data["gateways"][1]["driver"], "heleket");
    EXPECT_EQ(data["gateways"][2]["driver"], "nowpayments");
    for (const auto& plan : data["plans"]) {
        // Ids are strings although prices are integers; the same id goes back as plan_id when a
        // payment starts.
        EXPECT_TRUE(plan["id"].is_string());
        EXPECT_TRUE(plan["is_active"].is_boolean());
        EXPECT_TRUE(plan["price_irr"].is_number_integer());
        EXPECT_TRUE(plan["price_usd_cents"].is_number_integer());
    }
}

// Expects the account to have no active subscription at first, so no earlier test in this suite
// may settle a payment for it.
TEST_F(Payments, PaidThroughTheGatewayPageBecomesASubscriptionAndAPurchase) {
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    auto c = client();
    EXPECT_EQ(body_of(c.Get("/api/v1/subscription", bearer(token)))["data"]["is_active"], false);

    auto started = start(
        token,
        {{"plan_id", "2"}, {"gateway", "payping"}, {"return_url", "cinavo://subscription/result"}});
    ASSERT_EQ(started["success"], true) << started.dump();
    auto payment = started["data"]["payment"];
    EXPECT_EQ(payment["status"], "pending");
    EXPECT_EQ(payment["currency"], "IRR");
    // Asks for the key first, because operator[] on a mutable json object inserts null for a
    // missing key, and is_null alone would then pass.
    EXPECT_TRUE(payment.contains("amount_usd_cents") && payment["amount_usd_cents"].is_null());
    auto redirect = started["data"]["redirect_url"].get<std::string>();
    ASSERT_TRUE(redirect.starts_with(gateway_origin() + "/pay/")) << redirect;

    auto gateway = gateway_client();
    // Dropping the origin leaves path and query. The query already holds the secret, which is why
    // further parameters are added with an ampersand.
    auto page_path = redirect.substr(gateway_origin().size());
    auto shown = gateway->Get(page_path);
    ASSERT_TRUE(shown) << "TLS with the devapi's own certificate failed";
    EXPECT_EQ(shown->status, 200);
    EXPECT_NE(shown->body.find("پرداخت موفق"), std::string::npos);

    // Choosing on the page returns a form that submits itself. The choice alone settles nothing:
    // the payment is still pending when it is read after the forged post below.
    auto chosen = gateway->Get(page_path + "&choose=paid");
    EXPECT_NE(chosen->body.find("document.forms[0].submit()"), std::string::npos);
    // An escaped script tag given as the choice must not come back as markup in the page.
    EXPECT_EQ(gateway->Get(page_path + "&choose=%3Cscript%3E")->body.find("<script>"),
              std::string::npos);

    auto id = payment["id"].get<std::string>();
    // Skips the 7 characters of "secret=" and takes the rest, so the secret has to be the last
    // parameter of the redirect URL.
    auto secret = page_path.substr(page_path.find("secret=") + 7);
    auto forged = gateway->Post("/pay/" + id, "secret=wrong&outcome=paid",
                                "application/x-www-form-urlencoded");
    // A wrong secret is answered as if the payment did not exist, and leaves it pending.
    EXPECT_EQ(forged->status, 404);
    EXPECT_EQ(
        body_of(c.Get("/api/v1/subscription-payments/" + id, bearer(token)))["data"]["status"],
        "pending");

    auto paid = gateway->Post("/pay/" + id, "secret=" + secret + "&outcome=paid",
                              "application/x-www-form-urlencoded");
    // The return URL given at the start comes back with the payment id added. The client does not
    // follow redirects by default, so the 303 itself can be checked.
    EXPECT_EQ(paid->status, 303);
    EXPECT_EQ(paid->get_header_value("Location"), "cinavo://subscription/result?payment=" + id);

    auto settled = body_of(c.Get("/api/v1/subscription-payments/" + id, bearer(token)))["data"];
    EXPECT_EQ(settled["status"], "paid");
    EXPECT_TRUE(settled["reference_id"].is_string());
    EXPECT_TRUE(settled["paid_at"].is_string());

    auto subscription = body_of(c.Get("/api/v1/subscription", bearer(token)))["data"];
    EXPECT_EQ(subscription["is_active"], true);
    EXPECT_EQ(subscription["remaining_days"], 90);

    auto purchases = body_of(c.Get("/api/v1/subscription-purchases?per_page=20", bearer(token)));
    ASSERT_EQ(purchases["data"].size(), 1u);
    const auto& purchase = purchases["data"][0];
    EXPECT_EQ(purchase["id"], id);
    EXPECT_EQ(purchase["gateway"]["driver"], "payping");
    EXPECT_TRUE(purchase["gateway"]["name"].is_string());
    // Holds while this is the sole purchase; the second one below moves the end of the
    // subscription.
    EXPECT_EQ(purchase["ends_at"], subscription["ends_at"]);

    // Paying again from the same page changes nothing.
    auto again = gateway->Post("/pay/" + id, "secret=" + secret + "&outcome=failed",
                               "application/x-www-form-urlencoded");
    // The redirect is the same status as for a first payment, so it takes the API check below to
    // show that the failed outcome was ignored.
    EXPECT_EQ(again->status, 303);
    EXPECT_EQ(
        body_of(c.Get("/api/v1/subscription-payments/" + id, bearer(token)))["data"]["status"],
        "paid");

    // A second purchase extends the subscription instead of overlapping it.
    auto second = start(
        token,
        {{"plan_id", "1"}, {"gateway", "heleket"}, {"return_url", "cinavo://subscription/result"}});
    // The currency goes with the gateway: IRR for payping above, USD for heleket, where 299 cents
    // are 2.99 dollars.
    EXPECT_EQ(second["data"]["payment"]["currency"], "USD");
    EXPECT_EQ(second["data"]["payment"]["amount_usd_cents"], 299);
    auto second_id = second["data"]["payment"]["id"].get<std::string>();
    // The development route settles a payment without the gateway page or its secret.
    EXPECT_EQ(c.Post("/__dev/payments/" + second_id + "/settle", R"({"status": "paid"})",
                     "application/json")
                  ->status,
              200);
    subscription = body_of(c.Get("/api/v1/subscription", bearer(token)))["data"];
    // The 90 days of plan 2 plus 30 of plan 1 make 120.
    EXPECT_EQ(subscription["remaining_days"], 120);
    // Unlike the gateway page, this route refuses a changed outcome with a conflict.
    EXPECT_EQ(c.Post("/__dev/payments/" + second_id + "/settle", R"({"status": "failed"})",
                     "application/json")
                  ->status,
              409);
}

TEST_F(Payments, StartRefusesBadChoicesAndForeignPaymentsStayHidden) {
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    // The message shows which check refused the request. An array as plan_id gets the same message
    // as an unknown plan, and a missing return_url gets the general one.
    const std::pair<json, const char*> cases[] = {
        {{{"plan_id", "5"}, {"gateway", "payping"}, {"return_url", "cinavo://x"}},
         "پلن انتخاب‌شده معتبر نیست."},
        {{{"plan_id", "999"}, {"gateway", "payping"}, {"return_url", "cinavo://x"}},
         "پلن انتخاب‌شده معتبر نیست."},
        {{{"plan_id", "1"}, {"gateway", "bank"}, {"return_url", "cinavo://x"}},
         "درگاه پرداخت انتخاب‌شده معتبر نیست."},
        {{{"plan_id", "1"}, {"gateway", "payping"}},
         "اطلاعات ارسال‌شده معتبر نیست."},
        {{{"plan_id", json::array()}, {"gateway", "payping"}, {"return_url", "cinavo://x"}},
         "پلن انتخاب‌شده معتبر نیست."},
    };
    for (const auto& [body, message] : cases) {
        auto answer = start(token, body);
        EXPECT_EQ(answer["success"], false) << body.dump();
        EXPECT_EQ(answer["message"], message) << body.dump();
    }

    // A plan id sent as a number is accepted as well as the string form.
    auto started =
        start(token, {{"plan_id", 1}, {"gateway", "nowpayments"}, {"return_url", "cinavo://x"}});
    auto id = started["data"]["payment"]["id"].get<std::string>();
    auto other = sign_in("vip@cinavo.test", "cinavo-vip-1");
    // Another account's payment and a malformed id both answer 404, so the status does not reveal
    // that the payment exists.
    EXPECT_EQ(client().Get("/api/v1/subscription-payments/" + id, bearer(other))->status, 404);
    EXPECT_EQ(client().Get("/api/v1/subscription-payments/abc", bearer(other))->status, 404);
}

// Its own service, because the refused statement is planted in that service's database.
class PaymentFaults : public Payments {};

TEST_F(PaymentFaults, ARefusedSettlementLeavesNoTransactionOpen) {
    auto token = sign_in("user@cinavo.test", "cinavo-user-1");
    auto started = start(
        token,
        {{"plan_id", "2"}, {"gateway", "payping"}, {"return_url", "cinavo://subscription/result"}});
    auto id = started["data"]["payment"]["id"].get<std::string>();

    // A second connection, as another process on the same data folder would have, makes the
    // database refuse the subscription row after the payment row was already marked paid.
    Store other{(data_folder() / "devapi.sqlite3").string()};
    // The trigger is stored in the database file, so it also fires for the service's own
    // connection. RAISE(ABORT) undoes just the failing statement and keeps the transaction open,
    // which leaves the rollback to the service.
    other.exec("CREATE TRIGGER refuse_subscriptions BEFORE INSERT ON subscriptions "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto c = client();
    auto settle = [&](const char* status) {
        return c.Post("/__dev/payments/" + id + "/settle", json{{"status", status}}.dump(),
                      "application/json");
    };
    auto refused = settle("paid");
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(body_of(refused)["error_code"], "server_error");

    // Half a settlement is none: the payment is still pending, not paid without a subscription.
    EXPECT_EQ(
        body_of(c.Get("/api/v1/subscription-payments/" + id, bearer(token)))["data"]["status"],
        "pending");
    // A later write is committed, not swallowed by a transaction the failure left open.
    c.Post("/__dev/free-access", R"({"enabled": true})", "application/json");
    // Reading through the second connection matters: it sees committed data only, whereas the
    // service's connection would also see its own uncommitted write.
    ASSERT_EQ(other.setting("free_access"), "1");

    other.exec("DROP TRIGGER refuse_subscriptions");
    // The same payment can be settled now because the failed attempt left it pending.
    EXPECT_EQ(settle("paid")->status, 200);
    EXPECT_EQ(body_of(c.Get("/api/v1/subscription", bearer(token)))["data"]["is_active"], true);
}

} // namespace
} // namespace devapi::testing
