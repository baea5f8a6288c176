#pragma once

#include "api.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace devapi {

enum class TitleDetail { summary, with_downloads };

// Must be called with the store lock held.
json title_json(const Context& context, std::int64_t title_id, TitleDetail detail);
std::optional<std::int64_t> title_id_for_slug(Store& store, const std::string& slug);
// Makes a stored site path absolute on the devapi's origin; null stays null.
json absolute_url(const Context& context, const std::optional<std::string>& path);

} // namespace devapi
