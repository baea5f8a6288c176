/*
 * Wraps libsodium for password hashing, random and hashed tokens, message signatures and base64
 * decoding. Random bytes, digests and signatures leave as lowercase hex text made by to_hex, and
 * signing keys come in as hex through from_hex. Failures of the library or of a key throw, while
 * text that is not base64 gives nullopt.
 */
#include "crypto.hpp"

#include <sodium.h>
#include <stdexcept>
#include <vector>

namespace devapi {

void init_crypto() {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

// The result carries its own random salt and cost settings, so it is all that verify_password
// needs. Hashing the same password twice gives different strings, so they cannot be compared
// directly.
std::string hash_password(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return hash;
}

bool verify_password(std::string_view hash, std::string_view password) {
    // libsodium reads the hash as a C string, and a view need not end in a zero.
    std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

namespace {

std::string to_hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and pop_back leaves
    // 64.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// With no end pointer passed, a stray character or an odd digit makes the whole conversion fail
// instead of giving a shorter key.
std::vector<unsigned char> from_hex(std::string_view hex) {
    std::vector<unsigned char> bytes(hex.size() / 2);
    std::size_t length = 0;
    if (sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &length,
                       nullptr) != 0) {
        throw std::runtime_error("invalid hex key");
    }
    bytes.resize(length);
    return bytes;
}

} // namespace

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    randombytes_buf(buffer.data(), buffer.size());
    return to_hex(buffer.data(), buffer.size());
}

// Without a salt the same token gives the same hash, so a stored hash can be found by equality.
std::string token_hash(std::string_view token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return to_hex(digest, sizeof digest);
}

std::string sign(std::string_view hex_key, std::string_view message) {
    auto key = from_hex(hex_key);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key.data(), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return to_hex(mac, sizeof mac);
}

bool verify_signature(std::string_view hex_key, std::string_view message,
                      std::string_view signature) {
    auto expected = sign(hex_key, message);
    // sodium_memcmp reads the same length from both sides, so the sizes must match first. It
    // compares in constant time, and uppercase hex does not match.
    return expected.size() == signature.size() &&
           sodium_memcmp(expected.data(), signature.data(), expected.size()) == 0;
}

std::optional<std::string> from_base64(std::string_view text) {
    // Four characters hold three bytes; the extra 3 leave room for an incomplete last group.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can stop at a bad character and still report success. For
    // "QUJD!" it decodes three bytes and stops at "!", so the end must also be the end of the
    // text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

} // namespace devapi
