#pragma once

#include "api.hpp"

#include <functional>
#include <mutex>
#include <optional>

namespace devapi {

// A handler's hold on the store and on the user the request speaks for. The lock is taken the
// first time the handler asks for either, so checks of the request's own shape run (and fail)
// before it, and it is let go when the handler returns or throws.
class Call {
public:
    Call(Store& store, const httplib::Request& request)
        : m_store(store), m_request(request), m_lock(store.m_mutex, std::defer_lock) {}

    // The store, held for the rest of the handler.
    Store& store();
    // The user of the bearer token, or an ApiError 401 without a valid one.
    const User& user();
    // user(), who must also be allowed to play media, or an ApiError 403.
    const User& player();
    // Lets go of the store before slow work that needs none of it; store() takes it again.
    void release();

private:
    Store& m_store;
    const httplib::Request& m_request;
    std::unique_lock<std::mutex> m_lock;
    std::optional<User> m_user;
};

using RouteHandler = std::function<void(const httplib::Request&, httplib::Response&, Call&)>;

// Runs the handler with a Call on the context's store; failures are left to the server.
httplib::Server::Handler with_store(Context& context, RouteHandler handler);
// with_store() whose failures become the envelope, as with guarded().
httplib::Server::Handler route(Context& context, RouteHandler handler);

} // namespace devapi
