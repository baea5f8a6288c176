/*
 * Takes a page's message from text to handler and lets one answer through. dispatch decodes the
 * message, checks the grant, finds the entry and checks the arguments, rejecting at the first step
 * that fails; only then does the handler receive the reply. Reply keeps a flag that makes every
 * answer after the first a no-op.
 */
#include "bridge/dispatcher.hpp"

#include "bridge/grant.hpp"

#include <stdexcept>

namespace cinavo::bridge {

// The flag is set before sending and is a plain bool, so answers to one reply must not race on
// different threads.
void Reply::resolve(Json value) {
    if (m_answered)
        return;
    m_answered = true;
    send_value(value);
}

void Reply::reject(std::string message) {
    if (m_answered)
        return;
    m_answered = true;
    send_error(message);
}

void Reply::settle(Result<Json> result) {
    if (result)
        resolve(std::move(result.value()));
    else
        reject(result.error().message);
}

// This has no effect once an answer was given. It cannot run from the base destructor, because by
// then send_error no longer reaches the subclass.
void Reply::reject_if_unanswered() {
    reject("the host dropped the call without an answer");
}

namespace {

bool has_type(const Json& value, ArgType type) {
    switch (type) {
    case ArgType::String:
        return value.is_string();
    case ArgType::Boolean:
        return value.is_boolean();
    case ArgType::Number:
        return value.is_number();
    case ArgType::Array:
        return value.is_array();
    case ArgType::Object:
        return value.is_object();
    }
    return false;
}

std::string_view type_name(ArgType type) {
    switch (type) {
    case ArgType::String:
        return "a string";
    case ArgType::Boolean:
        return "a boolean";
    case ArgType::Number:
        return "a number";
    case ArgType::Array:
        return "an array";
    case ArgType::Object:
        return "an object";
    }
    return "";
}

} // namespace

// Specs are checked in order and empty text means success. For a required string `url`, `{"url":
// null}` counts as missing and `{"url": 5}` as the wrong type; arguments without a spec are
// ignored.
std::string check_arguments(const std::vector<ArgSpec>& specs, const Json& args) {
    for (const auto& spec : specs) {
        auto found = args.find(spec.name);
        bool absent = found == args.end() || found->is_null();
        if (absent && spec.presence == Presence::Optional)
            continue;
        if (absent)
            return "missing required argument `" + spec.name + "`";
        if (!has_type(*found, spec.type))
            return "argument `" + spec.name + "` must be " + std::string(type_name(spec.type));
    }
    return {};
}

// Registering a name again replaces its earlier entry.
void Dispatcher::add(std::string name, std::vector<ArgSpec> args, Handler handler) {
    if (!is_host_command(name) && !is_granted(name))
        throw std::logic_error("registering an operation outside the grant: " + name);
    m_entries.insert_or_assign(std::move(name), Entry{std::move(args), std::move(handler)});
}

void Dispatcher::dispatch(std::string_view message, ReplyPtr reply) const {
    auto call = decode_message(message);
    if (!call)
        return reply->reject(call.error().message);
    const std::string& name = call.value().name;
    const Json& args = call.value().args;

    if (!is_host_command(name) && !is_granted(name))
        return reply->reject("`" + name + "` is not allowed in this window");
    auto entry = m_entries.find(name);
    if (entry == m_entries.end())
        return reply->reject("unknown command `" + name + "`");
    if (auto problem = check_arguments(entry->second.args, args); !problem.empty())
        return reply->reject("invalid arguments for `" + name + "`: " + problem);
    // `args` belongs to the local `call`, so a handler that finishes later must copy what it needs
    // before returning.
    entry->second.handler(args, std::move(reply));
}

} // namespace cinavo::bridge
