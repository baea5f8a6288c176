/*
 * Tables of addresses for the three decisions around a payment: whether a gateway address may be
 * opened, whether a navigation has reached the return address, and what to do with each navigation
 * in between. A `ReturnAddress` is parsed once and then compared with every address the window is
 * sent to; `judge_navigation` builds on it to follow, complete or refuse. Many entries are near
 * misses that a prefix or substring comparison would let through.
 */
#include "payment/payment_addresses.hpp"

#include <gtest/gtest.h>

namespace cinavo::payment {
namespace {

TEST(GatewayAddress, OnlyHttpsWithAHostIsOpened) {
    for (auto url : {"https://127.0.0.1:4443/pay/1?secret=x", "HTTPS://gateway.example/pay",
                     "https://gateway.example"})
        EXPECT_TRUE(check_gateway_address(url).ok()) << url;
    for (auto url : {"http://gateway.example/pay", "cinavo://localhost/", "file:///etc/passwd",
                     "data:text/html,<h1>x</h1>", "javascript:alert(1)", "https:///pay",
                     "https:pay", "/pay/1", "", "about:blank"}) {
        auto checked = check_gateway_address(url);
        ASSERT_FALSE(checked.ok()) << url;
        EXPECT_EQ(checked.error().message, kNotAGatewayAddress);
    }
    // Length 20 is the 18 characters up to the slash, the NUL and `x`. Cut at the NUL, the address
    // would pass, so the NUL itself must cause the refusal.
    EXPECT_FALSE(check_gateway_address(std::string("https://a.example/\0x", 20)).ok());
}

TEST(ReturnAddress, SameSchemeHostAndPathWithAnyQueryIsReached) {
    auto address = ReturnAddress::parse("cinavo://subscription/result");
    ASSERT_TRUE(address.ok());
    // Scheme and host ignore case, and `%74` is an escaped `t`, so `resul%74` names the same path.
    // Query and fragment play no part.
    for (auto url : {"cinavo://subscription/result", "cinavo://subscription/result?payment=42",
                     "cinavo://subscription/result?payment=42&status=paid#top",
                     "CINAVO://subscription/result?payment=1", "cinavo://Subscription/result",
                     "cinavo://subscription/result?", "cinavo://subscription/resul%74"})
        EXPECT_TRUE(address.value().reached_by(url)) << url;
    // The path keeps its case, unlike the host, and a trailing slash, user name or port makes a
    // different address. The return address inside another address's query does not count.
    for (auto url : {"cinavo://subscription/result-x?payment=1", "cinavo://subscription/resultx",
                     "cinavo://subscription/result/", "cinavo://subscription/result/extra",
                     "cinavo://subscription/Result",
                     "cinavo://subscription/other?next=cinavo://subscription/result",
                     "cinavo://evil@subscription/result", "cinavo://subscription:1/result",
                     "cinavo://subscription.evil/result", "cinavo://localhost/subscription/result",
                     "cinavox://subscription/result", "https://subscription/result",
                     "https://evil.example/?cinavo://subscription/result",
                     "cinavo:subscription/result", "", "not a url"})
        EXPECT_FALSE(address.value().reached_by(url)) << url;
}

TEST(ReturnAddress, MustBeAnAbsoluteAddressWithAHost) {
    for (auto url : {"", "/subscription/result", "cinavo:result", "subscription/result"}) {
        auto parsed = ReturnAddress::parse(url);
        ASSERT_FALSE(parsed.ok()) << url;
        EXPECT_EQ(parsed.error().message, kNotAReturnAddress);
    }
}

TEST(PaymentNavigation, WebPagesLoadTheReturnAddressCompletesEverythingElseIsRefused) {
    auto address = ReturnAddress::parse("cinavo://subscription/result");
    ASSERT_TRUE(address.ok());
    struct Case {
        const char* url;
        Navigation expected;
    };
    // Plain `http` is followed here although the first gateway address must be https. The app's
    // own pages share the return address's scheme, so the scheme alone cannot decide, and `about:`
    // is admitted for two exact addresses, not as a whole.
    for (auto [url, expected] : std::initializer_list<Case>{
             {"https://127.0.0.1:4443/pay/1", Navigation::Follow},
             {"http://bank.example/3ds", Navigation::Follow},
             {"about:blank", Navigation::Follow},
             {"about:srcdoc", Navigation::Follow},
             {"cinavo://subscription/result?payment=7", Navigation::Complete},
             {"cinavo://localhost/", Navigation::Refuse},
             {"cinavo://localhost/subscription/result", Navigation::Refuse},
             {"cinavo://subscription/result-x", Navigation::Refuse},
             {"file:///etc/passwd", Navigation::Refuse},
             {"data:text/html,<script>alert(1)</script>", Navigation::Refuse},
             {"blob:https://127.0.0.1:4443/0b2e", Navigation::Refuse},
             {"javascript:alert(1)", Navigation::Refuse},
             {"about:config", Navigation::Refuse},
             {"", Navigation::Refuse},
         })
        EXPECT_EQ(judge_navigation(address.value(), url), expected) << url;
}

} // namespace
} // namespace cinavo::payment
