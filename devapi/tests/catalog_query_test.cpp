/*
 * Checks the way from a raw query string to an SQL filter, without a server or a store.
 * decode_query splits the text into pairs, parse_catalog_query validates them into typed fields,
 * and build_filter turns those into conditions, bound values and an order. Most tests enter at the
 * second step with pairs made by hand, and refused input is expected as an ApiError.
 */
#include "api.hpp"
#include "catalog_query.hpp"

#include <gtest/gtest.h>

namespace devapi {
namespace {

// Repeated keys have to survive, because a list parameter such as genres[] is sent once for each
// value.
QueryPairs pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
    QueryPairs result;
    for (const auto& [key, value] : list) {
        result.emplace(key, value);
    }
    return result;
}

TEST(CatalogQuery, ReadsEveryParameter) {
    auto query = parse_catalog_query(pairs({{"type", "series"},
                                            {"collection", "top-250"},
                                            {"genres[]", "drama"},
                                            {"genres[]", "crime"},
                                            {"countries[]", "ایران"},
                                            {"age_ratings[]", "PG"},
                                            {"year_from", "1990"},
                                            {"year_to", "2020"},
                                            {"min_imdb_rating", "7.5"},
                                            {"has_dub", "true"},
                                            {"has_subtitle", "0"},
                                            {"sort", "-imdb_votes"},
                                            {"search", "باغ"},
                                            {"page", "3"},
                                            {"per_page", "30"}}));
    EXPECT_EQ(query.type, "series");
    EXPECT_TRUE(query.top_250);
    // Values under one key keep the order in which they were given.
    EXPECT_EQ(query.genres, (std::vector<std::string>{"drama", "crime"}));
    EXPECT_EQ(query.countries, std::vector<std::string>{"ایران"});
    EXPECT_EQ(query.year_from, 1990);
    EXPECT_EQ(query.min_imdb_rating, 7.5);
    // Flags are accepted as a word and as a digit: "true" gives true here and "0" gives false
    // below.
    EXPECT_EQ(query.has_dub, true);
    EXPECT_EQ(query.has_subtitle, false);
    EXPECT_EQ(query.sort, "-imdb_votes");
    EXPECT_EQ(query.page, 3);
    EXPECT_EQ(query.per_page, 30);

    auto filter = build_filter(query);
    // Values are bound, never spliced: the text holds placeholders only.
    EXPECT_EQ(filter.where.find("drama"), std::string::npos);
    // Fifteen pairs lead to thirteen bound values, so this number has to change whenever a
    // condition gains or loses a placeholder.
    EXPECT_EQ(filter.values.size(), 13u);
    // The leading minus means descending. The id breaks ties, so titles with equal votes keep one
    // order and paging does not repeat or skip them.
    EXPECT_EQ(filter.order_by, "ORDER BY t.imdb_votes DESC, t.id ASC");
}

TEST(CatalogQuery, DefaultsToLatestFirstAndTwentyPerPage) {
    auto query = parse_catalog_query({});
    EXPECT_EQ(query.sort, "-published_at");
    EXPECT_EQ(query.page, 1);
    EXPECT_EQ(query.per_page, 20);
    // Without parameters there is no condition at all, so the listing covers every title.
    EXPECT_TRUE(build_filter(query).where.empty());
}

TEST(CatalogQuery, RejectsBadValuesWith422) {
    // Each row is wrong in one way. The twenty-digit page does not fit in 64 bits. "nan" is a case
    // of its own, since number parsers commonly accept it and every range comparison with it is
    // false. The last row shows that an unknown key is refused and not ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"page", "0"},
        {"page", "-1"},
        {"page", "99999999999999999999"},
        {"page", "2.5"},
        {"per_page", "101"},
        {"per_page", "abc"},
        {"sort", "popular"},
        {"type", "film"},
        {"collection", "top-100"},
        {"has_dub", "maybe"},
        {"min_imdb_rating", "11"},
        {"min_imdb_rating", "nan"},
        {"year_from", "abc"},
        {"unknown", "1"},
    };
    for (const auto& [key, value] : cases) {
        try {
            parse_catalog_query(pairs({{key, value}}));
            // Reached only when nothing was thrown. Without it, a value accepted by mistake would
            // pass unnoticed. It records the failure and lets the loop go on to the other cases.
            ADD_FAILURE() << key << "=" << value << " was accepted";
        } catch (const ApiError& error) {
            EXPECT_EQ(error.status, 422) << key << "=" << value;
        }
    }
    // One character past the limit of 200.
    std::string long_search(201, 'a');
    EXPECT_THROW(parse_catalog_query(pairs({{"search", long_search.c_str()}})), ApiError);
    // The limit counts characters, not bytes: 200 Persian letters are fine.
    std::string persian;
    // Each of these letters takes two bytes in UTF-8, so the text is 400 bytes long and a limit on
    // bytes would refuse it.
    for (int i = 0; i < 200; ++i) {
        persian += "ب";
    }
    EXPECT_NO_THROW(parse_catalog_query(pairs({{"search", persian.c_str()}})));
}

TEST(CatalogQuery, DecodesFormQueries) {
    // The escaped brackets decode to genres[], while the bare genres stays a key of its own, hence
    // the count of one. In the search, "+" becomes a blank and "%2B" a real plus. A key without
    // "=" gets an empty value.
    auto decoded = decode_query("type=movie&genres%5B%5D=sci-fi&genres=history&search=a+b%2Bc&x");
    EXPECT_EQ(decoded.count("genres[]"), 1u);
    EXPECT_EQ(decoded.find("genres[]")->second, "sci-fi");
    EXPECT_EQ(decoded.find("search")->second, "a b+c");
    EXPECT_EQ(decoded.find("x")->second, "");
}

} // namespace
} // namespace devapi
