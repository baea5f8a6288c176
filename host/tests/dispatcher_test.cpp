/*
 * Feeds raw JSON messages to a dispatcher and checks how each one is answered, with a value or
 * with an error. The fixture registers a few small commands, and its helper passes every message
 * in with a reply that writes into a local outcome. None of the commands keeps its reply, so the
 * outcome is complete when dispatch returns and can be inspected at once. The remaining tests
 * check the name lists the bridge relies on, and that registering a name outside them throws.
 */
#include "bridge/dispatcher.hpp"
#include "bridge/grant.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace cinavo::bridge {
namespace {

// A command that resolves with nullptr leaves `value` engaged and holding JSON null, which differs
// from an empty `value`. The counter exposes a second answer that the two optionals alone would
// hide.
struct Outcome {
    std::optional<Json> value;
    std::optional<std::string> error;
    int answers = 0;
};

class RecordingReply final : public Reply {
public:
    explicit RecordingReply(Outcome& outcome) : m_outcome(outcome) {}
    // Must be called from this destructor: once the base destructor runs, a virtual call no longer
    // reaches the `send_error` of this class, and the rejection would not be recorded.
    ~RecordingReply() override { reject_if_unanswered(); }

protected:
    void send_value(const Json& value) override {
        m_outcome.value = value;
        ++m_outcome.answers;
    }
    void send_error(const std::string& message) override {
        m_outcome.error = message;
        ++m_outcome.answers;
    }

private:
    // The outcome has to outlive the reply, because even the destructor may write to it.
    Outcome& m_outcome;
};

class DispatcherTest : public testing::Test {
protected:
    void SetUp() override {
        m_dispatcher.add("set_access_token", {{"token", ArgType::String}},
                         [this](const Json& args, ReplyPtr reply) {
                             // `get` throws on anything but a string, so this line depends on the
                             // dispatcher having checked the declared type. `m_stored` also shows
                             // whether the handler ran at all.
                             m_stored = args["token"].get<std::string>();
                             reply->resolve(nullptr);
                         });
        m_dispatcher.add("desktop_platform", {},
                         [](const Json&, ReplyPtr reply) { reply->resolve("linux"); });
        m_dispatcher.add(
            "window.set_fullscreen", {{"fullscreen", ArgType::Boolean}},
            [](const Json& args, ReplyPtr reply) { reply->resolve(args["fullscreen"]); });
        // The constant 1 only signals that the command ran. Leaving out `headers` is allowed, but
        // a value of another type is not.
        m_dispatcher.add("http.fetch",
                         {{"method", ArgType::String},
                          {"url", ArgType::String},
                          {"headers", ArgType::Array, Presence::Optional}},
                         [](const Json&, ReplyPtr reply) { reply->resolve(1); });
        // Drops its reply unanswered, so the answer has to come from the reply's destructor.
        m_dispatcher.add("app.version", {}, [](const Json&, ReplyPtr) {});
    }

    Outcome call(std::string_view message) {
        Outcome outcome;
        // The reply is a temporary and no handler here stores a copy, so it is destroyed by the
        // end of this statement. A rejection sent by its destructor is thus in `outcome` before
        // the return. A handler that kept the reply would write to a dead local.
        m_dispatcher.dispatch(message, std::make_shared<RecordingReply>(outcome));
        return outcome;
    }

