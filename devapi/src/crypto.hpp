#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devapi {

// Initialises libsodium; call once before anything else here.
void init_crypto();

std::string hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);

std::string random_hex(std::size_t bytes);
// Hex SHA-256 of a token: only this is stored, never the token.
std::string token_hash(std::string_view token);
// Hex HMAC-SHA-256 of `message` under a hex key.
std::string sign(std::string_view hex_key, std::string_view message);
bool verify_signature(std::string_view hex_key, std::string_view message,
                      std::string_view signature);
// The bytes of standard base64 text (with padding); nullopt when the text is not that.
std::optional<std::string> from_base64(std::string_view text);

} // namespace devapi
