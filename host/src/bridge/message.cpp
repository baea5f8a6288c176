#include "bridge/message.hpp"

#include <utility>

namespace cinavo::bridge {
namespace {

Error malformed() {
    return Error{ErrorCategory::InvalidArgument, "malformed bridge call"};
}

} // namespace

Result<Call> decode_message(std::string_view text) {
    if (text.size() > kMaxMessageBytes)
        return Error{ErrorCategory::InvalidArgument, "the bridge call is too large"};

    // The parser itself keeps its nesting on the heap; the callback sees the depth of every
    // container as it opens and drops it (and all inside it) once past the limit, so no deep value
    // is ever built.
    bool too_deep = false;
    auto limit_depth = [&too_deep](int depth, Json::parse_event_t event, Json&) {
        bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxMessageDepth)
            too_deep = true;
        return !too_deep;
    };
    Json message = Json::parse(text, limit_depth, false);
    if (too_deep)
        return Error{ErrorCategory::InvalidArgument, "the bridge call is nested too deeply"};
    if (!message.is_object())
        return malformed();
    auto name = message.find("name");
    if (name == message.end() || !name->is_string())
        return malformed();

    Call call{name->get<std::string>(), Json::object()};
    if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
        if (!args->is_object())
            return Error{ErrorCategory::InvalidArgument,
                         "the arguments of `" + call.name + "` must be one object"};
        call.args = std::move(*args);
    }
    return call;
}

} // namespace cinavo::bridge
