/*
 * Turns JSON argument objects into request specs through read_request_spec and checks the outcome
 * field by field, with no network or event loop involved. One test covers what a full and a
 * minimal object yield; the other feeds in objects with one malformed part and expects a failed
 * result for each of them.
 */
#include "egress/egress_operations.hpp"

#include <gtest/gtest.h>

namespace cinavo::egress {
namespace {

using bridge::Json;

TEST(ReadRequestSpec, ReadsTheOpenArguments) {
    auto spec = read_request_spec(
        {{"method", "POST"},
         {"url", "http://127.0.0.1:8080/api/v1/auth/token"},
         {"headers", Json::array({Json::array({"Content-Type", "application/json"}),
                                  Json::array({"X-A", ""})})},
         {"body", "eyJhIjoxfQ=="},
         {"maxRedirections", 0},
         {"connectTimeout", 2500}});
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec.value().method, "POST");
    ASSERT_EQ(spec.value().headers.size(), 2u);
    EXPECT_EQ(spec.value().headers[0].second, "application/json");
    // The body travels as base64 and comes out decoded, here as seven bytes of JSON.
    EXPECT_EQ(spec.value().body, std::optional<std::string>("{\"a\":1}"));
    // A limit of 0 has to arrive as a set value, because an absent limit is left unset, as the
    // bare request below shows.
    EXPECT_EQ(spec.value().max_redirections, std::optional<long>(0));
    EXPECT_EQ(spec.value().connect_timeout_ms, std::optional<long>(2500));

    // An empty body string counts as no body, the same as leaving the field out.
    auto bare = read_request_spec({{"method", "GET"}, {"url", "u"}, {"body", ""}});
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare.value().body);
    EXPECT_FALSE(bare.value().max_redirections);
    EXPECT_FALSE(bare.value().connect_timeout_ms);
}

TEST(ReadRequestSpec, RefusesMalformedHeadersAndBodies) {
    // A header must be an array of exactly two strings, and a body must be valid base64. "abc"
    // uses permitted characters but has length 3, which is no multiple of four.
    const Json refused[] = {
        {{"method", "GET"}, {"url", "u"}, {"headers", Json::array({"Content-Type: x"})}},
        {{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"only-name"})})}},
        {{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"a", "b", "c"})})}},
        {{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::array({"a", 1})})}},
        {{"method", "GET"}, {"url", "u"}, {"headers", Json::array({Json::object()})}},
        {{"method", "GET"}, {"url", "u"}, {"body", "not base64!"}},
        {{"method", "GET"}, {"url", "u"}, {"body", "abc"}},
    };
    for (const auto& args : refused)
        EXPECT_FALSE(read_request_spec(args)) << args;
}

} // namespace
} // namespace cinavo::egress
