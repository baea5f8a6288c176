#include "platform/linux/secret_store.hpp"

#include "platform/linux/gobject_handles.hpp"

#include <libsecret/secret.h>

namespace cinavo::platform {
namespace {

const SecretSchema* token_schema() {
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "com.quillmark.cinavo.desktop.Token";
        value.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        value.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return &schema;
}

// libsecret wipes the text before it frees it.
using SecretText = UniqueHandle<gchar, secret_password_free>;

// A locked collection answers lookups and deletes as "not found" without an error, so the lock
// is checked (and an unlock requested, which shows the system prompt on a desktop) before any
// operation; a store that stays locked is a failure, never "no token".
Result<void> ensure_unlocked() {
    GError* raw = nullptr;
    ObjectHandle<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &raw));
    ErrorHandle error(raw);
    if (!service)
        return error ? error_from(*error)
                     : Error{ErrorCategory::Platform, "The Secret Service is not available"};

    ObjectHandle<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    error.reset(raw);
    if (error)
        return error_from(*error);
    if (!collection || !secret_collection_get_locked(collection.get()))
        return {};

    GList objects{collection.get(), nullptr, nullptr};
    GList* raw_unlocked = nullptr;
    secret_service_unlock_sync(service.get(), &objects, nullptr, &raw_unlocked, &raw);
    ObjectListHandle unlocked(raw_unlocked);
    error.reset(raw);
    if (error)
        return error_from(*error);
    if (secret_collection_get_locked(collection.get()))
        return Error{ErrorCategory::Platform, "The default keyring is locked"};
    return {};
}

} // namespace

Result<std::optional<std::string>> SecretStore::read() {
    if (auto unlocked = ensure_unlocked(); !unlocked)
        return unlocked.error();
    GError* raw = nullptr;
    SecretText secret(secret_password_lookup_sync(token_schema(), nullptr, &raw, "service",
                                                  m_service.c_str(), "account", m_account.c_str(),
                                                  nullptr));
    ErrorHandle error(raw);
    if (error)
        return error_from(*error);
    if (!secret)
        return std::optional<std::string>{};
    return std::optional<std::string>{std::string(secret.get())};
}

Result<void> SecretStore::write(const std::string& secret) {
    if (auto unlocked = ensure_unlocked(); !unlocked)
        return unlocked.error();
    GError* raw = nullptr;
    secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, "Cinavo access token",
                               secret.c_str(), nullptr, &raw, "service", m_service.c_str(),
                               "account", m_account.c_str(), nullptr);
    ErrorHandle error(raw);
    if (error)
        return error_from(*error);
    return {};
}

Result<void> SecretStore::erase() {
    if (auto unlocked = ensure_unlocked(); !unlocked)
        return unlocked.error();
    GError* raw = nullptr;
    secret_password_clear_sync(token_schema(), nullptr, &raw, "service", m_service.c_str(),
                               "account", m_account.c_str(), nullptr);
    ErrorHandle error(raw);
    if (error)
        return error_from(*error);
    return {};
}

} // namespace cinavo::platform
