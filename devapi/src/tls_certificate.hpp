#pragma once

#include <filesystem>

namespace devapi {

struct CertificateFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Makes a self-signed certificate for 127.0.0.1 and localhost in `folder` unless one is there.
CertificateFiles ensure_certificate(const std::filesystem::path& folder);

} // namespace devapi
