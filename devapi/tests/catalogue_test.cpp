/*
 * Tests the catalogue endpoints over HTTP against the seeded data: listings with their filters,
 * sorting and paging, single titles, categories, the home page and the lists that belong to a
 * user. Two helpers do most of the fetching: page reads one page of a listing, and all calls it
 * until the last page is reached. Many expected numbers, such as 64 titles and 20 series, are
 * facts of the seed, so a change there has to be carried over here.
 */
#include "service_fixture.hpp"

#include <algorithm>
#include <set>

namespace devapi::testing {
namespace {

using nlohmann::json;

class Catalogue : public Service {
protected:
    // The query goes into the address as it stands, so brackets and Persian text must be
    // percent-encoded by the caller. The check is an EXPECT because the fatal ASSERT form works
    // only in functions that return void. After a failure the body is still returned.
    static json page(const std::string& query) {
        auto body = body_of(client().Get("/api/v1/movies?" + query));
        EXPECT_EQ(body["success"], true) << query << ": " << body.dump();
        return body;
    }

    // Every title of a filtered listing, all pages.
    static json all(const std::string& query) {
        json items = json::array();
        // Only has_more ends the loop. All 64 titles take two requests, one of 50 and one of 14.
        // The query passed in must not set page or per_page itself.
        for (int number = 1;; ++number) {
            auto body = page(query + "&per_page=50&page=" + std::to_string(number));
            for (auto& item : body["data"]) {
                items.push_back(item);
            }
            if (!body["meta"]["pagination"]["has_more"].get<bool>()) {
                return items;
            }
        }
    }

