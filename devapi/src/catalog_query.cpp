/*
 * Turns catalogue parameters into SQL in two steps. parse_catalog_query checks decoded pairs and
 * fills a CatalogQuery, and build_filter turns that value into a WHERE clause, an ORDER BY clause
 * and the values to bind. decode_query supplies the same pairs from a raw query string. The SQL
 * fragments assume that the titles table has the alias t, and the sort_keys table links the steps:
 * the parser accepts its keys, and the builder copies its SQL text.
 */
#include "catalog_query.hpp"

#include "api.hpp"
#include "request_input.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace devapi {

namespace {

constexpr std::size_t max_search_characters = 200;
// Applies to each list by itself, not to the three together.
constexpr std::size_t max_list_values = 50;

struct SortKey {
    std::string_view key;
    std::string_view order_by;
};

// The order_by text enters the SQL as it stands, so it must stay fixed text. Every entry ends in
// t.id, which settles ties and keeps rows from moving between pages. The default sort of
// CatalogQuery has to be listed here, or the query would run without an ORDER BY.
constexpr std::array sort_keys{
    SortKey{"-published_at", "t.published_at DESC, t.id DESC"},
    SortKey{"-release_date", "t.release_date DESC, t.id DESC"},
    SortKey{"release_date", "t.release_date ASC, t.id ASC"},
    SortKey{"-imdb_rating", "t.imdb_rating DESC, t.imdb_votes DESC, t.id ASC"},
    SortKey{"-imdb_votes", "t.imdb_votes DESC, t.id ASC"},
    SortKey{"title", "t.title COLLATE NOCASE ASC, t.id ASC"},
    SortKey{"-title", "t.title COLLATE NOCASE DESC, t.id DESC"},
};

// The noreturn mark lets boolean end in a call to this without a return of its own.
[[noreturn]] void reject(const std::string& key, const std::string& why) {
    throw ApiError{422, texts::invalid_input, "invalid_parameter", json{{key, {why}}}};
}

std::int64_t whole_number(const std::string& key, const std::string& text, std::int64_t min,
                          std::int64_t max) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        reject(key,
               "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

// Accepts these four spellings exactly; "TRUE" or an empty value is refused.
bool boolean(const std::string& key, const std::string& text) {
    if (text == "true" || text == "1") {
        return true;
    }
    if (text == "false" || text == "0") {
        return false;
    }
    reject(key, "must be true or false");
}

// Builds a "contains" pattern in which the user's own wildcards are plain characters: 50%_a
// becomes %50\%\_a%. The backslash is escaped as well, and the LIKE using the pattern must declare
// ESCAPE '\'.
std::string like_pattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "%";
}

// A count of 3 gives "?, ?, ?". Zero gives an empty text, so build_filter calls this for non-empty
// lists.
std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "?" : ", ?";
    }
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes in one pass and never looks at its output again, so %2525 becomes %25 and not a bare
// percent sign. A percent sign without two hex digits after it is kept as it is.
std::string form_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Splits on & and = before decoding, so an encoded %26 or %3D stays part of its key or value. For
// "a=1&&b" the empty middle piece is skipped and b gets an empty value.
QueryPairs decode_query(const std::string& query) {
    QueryPairs pairs;
    std::size_t start = 0;
    // When the last piece ends at query.size(), start becomes one more than that and the loop
    // stops; an empty query takes one pass and adds nothing.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        std::string_view pair(query.data() + start, end - start);
        if (!pair.empty()) {
            // Only the first = separates, so "a=b=c" has the value "b=c". Without one, substr(0,
            // npos) takes the whole piece as the key.
            auto equals = pair.find('=');
            auto key = form_decode(pair.substr(0, equals));
            auto value = equals == std::string_view::npos ? std::string{}
                                                          : form_decode(pair.substr(equals + 1));
            pairs.emplace(std::move(key), std::move(value));
        }
        start = end + 1;
    }
    return pairs;
}

