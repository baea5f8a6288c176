#pragma once

#include "store.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devapi {

// The catalogue's filter, sort and page as one value, read from query parameters.
struct CatalogQuery {
    std::optional<std::string> type;
    bool top_250 = false;
    std::vector<std::string> genres;
    std::vector<std::string> countries;
    std::vector<std::string> age_ratings;
    std::optional<std::int64_t> year_from;
    std::optional<std::int64_t> year_to;
    std::optional<double> min_imdb_rating;
    std::optional<bool> has_dub;
    std::optional<bool> has_subtitle;
    std::string sort = "-published_at";
    std::optional<std::string> search;
    std::int64_t page = 1;
    std::int64_t per_page = 20;
};

// Parameters as decoded pairs, repeated keys kept in order.
using QueryPairs = std::multimap<std::string, std::string>;

// Throws ApiError 422 naming the offending parameter.
CatalogQuery parse_catalog_query(const QueryPairs& pairs);

// Decodes an application/x-www-form-urlencoded query such as a category's filter.
QueryPairs decode_query(const std::string& query);

struct SqlFilter {
    std::string where; // "WHERE ..." or empty
    std::string order_by;
    std::vector<SqlValue> values;
};

// Every value travels as a bound parameter; only fixed fragments enter the SQL text.
SqlFilter build_filter(const CatalogQuery& query);

} // namespace devapi
