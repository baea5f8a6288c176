#pragma once

#include "result.hpp"

#include <optional>
#include <string>

namespace cinavo::credentials {

// The one access-token entry of the system's credential store. Calls block (the store may ask the
// user for permission), so they run on the blocking pool only.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // No entry is a value (nullopt), not an error; a locked or absent store is an error.
    virtual Result<std::optional<std::string>> read() = 0;
    virtual Result<void> write(const std::string& secret) = 0;
    // Removing a missing entry succeeds.
    virtual Result<void> erase() = 0;
};

} // namespace cinavo::credentials
