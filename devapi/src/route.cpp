/*
 * Turns handlers that want a Call into plain httplib handlers, and implements the Call's lazy
 * locking and sign-in. A request gets its own Call; user() looks the bearer token up through
 * store(), so authentication itself takes the lock, and player() builds on user().
 */
#include "route.hpp"

#include "crypto.hpp"

namespace devapi {

namespace {

std::optional<User> user_for_token(Store& store, const std::string& token) {
    auto statement =
        store.prepare("SELECT u.id, u.name, u.email, u.role, u.email_verified_at, u.created_at "
                      "FROM tokens t JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?");
    // The table holds hashes, so the incoming token is hashed before the lookup.
    statement.bind(1, token_hash(token));
    if (!statement.step()) {
        return std::nullopt;
    }
    return User{statement.integer(0), statement.text(1),          statement.text(2),
                statement.text(3),    statement.optional_text(4), statement.text(5)};
}

} // namespace

Store& Call::store() {
    // Calling lock() on a unique_lock that already owns its mutex throws, and one handler may come
    // through here several times.
    if (!m_lock.owns_lock()) {
        m_lock.lock();
    }
    return m_store;
}

const User& Call::user() {
    // A found user is kept for the life of the Call, even across release(), so later calls run no
    // query.
    if (!m_user) {
        auto token = bearer_token(m_request);
        m_user = token ? user_for_token(store(), *token) : std::nullopt;
    }
    if (!m_user) {
        throw ApiError{401, texts::unauthenticated, "unauthenticated"};
    }
    return *m_user;
}

const User& Call::player() {
    const auto& signed_in = user();
    if (!may_play(store(), signed_in)) {
        throw ApiError{403, texts::forbidden_playback, "subscription_required"};
    }
    return signed_in;
}

void Call::release() {
    if (m_lock.owns_lock()) {
        m_lock.unlock();
    }
}

httplib::Server::Handler with_store(Context& context, RouteHandler handler) {
    return [&context, handler = std::move(handler)](const httplib::Request& req,
                                                    httplib::Response& res) {
        Call call{context.store, req};
        handler(req, res, call);
    };
}

httplib::Server::Handler route(Context& context, RouteHandler handler) {
    // guarded() is outermost, so an exception has left the inner handler, and its Call has let go
    // of the lock, before it is handled.
    return guarded(with_store(context, std::move(handler)));
}

} // namespace devapi