// Pairs arrive sorted by key, with equal keys in the order they were added. Repeated list keys
// accumulate, while for a repeated single-value key the last one wins. An unknown key is an error
// and not ignored, so a new filter needs a branch here as well as a condition in build_filter.
CatalogQuery parse_catalog_query(const QueryPairs& pairs) {
    CatalogQuery query;
    for (const auto& [key, value] : pairs) {
        if (key == "type") {
            if (value != "movie" && value != "series") {
                reject(key, "must be movie or series");
            }
            query.type = value;
        } else if (key == "collection") {
            if (value != "top-250") {
                reject(key, "must be top-250");
            }
            query.top_250 = true;
        } else if (key == "genres[]" || key == "genres") {
            query.genres.push_back(value);
        } else if (key == "countries[]") {
            query.countries.push_back(value);
        } else if (key == "age_ratings[]") {
            query.age_ratings.push_back(value);
        } else if (key == "year_from") {
            query.year_from = whole_number(key, value, 1800, 2200);
        } else if (key == "year_to") {
            query.year_to = whole_number(key, value, 1800, 2200);
        } else if (key == "min_imdb_rating") {
            char* end = nullptr;
            double rating = std::strtod(value.c_str(), &end);
            // strtod also accepts "nan" and "inf". Writing !(rating >= 0) refuses NaN, which
            // rating < 0 would let through, and the upper bound refuses infinity. The end check
            // refuses trailing text such as "7x".
            if (value.empty() || end != value.c_str() + value.size() || !(rating >= 0) ||
                rating > 10) {
                reject(key, "must be a number from 0 to 10");
            }
            query.min_imdb_rating = rating;
        } else if (key == "has_dub") {
            query.has_dub = boolean(key, value);
        } else if (key == "has_subtitle") {
            query.has_subtitle = boolean(key, value);
        } else if (key == "sort") {
            bool known = false;
            for (const auto& sort : sort_keys) {
                known = known || sort.key == value;
            }
            if (!known) {
                reject(key, "is not a known sort key");
            }
            query.sort = value;
        } else if (key == "search") {
            if (utf8_length(value) > max_search_characters) {
                reject(key, "may hold at most 200 characters");
            }
            // An empty search is accepted and leaves the filter unset.
            if (!value.empty()) {
                query.search = value;
            }
        } else if (key == "page") {
            query.page = whole_number(key, value, 1, 100000);
        } else if (key == "per_page") {
            query.per_page = whole_number(key, value, 1, 100);
        } else {
            throw ApiError{422, texts::invalid_input, "unknown_parameter",
                           json{{"unknown_parameters", {key}}}};
        }
    }
    for (const auto* list : {&query.genres, &query.countries, &query.age_ratings}) {
        if (list->size() > max_list_values) {
            reject("filters", "too many values");
        }
    }
    return query;
}

// Each condition and its values are added together, because the placeholders are bound by
// position. With a type and two genres the clause holds three question marks and values holds the
// type, then the two slugs.
SqlFilter build_filter(const CatalogQuery& query) {
    SqlFilter filter;
    std::vector<std::string> conditions;
    auto& values = filter.values;

    if (query.type) {
        conditions.emplace_back("t.type = ?");
        values.emplace_back(*query.type);
    }
    if (query.top_250) {
        conditions.emplace_back("t.top_250_rank IS NOT NULL");
    }
    if (!query.genres.empty()) {
        // A title matches when it has any of the genres. The subquery keeps it to one row even
        // when several match, where a plain join would repeat it and inflate the count.
        conditions.push_back("t.id IN (SELECT tg.title_id FROM title_genres tg JOIN genres g "
                             "ON g.id = tg.genre_id WHERE g.slug IN (" +
                             placeholders(query.genres.size()) + "))");
        values.insert(values.end(), query.genres.begin(), query.genres.end());
    }
    if (!query.countries.empty()) {
        conditions.push_back("t.id IN (SELECT title_id FROM title_countries WHERE country IN (" +
                             placeholders(query.countries.size()) + "))");
        values.insert(values.end(), query.countries.begin(), query.countries.end());
    }
    if (!query.age_ratings.empty()) {
        conditions.push_back("t.age_rating IN (" + placeholders(query.age_ratings.size()) + ")");
        values.insert(values.end(), query.age_ratings.begin(), query.age_ratings.end());
    }
    if (query.year_from) {
        // Compares the first four characters of the date as a number. A title with a NULL date
        // meets neither bound and drops out.
        conditions.emplace_back("CAST(substr(t.release_date, 1, 4) AS INTEGER) >= ?");
        values.emplace_back(*query.year_from);
    }
    if (query.year_to) {
        conditions.emplace_back("CAST(substr(t.release_date, 1, 4) AS INTEGER) <= ?");
        values.emplace_back(*query.year_to);
    }
    if (query.min_imdb_rating) {
        conditions.emplace_back("t.imdb_rating >= ?");
        values.emplace_back(*query.min_imdb_rating);
    }
    if (query.has_dub) {
        conditions.emplace_back("t.has_persian_dub = ?");
        // An explicit false is a filter too and binds 0; leaving the parameter out keeps both
        // kinds.
        values.emplace_back(std::int64_t{*query.has_dub});
    }
    if (query.has_subtitle) {
        conditions.emplace_back("t.has_persian_subtitle = ?");
        values.emplace_back(std::int64_t{*query.has_subtitle});
    }
    if (query.search) {
        // The parentheses are needed because conditions are joined with AND, which binds tighter
        // than OR. One pattern is bound three times, once for each column.
        conditions.emplace_back("(t.title LIKE ? ESCAPE '\\' OR t.persian_title LIKE ? ESCAPE "
                                "'\\' OR t.original_title LIKE ? ESCAPE '\\')");
        auto pattern = like_pattern(*query.search);
        values.insert(values.end(), {pattern, pattern, pattern});
    }

    for (std::size_t i = 0; i < conditions.size(); ++i) {
        filter.where += (i == 0 ? "WHERE " : " AND ") + conditions[i];
    }
    for (const auto& sort : sort_keys) {
        if (sort.key == query.sort) {
            filter.order_by = "ORDER BY " + std::string(sort.order_by);
        }
    }
    return filter;
}

} // namespace devapi
