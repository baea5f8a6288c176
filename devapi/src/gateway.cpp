#include "gateway.hpp"

#include "payments.hpp"
#include "route.hpp"

#include <sodium.h>

namespace devapi {

namespace {

std::string escape_html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string page(const std::string& body) {
    return "<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>درگاه پرداخت "
           "آزمایشی</title><style>body{font-family:sans-serif;background:#0f1320;color:#eef;"
           "display:flex;justify-content:center;padding:40px}main{max-width:420px;width:100%;"
           "background:#181d2e;border-radius:12px;padding:24px}button{width:100%;height:48px;"
           "margin-top:12px;border:0;border-radius:10px;font-size:16px;cursor:pointer}"
           ".paid{background:#2ecc71}.failed{background:#e74c3c;color:#fff}</style></head><body>"
           "<main>" +
           body + "</main></body></html>";
}

bool secret_matches(const Payment& payment, const std::string& secret) {
    return secret.size() == payment.gateway_secret.size() &&
           sodium_memcmp(secret.data(), payment.gateway_secret.data(), secret.size()) == 0;
}

std::optional<Payment> payment_for(Store& store, const httplib::Request& req,
                                   const std::string& secret) {
    std::int64_t id = 0;
    try {
        id = std::stoll(req.matches[1]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto payment = find_payment(store, id);
    if (!payment || !secret_matches(*payment, secret)) {
        return std::nullopt;
    }
    return payment;
}

void not_found(httplib::Response& res) {
    res.status = 404;
    res.set_content(page("<h1>پرداخت پیدا نشد.</h1>"), "text/html; charset=utf-8");
}

std::string amount_text(const Payment& payment) {
    if (payment.currency == "USD" && payment.amount_usd_cents) {
        auto cents = *payment.amount_usd_cents;
        return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
               std::to_string(cents % 100) + " دلار";
    }
    return std::to_string(payment.amount_irr / 10) + " تومان";
}

} // namespace

void add_gateway_routes(httplib::SSLServer& server, Context& context) {
    server.Get(R"(/pay/([0-9]+))", with_store(context, [](const httplib::Request& req,
                                                          httplib::Response& res, Call& call) {
                   auto payment = payment_for(call.store(), req, req.get_param_value("secret"));
                   if (!payment) {
                       not_found(res);
                       return;
                   }
                   std::string body = "<h1>درگاه پرداخت آزمایشی</h1><p>" +
                                      escape_html(payment->plan_name) +
                                      "</p><p>مبلغ: " + amount_text(*payment) + "</p>";
                   if (payment->status != "pending") {
                       body += "<p>وضعیت این پرداخت قبلاً مشخص شده است.</p><a href=\"" +
                               escape_html(return_address(*payment)) + "\">بازگشت به سیناوو</a>";
                   } else {
                       auto form = [&](const char* outcome, const char* label) {
                           return "<form method=\"post\" action=\"/pay/" +
                                  std::to_string(payment->id) +
                                  "\"><input type=\"hidden\" name=\"secret\" value=\"" +
                                  escape_html(payment->gateway_secret) +
                                  "\"><input type=\"hidden\" name=\"outcome\" value=\"" + outcome +
                                  "\"><button class=\"" + outcome + "\" type=\"submit\">" + label +
                                  "</button></form>";
                       };
                       body += form("paid", "پرداخت موفق") + form("failed", "پرداخت ناموفق");
                       // Lets a test that cannot click inside a native window choose the outcome.
                       auto automatic = req.get_param_value("choose");
                       if (automatic == "paid" || automatic == "failed") {
                           body += std::string("<script>document.forms[") +
                                   (automatic == "paid" ? "0" : "1") + "].submit()</script>";
                       }
                   }
                   res.set_content(page(body), "text/html; charset=utf-8");
               }));

    server.Post(R"(/pay/([0-9]+))", with_store(context, [](const httplib::Request& req,
                                                           httplib::Response& res, Call& call) {
                    auto& store = call.store();
                    auto payment = payment_for(store, req, req.get_param_value("secret"));
                    auto outcome = req.get_param_value("outcome");
                    if (!payment || (outcome != "paid" && outcome != "failed")) {
                        not_found(res);
                        return;
                    }
                    if (payment->status == "pending") {
                        settle_payment(store, payment->id, outcome);
                    }
                    res.set_redirect(return_address(*payment), 303);
                }));
}

} // namespace devapi
