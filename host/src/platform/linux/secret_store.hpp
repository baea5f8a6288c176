#pragma once

#include "credentials/credential_store.hpp"

#include <string>

namespace cinavo::platform {

// The entry as a generic password item (attributes service and account) of the user's default
// Secret Service collection.
class SecretStore final : public credentials::CredentialStore {
public:
    SecretStore(std::string service, std::string account)
        : m_service(std::move(service)), m_account(std::move(account)) {}

    Result<std::optional<std::string>> read() override;
    Result<void> write(const std::string& secret) override;
    Result<void> erase() override;

private:
    std::string m_service;
    std::string m_account;
};

} // namespace cinavo::platform
