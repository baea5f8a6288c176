#pragma once

#include "bridge/message.hpp"
#include "result.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cinavo::bridge {

// The answer to one bridge call. Exactly one of resolve/reject reaches the page; a reply that is
// dropped unanswered rejects itself so no promise in the page is left hanging.
class Reply {
public:
    virtual ~Reply() = default;
    void resolve(Json value);
    void reject(std::string message);
    void settle(Result<Json> result);
    bool answered() const { return m_answered; }

protected:
    virtual void send_value(const Json& value) = 0;
    virtual void send_error(const std::string& message) = 0;
    // Call from the subclass destructor: rejects a call nobody answered.
    void reject_if_unanswered();

private:
    bool m_answered = false;
};

using ReplyPtr = std::shared_ptr<Reply>;

enum class ArgType { String, Boolean, Number, Array, Object };
enum class Presence { Required, Optional };

struct ArgSpec {
    std::string name;
    ArgType type;
    Presence presence = Presence::Required;
};

using Handler = std::function<void(const Json& args, ReplyPtr reply)>;

// Routes `{name, args}` messages from the page to registered handlers after the message bounds,
// the grant and the argument types have been checked.
class Dispatcher {
public:
    void add(std::string name, std::vector<ArgSpec> args, Handler handler);
    void dispatch(std::string_view message, ReplyPtr reply) const;

private:
    struct Entry {
        std::vector<ArgSpec> args;
        Handler handler;
    };
    std::map<std::string, Entry, std::less<>> m_entries;
};

// The first argument that is missing or of the wrong type, as the rejection text.
std::string check_arguments(const std::vector<ArgSpec>& specs, const Json& args);

} // namespace cinavo::bridge