    Dispatcher m_dispatcher;
    std::optional<std::string> m_stored;
};

TEST_F(DispatcherTest, RefusesCallsOutsideTheGrantAndUnknownNames) {
    // `DESKTOP_PLATFORM` differs from a registered command only in case, so it fails if names are
    // matched without regard to case.
    const char* refused[] = {
        R"({"name":"window.set_title","args":{"title":"x"}})",
        R"({"name":"window.set_size","args":{}})",
        R"({"name":"window.close"})",
        R"({"name":"shell.open","args":{"path":"/bin/sh"}})",
        R"({"name":"__proto__"})",
        R"({"name":""})",
        R"({"name":"DESKTOP_PLATFORM"})",
        R"({"name":"get_access_token"})", // a host command nobody registered
    };
    for (const char* message : refused) {
        auto outcome = call(message);
        EXPECT_EQ(outcome.answers, 1) << message;
        EXPECT_TRUE(outcome.error && !outcome.error->empty()) << message;
    }
}

TEST_F(DispatcherTest, RejectsMalformedMessages) {
    // `args` set to null is absent here on purpose of contrast: RunsGrantedCallsWithValidArguments
    // expects it to work like missing arguments, while an array or a string is an error.
    for (const char* message : {"", "not json", "[]", "null", R"({"args":{}})", R"({"name":7})",
                                R"({"name":"desktop_platform","args":[]})",
                                R"({"name":"desktop_platform","args":"x"})"}) {
        auto outcome = call(message);
        EXPECT_EQ(outcome.answers, 1) << message;
        EXPECT_TRUE(outcome.error) << message;
    }
}

// Deep enough to exhaust the stack of a recursive copy of the arguments.
TEST_F(DispatcherTest, AnswersHostileMessagesWithAnError) {
    // The first case closes all 150,000 brackets and is well-formed JSON, the second breaks off
    // inside them. The third has a body of `kMaxMessageBytes` characters, so the text around it
    // pushes the message over that size.
    const std::string deep(150'000, '[');
    const std::string cases[] = {
        R"({"name":"desktop_platform","args":)" + deep + std::string(deep.size(), ']') + "}",
        R"({"name":"set_access_token","args":{"token":)" + deep,
        R"({"name":"http.fetch","args":{"method":"GET","url":"u","body":")" +
            std::string(kMaxMessageBytes, 'A') + "\"}}",
    };
    for (const auto& message : cases) {
        auto outcome = call(message);
        EXPECT_EQ(outcome.answers, 1);
        EXPECT_TRUE(outcome.error);
    }
}

TEST_F(DispatcherTest, ChecksArgumentTypesBeforeTheCommandRuns) {
    // A rejected token call that still reached its handler would overwrite this value. The last
    // two messages do not touch it; for them the error is the evidence, since their handlers would
    // resolve.
    m_stored = "kept";
    for (const char* message : {
             R"({"name":"set_access_token"})",
             R"({"name":"set_access_token","args":{}})",
             R"({"name":"set_access_token","args":{"token":null}})",
             R"({"name":"set_access_token","args":{"token":42}})",
             R"({"name":"set_access_token","args":{"token":["a"]}})",
             R"({"name":"set_access_token","args":{"Token":"a"}})",
             R"({"name":"window.set_fullscreen","args":{"fullscreen":"true"}})",
             R"({"name":"http.fetch","args":{"method":"GET","url":"x","headers":"a: b"}})",
         }) {
        auto outcome = call(message);
        EXPECT_TRUE(outcome.error) << message;
        EXPECT_EQ(m_stored, "kept") << message;
    }
}

TEST_F(DispatcherTest, RunsGrantedCallsWithValidArguments) {
    auto stored = call(R"({"name":"set_access_token","args":{"token":"t-1 ü"}})");
    EXPECT_EQ(stored.value, Json(nullptr));
    EXPECT_EQ(m_stored, "t-1 ü");

    EXPECT_EQ(call(R"({"name":"desktop_platform"})").value, Json("linux"));
    EXPECT_EQ(call(R"({"name":"desktop_platform","args":null})").value, Json("linux"));
    EXPECT_EQ(call(R"({"name":"window.set_fullscreen","args":{"fullscreen":true}})").value,
              Json(true));
    EXPECT_EQ(call(R"({"name":"http.fetch","args":{"method":"GET","url":"u"}})").value, Json(1));
}

TEST_F(DispatcherTest, AReplyNobodyAnswersRejectsItself) {
    auto outcome = call(R"({"name":"app.version"})");
    EXPECT_EQ(outcome.answers, 1);
    EXPECT_TRUE(outcome.error);
}

TEST(Grant, HostCommandsAndGrantedOperationsAreKnown) {
    for (auto name : {"desktop_platform", "get_access_token", "set_access_token",
                      "clear_access_token", "open_app_download"})
        EXPECT_TRUE(is_host_command(name)) << name;
    for (auto name :
         {"app.version", "window.is_fullscreen", "window.set_fullscreen", "window.inner_size",
          "event.listen", "event.unlisten", "http.fetch", "http.fetch_send", "http.fetch_read_body",
          "http.fetch_cancel", "http.fetch_cancel_body", "payment_window.open"})
        EXPECT_TRUE(is_granted(name)) << name;
    // `http.fetch_all` begins with a granted name, so matching by prefix would wrongly let it
    // through.
    for (auto name : {"window.set_title", "window.set_size", "window.close", "window.hide",
                      "window.set_position", "webview.navigate", "http.fetch_all"})
        EXPECT_FALSE(is_granted(name) || is_host_command(name)) << name;
}

// Each service declares its own names; together they must stay exactly this set.
TEST(Grant, GrantsExactlyTheFrameworkOperationsOfTheServices) {
    std::set<std::string_view> granted(granted_operations().begin(), granted_operations().end());
    // The set drops duplicates, so a name listed twice makes it smaller than the list.
    EXPECT_EQ(granted.size(), granted_operations().size()) << "a name is declared twice";
    const std::set<std::string_view> expected{
        "app.identifier",
        "app.name",
        "app.version",
        "event.listen",
        "event.unlisten",
        "files.address",
        "files.choose_directory",
        "files.delete",
        "files.downloads_directory",
        "files.exists",
        "files.size",
        "http.fetch",
        "http.fetch_cancel",
        "http.fetch_cancel_body",
        "http.fetch_read_body",
        "http.fetch_send",
        "payment_window.open",
        "transfers.cancel",
        "transfers.pause",
        "transfers.release",
        "transfers.resume",
        "transfers.start",
        "window.inner_position",
        "window.inner_size",
        "window.is_decorated",
        "window.is_focused",
        "window.is_fullscreen",
        "window.is_maximized",
        "window.is_minimized",
        "window.is_resizable",
        "window.is_visible",
        "window.outer_position",
        "window.outer_size",
        "window.scale_factor",
        "window.set_fullscreen",
        "window.title",
        "window.toggle_maximize",
    };
    EXPECT_EQ(granted, expected);
    for (auto name : granted)
        EXPECT_FALSE(is_host_command(name)) << name;
}

TEST(Dispatcher, RefusesToRegisterAnOperationOutsideTheGrant) {
    Dispatcher dispatcher;
    // The refusal comes at registration, before any message could reach the handler.
    EXPECT_THROW(dispatcher.add("window.set_title", {}, [](const Json&, ReplyPtr) {}),
                 std::logic_error);
}

} // namespace
} // namespace cinavo::bridge
