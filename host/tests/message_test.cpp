/*
 * Pins how `decode_message` turns the text of a bridge call into a name and an arguments object,
 * and which error each refusal carries. Depth and size are tried at the last accepted value and
 * one past it. Texts that break several rules at once show which check decides first: size comes
 * before parsing, and depth is noticed while the text is still being read.
 */
#include "bridge/message.hpp"

#include <gtest/gtest.h>

namespace cinavo::bridge {
namespace {

// A call whose `args` hold `levels` nested containers of the given kind; the whole message then
// nests `levels + 2` deep (the message object and `args` itself).
std::string nested_call(int levels, bool objects) {
    std::string open = objects ? R"({"a":)" : "[";
    std::string close = objects ? "}" : "]";
    std::string text = R"({"name":"desktop_platform","args":{"v":)";
    for (int i = 0; i < levels; ++i)
        text += open;
    // One level of arrays gives `"args":{"v":[1]}`, which is three deep with the message object.
    text += "1";
    for (int i = 0; i < levels; ++i)
        text += close;
    return text + "}}";
}

TEST(BridgeMessage, AcceptsNestingUpToTheLimitAndRefusesOneLevelMore) {
    for (bool objects : {false, true}) {
        // The message and `args` already use two levels, so minus 2 lands on the limit and minus 1
        // goes one past it.
        auto at_limit = decode_message(nested_call(kMaxMessageDepth - 2, objects));
        ASSERT_TRUE(at_limit) << objects;
        EXPECT_EQ(at_limit.value().name, "desktop_platform");

        auto over = decode_message(nested_call(kMaxMessageDepth - 1, objects));
        ASSERT_FALSE(over) << objects;
        EXPECT_EQ(over.error().message, "the bridge call is nested too deeply");
    }
}

// Deep enough to exhaust the stack of any recursive copy, print or comparison.
TEST(BridgeMessage, RefusesHostileNestingWithoutBuildingIt) {
    const int hostile = 150'000;
    // The last two texts are never closed, yet the depth error is expected: the limit has to trip
    // before the end of the text shows it to be malformed.
    const std::string cases[] = {
        nested_call(hostile, false),
        nested_call(hostile, true),
        std::string(hostile, '['),
        R"({"name":"desktop_platform","args":)" + std::string(hostile, '['),
    };
    for (const auto& text : cases) {
        auto decoded = decode_message(text);
        ASSERT_FALSE(decoded) << text.substr(0, 60);
        EXPECT_EQ(decoded.error().message, "the bridge call is nested too deeply");
    }
}

TEST(BridgeMessage, BoundsTheSizeBeforeParsing) {
    const std::string head = R"({"name":"http.fetch","args":{"body":")";
    const std::string tail = "\"}}";
    // The padding fills what head and tail leave over, giving valid JSON of exactly the largest
    // size.
    std::string fits = head + std::string(kMaxMessageBytes - head.size() - tail.size(), 'A') + tail;
    ASSERT_EQ(fits.size(), kMaxMessageBytes);
    auto decoded = decode_message(fits);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().args["body"].get_ref<const std::string&>().size(),
              fits.size() - head.size() - tail.size());

    // One byte more is refused whatever it holds, even text that is not JSON at all.
    for (const auto& text : {fits + " ", std::string(kMaxMessageBytes + 1, '[')}) {
        // The run of brackets would otherwise earn a depth or syntax error, so this message shows
        // that size is judged first.
        auto refused = decode_message(text);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "the bridge call is too large");
    }
}

TEST(BridgeMessage, RefusesMalformedCalls) {
    const std::string_view cases[] = {
        "",
        "not json",
        "[]",
        "null",
        "\"desktop_platform\"",
        R"({"args":{}})",
        R"({"name":7})",
        R"({"name":null})",
        R"({"name":["desktop_platform"]})",
        R"({"name":"desktop_platform"} trailing)",
        R"({"name":"desktop_platform","args":{})",
        "{\"name\":\"desk\xff\"}",               // not UTF-8
        "{\"name\":\"\xc3\"}",                   // cut UTF-8 sequence
        "{\"name\":\"\xed\xa0\x80\"}",           // an encoded surrogate
        R"({"name":"x","args":{"t":"\ud800"}})", // a lone surrogate escape
    };
    for (auto text : cases) {
        auto decoded = decode_message(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message, "malformed bridge call") << text;
    }
}

TEST(BridgeMessage, ArgumentsAreOneObject) {
    for (auto args : {"[]", "\"x\"", "1", "true", "[{}]"}) {
        // Each value is valid JSON, so the refusal concerns its type and can name the command.
        std::string text = std::string(R"({"name":"set_access_token","args":)") + args + "}";
        auto decoded = decode_message(text);
        ASSERT_FALSE(decoded) << args;
        EXPECT_EQ(decoded.error().message,
                  "the arguments of `set_access_token` must be one object");
    }
    // Missing and null arguments both become an empty object, and the order of the keys does not
    // matter.
    for (auto text : {R"({"name":"app.name"})", R"({"name":"app.name","args":null})",
                      R"({"args":{},"name":"app.name"})"}) {
        auto decoded = decode_message(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(decoded.value().name, "app.name");
        EXPECT_EQ(decoded.value().args, Json::object()) << text;
    }
    auto decoded = decode_message(R"({"name":"set_access_token","args":{"token":"a\u0000b"}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value().args["token"], Json(std::string("a\0b", 3)));
}

} // namespace
} // namespace cinavo::bridge
