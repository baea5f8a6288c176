/*
 * Answers the catalogue's read requests and a user's collections and favourites. Listing and
 * counting share one path: parameters become a CatalogQuery, build_filter makes SQL of it, and the
 * same filter feeds both the total and the page of rows, so the two agree. Handlers for personal
 * data call call.user() before they take the store and bind the user's id in their own SQL. Some
 * helpers read through the Context and not through Call, so handlers obtain call.store() before
 * using them. Handlers capture the Context by reference, so it must outlive the server.
 */
#include "catalog_query.hpp"
#include "routes.hpp"
#include "titles.hpp"

namespace devapi {

namespace {

// Copies the parameters the HTTP library has already decoded into the type parse_catalog_query
// reads; decode_query is not needed on this path.
QueryPairs query_pairs(const httplib::Request& req) {
    return {req.params.begin(), req.params.end()};
}

// The alias t is required, since the fragments in filter.where refer to it. Paging plays no part
// here, so the total covers every page.
std::int64_t count_titles(Store& store, const SqlFilter& filter) {
    auto statement = store.prepare("SELECT COUNT(*) FROM titles t " + filter.where);
    statement.bind_all(filter.values).step();
    return statement.integer(0);
}

// Returns the items and hands the paging details back through meta. A page beyond the last gives
// an empty list with the right total, not an error.
json catalog_page(Context& context, Store& store, const CatalogQuery& query, json& meta) {
    auto filter = build_filter(query);
    auto total = count_titles(store, filter);
    auto values = filter.values;
    // LIMIT and OFFSET come last in the SQL, so their values must follow those of the filter. Page
    // 3 at 20 a page skips (3 - 1) * 20 = 40 rows.
    values.emplace_back(query.per_page);
    values.emplace_back((query.page - 1) * query.per_page);
    auto statement = store.prepare("SELECT t.id FROM titles t " + filter.where + " " +
                                   filter.order_by + " LIMIT ? OFFSET ?");
    statement.bind_all(values);
    json items = json::array();
    while (statement.step()) {
        items.push_back(title_json(context, statement.integer(0), TitleDetail::summary));
    }
    meta = pagination_meta(query.page, query.per_page, total);
    return items;
}

// The id from the path is bound as text, without being parsed first. A collection that does not
// exist and one that belongs to another user both give 404, so the answer does not tell them
// apart.
std::int64_t user_collection_id(Store& store, const User& user, const std::string& text) {
    auto statement = store.prepare("SELECT id FROM collections WHERE id = ? AND user_id = ?");
    statement.bind(1, text).bind(2, user.id);
    if (!statement.step()) {
        throw ApiError{404, "مجموعه پیدا نشد.", "not_found"};
    }
    return statement.integer(0);
}

// Does not check the owner: callers pass an id they have already tied to the user. The row must
// exist, because the result of the first step() is not looked at.
json collection_json(Context& context, std::int64_t collection_id) {
    auto& store = context.store;
    auto header = store.prepare("SELECT id, name, kind FROM collections WHERE id = ?");
    header.bind(1, collection_id).step();
    json collection{{"id", std::to_string(header.integer(0))},
                    {"name", header.text(1)},
                    {"kind", header.text(2)},
                    {"items", json::array()}};
    // The LEFT JOIN keeps entries that point to no title; an inner join would drop them. The
    // item's id is the rowid of the entry in the collection, not the id of the title.
    auto items = store.prepare(
        "SELECT ci.rowid, ci.title_id, ci.free_title, ci.note, t.slug, t.type, t.title, "
        "t.persian_title, t.poster_url FROM collection_items ci LEFT JOIN titles t "
        "ON t.id = ci.title_id WHERE ci.collection_id = ? ORDER BY ci.position");
    items.bind(1, collection_id);
    while (items.step()) {
        json item{{"id", std::to_string(items.integer(0))},
                  {"note", items.optional_text(3) ? json(items.text(3)) : json(nullptr)}};
        // Without a title_id the entry is free text: its name comes from free_title, the type is
        // fixed to "movie", and there is no slug or poster to link to.
        if (items.is_null(1)) {
            item["title"] = items.text(2);
            item["type"] = "movie";
            item["slug"] = nullptr;
            item["poster_url"] = nullptr;
        } else {
            // The Persian title is preferred, and the plain title stands in when it is NULL. The
            // numbers follow the SELECT list, so a column added in its middle shifts them.
            item["title"] = items.optional_text(7).value_or(items.text(6));
            item["type"] = items.text(5);
            item["slug"] = items.text(4);
            item["poster_url"] = absolute_url(context, items.optional_text(8));
        }
        collection["items"].push_back(std::move(item));
    }
    // Taken from the finished array, so it counts free-text entries as well.
    collection["items_count"] = collection["items"].size();
    return collection;
}

// Reads the slug from the first capture group, so it suits only routes whose pattern has one. An
// unknown slug ends the request with 404 before any favourite is read or changed.
std::int64_t favourite_title(Store& store, const httplib::Request& req) {
    auto id = title_id_for_slug(store, req.matches[1]);
    if (!id) {
        throw ApiError{404, "عنوان پیدا نشد.", "not_found"};
    }
    return *id;
}

bool is_favourite(Store& store, const User& user, std::int64_t title_id) {
    auto statement = store.prepare("SELECT 1 FROM favorites WHERE user_id = ? AND title_id = ?");
    statement.bind(1, user.id).bind(2, title_id);
    return statement.step();
}

} // namespace

void add_catalog_routes(httplib::Server& server, Context& context) {
    server.Get("/api/v1/movies",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   // Parameters are checked before the store is taken. Keys the parser does not
                   // know are refused, so this route accepts exactly the filters that
                   // parse_catalog_query lists.
                   auto query = parse_catalog_query(query_pairs(req));
                   json meta;
                   // A statement of its own, because it fills meta. Nested in the envelope call,
                   // it might run after meta had already been moved from, as C++ leaves the order
                   // of arguments open.
                   auto items = catalog_page(context, call.store(), query, meta);
                   send_json(res, 200, envelope(std::move(items), std::move(meta)));
               }));

    // Has to be registered before the slug route below: the library tries patterns in order of
    // registration, and that one would take "filter-options" for a slug.
    server.Get(
        "/api/v1/movies/filter-options",
        route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
            auto& store = call.store();
            json options{{"genres", json::array()},
                         {"countries", json::array()},
                         {"age_ratings", json::array()}};
            auto genres = store.prepare("SELECT slug, name FROM genres ORDER BY id");
            while (genres.step()) {
                options["genres"].push_back({{"slug", genres.text(0)}, {"name", genres.text(1)}});
            }
            // Grouping removes duplicates, and MIN(rowid) lists the countries in the order of
            // their first row, not by alphabet. The age ratings below follow the same idea with
            // the title id.
            auto countries = store.prepare("SELECT country FROM title_countries "
                                           "GROUP BY country ORDER BY MIN(rowid)");
            while (countries.step()) {
                options["countries"].push_back(countries.text(0));
            }
            auto ratings = store.prepare("SELECT age_rating FROM titles WHERE age_rating "
                                         "IS NOT NULL GROUP BY age_rating ORDER BY "
                                         "MIN(id)");
            while (ratings.step()) {
                options["age_ratings"].push_back(ratings.text(0));
            }
            // Uses the same year expression as build_filter, so the offered range fits what
            // year_from and year_to compare. An aggregate without GROUP BY yields a single row, so
            // one step() is enough.
            auto years =
                store.prepare("SELECT MIN(CAST(substr(release_date, 1, 4) AS INTEGER)), "
                              "MAX(CAST(substr(release_date, 1, 4) AS INTEGER)) FROM titles");
            years.step();
            options["year_min"] = years.integer(0);
            options["year_max"] = years.integer(1);
            send_json(res, 200, envelope(std::move(options)));
        }));

    // The group matches one path segment, so a longer path under movies does not reach this
    // handler.
    server.Get(R"(/api/v1/movies/([^/]+))",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   auto& store = call.store();
                   auto id = title_id_for_slug(store, req.matches[1]);
                   if (!id) {
                       throw ApiError{404, "عنوان پیدا نشد.", "not_found"};
                   }
                   send_json(res, 200,
                             envelope(title_json(context, *id, TitleDetail::with_downloads)));
               }));

    server.Get(
        "/api/v1/homepage-slides",
        route(context, [&](const httplib::Request&, httplib::Response& res, Call& call) {
            auto& store = call.store();
            // The statement stays open while title_json runs for each slide, so the slides keep
            // the order of their position.
            auto statement =
                store.prepare("SELECT id, title_id, banner_url FROM slides ORDER BY position");
            json slides = json::array();
            while (statement.step()) {
                slides.push_back(
                    {{"id", std::to_string(statement.integer(0))},
                     {"banner_url", absolute_url(context, statement.optional_text(2))},
                     {"movie", title_json(context, statement.integer(1), TitleDetail::summary)}});
            }
            send_json(res, 200, envelope(std::move(slides)));
        }));

    server.Get("/api/v1/popular-genres",
               route(context, [](const httplib::Request&, httplib::Response& res, Call& call) {
                   auto& store = call.store();
                   // Counts links between genres and titles, so a genre without titles does not
                   // appear. Equal counts are ordered by genre id, which keeps the choice of eight
                   // stable when the eighth place is tied.
                   auto statement = store.prepare(
                       "SELECT g.slug, g.name, COUNT(*) AS n FROM title_genres tg JOIN genres g "
                       "ON g.id = tg.genre_id GROUP BY g.id ORDER BY n DESC, g.id LIMIT 8");
                   json genres = json::array();
                   while (statement.step()) {
                       genres.push_back({{"slug", statement.text(0)},
                                         {"name", statement.text(1)},
                                         {"titles_count", statement.integer(2)}});
                   }
                   send_json(res, 200, envelope(std::move(genres)));
               }));

    server.Get("/api/v1/categories",
               route(context, [&](const httplib::Request&, httplib::Response& res, Call& call) {
                   auto& store = call.store();
                   auto statement = store.prepare(
                       "SELECT key, title, default_title, kind, query, image_url FROM categories "
                       "ORDER BY position");
                   json categories = json::array();
                   while (statement.step()) {
                       // One stored string serves twice: it is parsed to count the titles and
                       // placed unchanged in the browse address. It must already be in encoded
                       // form, and parse_catalog_query must accept it, as an ApiError for one
                       // category would fail the whole list. Sort and paging keys in it have no
                       // effect on the count.
                       auto query = statement.text(4);
                       auto filter = build_filter(parse_catalog_query(decode_query(query)));
                       categories.push_back(
                           {{"key", statement.text(0)},
                            {"title", statement.text(1)},
                            {"default_title", statement.text(2)},
                            {"kind", statement.text(3)},
                            {"url", "/browse?" + query},
                            {"image_url", absolute_url(context, statement.optional_text(5))},
                            {"items_count", count_titles(store, filter)}});
                   }
                   send_json(res, 200, envelope(std::move(categories)));
               }));

    server.Get("/api/v1/collections",
               route(context, [&](const httplib::Request&, httplib::Response& res, Call& call) {
                   const auto& user = call.user();
                   auto& store = call.store();
                   // Selects just this user's ids, which is the ownership check collection_json
                   // leaves to its callers. The id settles the order of collections that share a
                   // position.
                   auto statement = store.prepare(
                       "SELECT id FROM collections WHERE user_id = ? ORDER BY position, id");
                   statement.bind(1, user.id);
                   json collections = json::array();
                   while (statement.step()) {
                       collections.push_back(collection_json(context, statement.integer(0)));
                   }
                   send_json(res, 200, envelope(std::move(collections)));
               }));

    server.Get(R"(/api/v1/collections/([^/]+))",
               route(context, [&](const httplib::Request& req, httplib::Response& res, Call& call) {
                   const auto& user = call.user();
                   auto& store = call.store();
                   // The lookup comes first for its ownership check; its integer result is what
                   // collection_json then loads.
                   auto id = user_collection_id(store, user, req.matches[1]);
                   send_json(res, 200, envelope(collection_json(context, id)));
               }));

    server.Get(
        "/api/v1/favorites",
        route(context, [&](const httplib::Request&, httplib::Response& res, Call& call) {
            const auto& user = call.user();
            auto& store = call.store();
            // Times written by now_iso have whole seconds, so two favourites can share one. The
            // rowid then decides, with the higher one first.
            auto statement = store.prepare("SELECT title_id FROM favorites WHERE user_id = ? "
                                           "ORDER BY created_at DESC, rowid DESC");
            statement.bind(1, user.id);
            json titles = json::array();
            while (statement.step()) {
                titles.push_back(title_json(context, statement.integer(0), TitleDetail::summary));
            }
            send_json(res, 200, envelope(std::move(titles)));
        }));

    server.Get(
        R"(/api/v1/favorites/([^/]+))",
        route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
            const auto& user = call.user();
            auto& store = call.store();
            auto title = favourite_title(store, req);
            // A known title that is not a favourite answers 200 with false; 404 is kept for an
            // unknown slug.
            send_json(res, 200, envelope({{"is_favorite", is_favourite(store, user, title)}}));
        }));

    server.Post(R"(/api/v1/favorites/([^/]+))",
                route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
                    const auto& user = call.user();
                    auto& store = call.store();
                    auto title = favourite_title(store, req);
                    // OR IGNORE skips a row that would break a uniqueness rule and does not fail,
                    // so an existing favourite keeps its created_at and its place in the list. The
                    // answer is true in both cases.
                    store
                        .prepare("INSERT OR IGNORE INTO favorites(user_id, title_id, created_at) "
                                 "VALUES(?, ?, ?)")
                        .bind_all({user.id, title, now_iso()})
                        .run();
                    send_json(res, 200, envelope({{"is_favorite", true}}));
                }));

    server.Delete(
        R"(/api/v1/favorites/([^/]+))",
        route(context, [](const httplib::Request& req, httplib::Response& res, Call& call) {
            const auto& user = call.user();
            auto& store = call.store();
            auto title = favourite_title(store, req);
            // Deleting a favourite that is not there removes nothing and still answers false, so a
            // client can repeat the request. The user id in the condition leaves other users' rows
            // alone.
            store.prepare("DELETE FROM favorites WHERE user_id = ? AND title_id = ?")
                .bind_all({user.id, title})
                .run();
            send_json(res, 200, envelope({{"is_favorite", false}}));
        }));
}

} // namespace devapi
