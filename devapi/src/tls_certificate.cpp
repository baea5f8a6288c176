/*
 * Creates a P-256 key and a certificate signed with that same key, and stores both as PEM files,
 * or returns the paths at once when both files exist. Owning pointers free the OpenSSL objects and
 * close the files, also when check throws halfway.
 */
#include "tls_certificate.hpp"

#include <cstdio>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace devapi {

namespace {

// The free function is part of the type, so the deleter carries no state. unique_ptr does not call
// it for null.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* value) const { Free(value); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

struct CloseFile {
    void operator()(FILE* file) const { std::fclose(file); }
};

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("certificate: ") + what);
    }
}

std::unique_ptr<FILE, CloseFile> open_for_writing(const std::filesystem::path& path) {
    std::unique_ptr<FILE, CloseFile> file{std::fopen(path.c_str(), "wb")};
    check(file != nullptr, "cannot write a file");
    return file;
}

} // namespace

CertificateFiles ensure_certificate(const std::filesystem::path& folder) {
    CertificateFiles files{folder / "gateway-cert.pem", folder / "gateway-key.pem"};
    // With just one of the two present, both are made anew, because a key and a certificate from
    // different runs would not match.
    if (std::filesystem::exists(files.certificate) && std::filesystem::exists(files.key)) {
        return files;
    }
    std::filesystem::create_directories(folder);

    Key key{EVP_EC_gen("P-256")};
    check(key != nullptr, "key generation failed");
    Certificate certificate{X509_new()};
    check(certificate != nullptr, "allocation failed");
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Starting an hour in the past lets a client whose clock is a little behind accept it. The end
    // lies 3650 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(certificate.get(), name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    // Current clients match the host against these names and not the common name, so both ways to
    // address the local machine are listed.
    Extension names{
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")};
    check(names != nullptr, "subject names");
    // The certificate takes a copy, so names still frees its own extension.
    X509_add_ext(certificate.get(), names.get(), -1);
    // Signing comes last because the signature covers every field set above. A later change would
    // make it invalid.
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signing failed");

    {
        // The inner scope closes the key file before the certificate is opened. In a new folder, a
        // failure here leaves no certificate, so the next call starts over.
        auto file = open_for_writing(files.key);
        // The mode is narrowed to the owner while the file is still empty, before the key is
        // written.
        std::filesystem::permissions(files.key, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
        check(PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
                  1,
              "writing the key");
    }
    auto file = open_for_writing(files.certificate);
    check(PEM_write_X509(file.get(), certificate.get()) == 1, "writing the certificate");
    return files;
}

} // namespace devapi