    static std::set<std::string> genre_slugs(const json& title) {
        std::set<std::string> slugs;
        for (const auto& genre : title["genres"]) {
            slugs.insert(genre["slug"]);
        }
        return slugs;
    }
};

TEST_F(Catalogue, PagesThroughTheSeed) {
    auto first = page("");
    EXPECT_EQ(first["data"].size(), 20u);
    // 64 titles at 20 a page make three full pages and one of 4, hence last_page 4.
    EXPECT_EQ(first["meta"]["pagination"], (json{{"current_page", 1},
                                                 {"per_page", 20},
                                                 {"last_page", 4},
                                                 {"total", 64},
                                                 {"has_more", true}}));
    // At 30 a page the third one holds what is left: 64 - 60 = 4.
    auto last = page("per_page=30&page=3");
    EXPECT_EQ(last["data"].size(), 4u);
    EXPECT_EQ(last["meta"]["pagination"]["has_more"], false);

    // A set drops duplicates, and a title repeated on one page would push another out of the
    // total. 64 distinct slugs therefore mean that the pages join without gap or overlap.
    std::set<std::string> slugs;
    for (const auto& title : all("sort=title")) {
        slugs.insert(title["slug"]);
    }
    EXPECT_EQ(slugs.size(), 64u) << "paging skipped or repeated titles";
}

TEST_F(Catalogue, NewestAdditionsHoldFilmsAndSeries) {
    std::set<std::string> types;
    // The body is kept in a variable because, before C++23, a loop directly over page(...)["data"]
    // would keep a reference into a temporary that is already destroyed.
    auto newest = page("sort=-published_at&per_page=12");
    for (const auto& title : newest["data"]) {
        types.insert(title["type"]);
    }
    EXPECT_EQ(types, (std::set<std::string>{"movie", "series"}));
}

TEST_F(Catalogue, FiltersNarrowToMatchingTitles) {
    auto series = all("type=series");
    EXPECT_EQ(series.size(), 20u);
    for (const auto& title : series) {
        EXPECT_EQ(title["type"], "series");
    }

    // Repeating one parameter widens the result: a title needs either genre, not both.
    auto genres = all("genres%5B%5D=drama&genres%5B%5D=crime");
    // The loop below would pass on an empty listing without checking anything, so that case is
    // ruled out first.
    ASSERT_FALSE(genres.empty());
    for (const auto& title : genres) {
        auto slugs = genre_slugs(title);
        EXPECT_TRUE(slugs.contains("drama") || slugs.contains("crime")) << title["slug"];
    }

    // The encoded bytes spell the same country name that the loop looks for.
    auto by_country = all("countries%5B%5D=%DA%98%D8%A7%D9%BE%D9%86");
    ASSERT_FALSE(by_country.empty());
    for (const auto& title : by_country) {
        auto countries = title["countries"].get<std::vector<std::string>>();
        EXPECT_NE(std::find(countries.begin(), countries.end(), "ژاپن"), countries.end());
    }

    // Different parameters narrow together, while the two age ratings are alternatives to each
    // other. Each title found has to meet every condition at once.
    auto combined = all("type=movie&year_from=1990&year_to=2010&min_imdb_rating=7&has_dub=true"
                        "&age_ratings%5B%5D=PG&age_ratings%5B%5D=R");
    ASSERT_FALSE(combined.empty());
    for (const auto& title : combined) {
        // The year is the first four characters of the date. A title without a date would make get
        // throw, so the year range has to leave such titles out.
        int year = std::stoi(title["release_date"].get<std::string>().substr(0, 4));
        EXPECT_GE(year, 1990);
        EXPECT_LE(year, 2010);
        EXPECT_GE(title["imdb_rating"].get<double>(), 7.0);
        EXPECT_EQ(title["has_persian_dub"], true);
        EXPECT_TRUE(title["age_rating"] == "PG" || title["age_rating"] == "R");
    }

    for (const auto& title : all("collection=top-250")) {
        EXPECT_GE(title["imdb_rating"].get<double>(), 8.0);
    }
    for (const auto& title : all("has_subtitle=false")) {
        EXPECT_EQ(title["has_persian_subtitle"], false);
    }

    auto persian = page("search=%D8%A8%D8%A7%D8%BA"); // باغ
    ASSERT_EQ(persian["data"].size(), 2u);
    // The search is in capitals and still finds the title, so case does not matter for Latin
    // letters.
    auto english = page("search=ORCHARD");
    ASSERT_EQ(english["data"].size(), 1u);
    EXPECT_EQ(english["data"][0]["slug"], "iron-orchard");
}

TEST_F(Catalogue, EverySortKeyOrdersTheListing) {
    // Compares neighbours only, which is enough to prove a whole list sorted. Equal values pass in
    // both directions: 8.1, 8.1, 7.9 counts as descending, while 7.9, 8.1 does not. Pairs with a
    // null are skipped, so the place of titles without a value is left open.
    auto ordered = [](const json& items, const char* member, bool descending) {
        for (std::size_t i = 1; i < items.size(); ++i) {
            const auto& a = items[i - 1][member];
            const auto& b = items[i][member];
            if (a.is_null() || b.is_null()) {
                continue;
            }
            bool fine = descending ? !(a < b) : !(b < a);
            if (!fine) {
                return false;
            }
        }
        return true;
    };
    // Each row gives the sort key, the member to compare and whether it falls. Dates are compared
    // as text, which matches their order in time only while they are written year first with fixed
    // widths.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"-published_at", "published_at", true}, {"-release_date", "release_date", true},
        {"release_date", "release_date", false}, {"-imdb_rating", "imdb_rating", true},
        {"-imdb_votes", "imdb_votes", true},
    };
    for (const auto& [sort, member, descending] : cases) {
        EXPECT_TRUE(ordered(all(std::string("sort=") + sort), member, descending)) << sort;
    }
    auto by_title = all("sort=title");
    auto reversed = all("sort=-title");
    ASSERT_EQ(by_title.size(), 64u);
    // Reversing the sort has to move the first title to the very end, across the page boundary.
    EXPECT_EQ(by_title.front()["slug"], reversed.back()["slug"]);
    // Strictly less, so the first two titles of the seed must have different names.
    EXPECT_LT(by_title[0]["title"].get<std::string>(), by_title[1]["title"].get<std::string>());
    // A page of 20 and the full walk in pages of 50 have to start with the same rating when a
    // filter and a sort are combined.
    EXPECT_EQ(page("genres%5B%5D=drama&sort=-imdb_rating")["data"][0]["imdb_rating"],
              all("genres%5B%5D=drama&sort=-imdb_rating")[0]["imdb_rating"]);
}

TEST_F(Catalogue, TitleCarriesItsDownloadsTree) {
    auto film = body_of(client().Get("/api/v1/movies/the-silent-river"))["data"];
    EXPECT_EQ(film["type"], "movie");
    ASSERT_FALSE(film["downloads"].empty());
    // For a film the top level already holds the audio variants. Below each come qualities, then
    // titles, then files.
    const auto& variant = film["downloads"][0];
    EXPECT_TRUE(variant.contains("audio_type"));
    const auto& file = variant["qualities"][0]["titles"][0]["files"][0];
    EXPECT_TRUE(file["download_url"].get<std::string>().starts_with("/media/"));
    // The reported size must equal the length of the real sample, so the first file of this film
    // has to use that sample in the seed.
    EXPECT_EQ(file["size_bytes"], media_bytes("h264-aac-2audio.mkv").size());

    auto series = body_of(client().Get("/api/v1/movies/the-bazaar"))["data"];
    EXPECT_EQ(series["type"], "series");
    // The next check reads the second season, so the test stops here if there are fewer than two.
    ASSERT_GE(series["downloads"].size(), 2u);
    EXPECT_EQ(series["downloads"][1]["season"], 2);
    // A series has seasons and episodes above the audio variants, so those are found two levels
    // further down than in a film.
    const auto& episode = series["downloads"][0]["episodes"][0];
    EXPECT_EQ(episode["episode"], 1);
    EXPECT_FALSE(episode["audio_variants"].empty());

    auto listed = page("search=Silent")["data"][0];
    EXPECT_FALSE(listed.contains("downloads")) << "listings stay light";
    // Image addresses carry the full origin, whereas the download address above is a path on the
    // site.
    EXPECT_TRUE(listed["poster_url"].get<std::string>().starts_with(origin() + "/images/"));
}

TEST_F(Catalogue, CategoriesCountWhatTheirFilterFinds) {
    auto categories = body_of(client().Get("/api/v1/categories"))["data"];
    ASSERT_GE(categories.size(), 10u);
    std::set<std::string> kinds;
    for (const auto& category : categories) {
        kinds.insert(category["kind"]);
        for (const char* member : {"key", "title", "default_title", "url"}) {
            EXPECT_TRUE(category[member].is_string()) << member;
        }
        // Only the presence of the image is checked, because unlike the members above it may be
        // null.
        EXPECT_TRUE(category.contains("image_url"));
        auto url = category["url"].get<std::string>();
        // Takes the part after the question mark, so the category's own link is replayed against
        // the listing.
        auto query = url.substr(url.find('?') + 1);
        // One title a page is enough, since only the total is compared and it does not depend on
        // the page size.
        auto listed = page(query + "&per_page=1");
        EXPECT_EQ(category["items_count"], listed["meta"]["pagination"]["total"]) << url;
    }
    // Comparing whole sets demands that both kinds occur and that no third one does.
    EXPECT_EQ(kinds, (std::set<std::string>{"collection", "genre"}));
}

TEST_F(Catalogue, HomeAndFilterReaders) {
    auto c = client();
    auto options = body_of(c.Get("/api/v1/movies/filter-options"))["data"];
    EXPECT_EQ(options["genres"].size(), 16u);
    EXPECT_TRUE(options["year_min"].get<int>() < options["year_max"].get<int>());
    EXPECT_FALSE(options["countries"].empty());
    EXPECT_FALSE(options["age_ratings"].empty());

    auto slides = body_of(c.Get("/api/v1/homepage-slides"))["data"];
    ASSERT_EQ(slides.size(), 5u);
    EXPECT_TRUE(slides[0]["movie"]["slug"].is_string());
    // The fourth slide covers the case of a null banner.
    EXPECT_TRUE(slides[3]["banner_url"].is_null());

    auto genres = body_of(c.Get("/api/v1/popular-genres"))["data"];
    EXPECT_EQ(genres.size(), 8u);
}

TEST_F(Catalogue, FavouritesAndCollectionsBelongToTheirUser) {
    auto c = client();
    // This account must start without favourites, as the first check expects false and the list
    // later holds exactly one title.
    auto token = sign_in("admin@cinavo.test", "cinavo-admin-1");
    auto auth = bearer(token);
    EXPECT_EQ(body_of(c.Get("/api/v1/favorites/glass-garden", auth))["data"]["is_favorite"], false);
    EXPECT_EQ(body_of(c.Post("/api/v1/favorites/glass-garden", auth, "",
                             "application/json"))["data"]["is_favorite"],
              true);
    EXPECT_EQ(body_of(c.Get("/api/v1/favorites/glass-garden", auth))["data"]["is_favorite"], true);
    auto favourites = body_of(c.Get("/api/v1/favorites", auth))["data"];
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0]["slug"], "glass-garden");
    // Removing the favourite is tested here and also puts the account back as it was at the start.
    EXPECT_EQ(body_of(c.Delete("/api/v1/favorites/glass-garden", auth))["data"]["is_favorite"],
              false);
    // A title that does not exist cannot become a favourite. The next line checks that a further
    // path segment after a real slug is not taken for that slug.
    EXPECT_EQ(c.Post("/api/v1/favorites/no-such", auth, "", "application/json")->status, 404);
    EXPECT_EQ(c.Get("/api/v1/favorites/the-bazaar/extra", auth)->status, 404);

    auto collections = body_of(c.Get("/api/v1/collections", auth))["data"];
    ASSERT_EQ(collections.size(), 3u);
    const auto& watchlist = collections[0];
    // The count includes every entry, also the fourth one, whose slug is null.
    EXPECT_EQ(watchlist["items_count"], watchlist["items"].size());
    EXPECT_TRUE(watchlist["items"][3]["slug"].is_null());
    EXPECT_EQ(collections[2]["items"].size(), 0u);
    auto own = c.Get("/api/v1/collections/" + collections[0]["id"].get<std::string>(), auth);
    EXPECT_EQ(own->status, 200);

    // A second user asks for the same collection with a valid token. The answer is 404, as for one
    // that does not exist, so it does not reveal that the id belongs to somebody else.
    auto other = sign_in("user@cinavo.test", "cinavo-user-1");
    auto foreign =
        c.Get("/api/v1/collections/" + collections[0]["id"].get<std::string>(), bearer(other));
    EXPECT_EQ(foreign->status, 404);
}

} // namespace
} // namespace devapi::testing
