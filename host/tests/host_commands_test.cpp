/*
 * Sends token commands through the real dispatcher as JSON text, backed by a store in memory and
 * an executor without threads. `call` dispatches one message, drains the tasks it posted and
 * returns what the reply received. The store lasts for a whole test, so reading the token shows
 * what earlier calls left in it.
 */
#include "commands/host_commands.hpp"

#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace cinavo::commands {
namespace {

using bridge::Json;

// Runs blocking jobs in place and main-loop tasks when drained, which keeps the order of a real
// loop: the reply is settled only after the store job has finished.
class InlineExecutor final : public platform::Executor {
public:
    void post_to_main(platform::Task task) override { m_main.push_back(std::move(task)); }
    bool run_blocking(platform::Task task) override {
        task();
        return true;
    }
    void drain() {
        while (!m_main.empty()) {
            auto task = std::move(m_main.front());
            // Popped before it runs, because the task may post more; the loop then runs those as
            // well.
            m_main.pop_front();
            task();
        }
    }

private:
    std::deque<platform::Task> m_main;
};

class MemoryStore final : public credentials::CredentialStore {
public:
    Result<std::optional<std::string>> read() override { return m_secret; }
    Result<void> write(const std::string& secret) override {
        ++m_writes;
        m_secret = secret;
        return {};
    }
    Result<void> erase() override {
        m_secret.reset();
        return {};
    }
    int writes() const { return m_writes; }

private:
    std::optional<std::string> m_secret;
    int m_writes = 0;
};

struct Outcome {
    std::optional<Json> value;
    std::optional<std::string> error;
};

class Answer final : public bridge::Reply {
public:
    explicit Answer(Outcome& outcome) : m_outcome(outcome) {}
    // Has to be called here: once the base destructor runs, virtual calls no longer reach this
    // class's `send_error`.
    ~Answer() override { reject_if_unanswered(); }

protected:
    void send_value(const Json& value) override { m_outcome.value = value; }
    void send_error(const std::string& message) override { m_outcome.error = message; }

private:
    Outcome& m_outcome;
};

class TokenCommands : public testing::Test {
protected:
    void SetUp() override { add_token_commands(m_dispatcher, m_store, m_executor); }

    Outcome call(const std::string& name, const Json& args = Json::object()) {
        Outcome outcome;
        m_dispatcher.dispatch(Json{{"name", name}, {"args", args}}.dump(),
                              std::make_shared<Answer>(outcome));
        m_executor.drain();
        // Exactly one must be set; equal flags mean no answer at all, or both a value and an
        // error.
        EXPECT_NE(outcome.value.has_value(), outcome.error.has_value());
        return outcome;
    }

    // Members are destroyed in reverse, so the dispatcher goes before the store and executor its
    // commands were given.
    InlineExecutor m_executor;
    MemoryStore m_store;
    bridge::Dispatcher m_dispatcher;
};

// The secret reaches the store as C text: a NUL anywhere would keep only the part before it.
TEST_F(TokenCommands, RefusesATokenTheStoreWouldCut) {
    ASSERT_EQ(call("set_access_token", {{"token", "kept"}}).value, Json(nullptr));
    // The explicit lengths keep the NULs: 9 covers `kept`, the NUL and `tail`.
    for (const auto& token :
         {std::string("\0", 1), std::string("a\0", 2), std::string("kept\0tail", 9)})
        EXPECT_EQ(call("set_access_token", {{"token", token}}).error, std::string(kTokenWithNul));
    // The one write is the first call's, so the refusals came before the store was touched.
    EXPECT_EQ(m_store.writes(), 1);
    EXPECT_EQ(call("get_access_token").value, Json("kept"));

    for (const std::string token : {"", "t-1 ü|توکن", "a\x01\x7f"}) {
        EXPECT_EQ(call("set_access_token", {{"token", token}}).value, Json(nullptr)) << token;
        EXPECT_EQ(call("get_access_token").value, Json(token));
    }
}

} // namespace
} // namespace cinavo::commands
