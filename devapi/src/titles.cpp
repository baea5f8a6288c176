/*
 * Turns the stored rows of a title into the JSON that the API answers with. title_json reads the
 * main row, adds countries, genres and people from further queries, and builds the downloads tree
 * when the caller asks for it. The helpers share no state but the context, whose store runs the
 * queries and whose media folder gives the file sizes. The order of lists comes from the SQL, and
 * the grouping of downloads depends on it.
 */
#include "titles.hpp"

#include <filesystem>

namespace devapi {

// The two parts are joined with nothing between them, so the stored path has to bring its own
// leading slash.
json absolute_url(const Context& context, const std::optional<std::string>& path) {
    if (!path) {
        return nullptr;
    }
    return context.origin + *path;
}

// An unknown slug gives an empty optional, which a caller can tell from every real id.
std::optional<std::int64_t> title_id_for_slug(Store& store, const std::string& slug) {
    auto statement = store.prepare("SELECT id FROM titles WHERE slug = ?");
    statement.bind(1, slug);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.integer(0);
}

namespace {

// Gives the people of one kind in their stored position. title_json calls it once for each of its
// three lists, and a kind without rows gives an empty array.
json people_json(const Context& context, std::int64_t title_id, const char* kind) {
    auto statement = context.store.prepare(
        "SELECT p.id, p.slug, p.name, p.original_name, p.image_url, tp.role, tp.character_name "
        "FROM title_people tp JOIN people p ON p.id = tp.person_id "
        "WHERE tp.title_id = ? AND tp.kind = ? ORDER BY tp.position");
    statement.bind(1, title_id).bind(2, std::string(kind));
    json people = json::array();
    while (statement.step()) {
        // Absent values take two forms here: a missing original name becomes an empty string,
        // while a missing role, character name or image stays null.
        people.push_back(
            {{"id", std::to_string(statement.integer(0))},
             {"slug", statement.text(1)},
             {"name", statement.text(2)},
             {"original_name", statement.optional_text(3).value_or("")},
             {"image_url", absolute_url(context, statement.optional_text(4))},
             {"role", statement.optional_text(5) ? json(statement.text(5)) : json()},
             {"character_name", statement.optional_text(6) ? json(statement.text(6)) : json()}});
    }
    return people;
}

json subtitles_json(const Context& context, std::int64_t file_id) {
    auto statement = context.store.prepare(
        "SELECT id, label, language, is_default, offset_ms FROM subtitles WHERE file_id = ? "
        "ORDER BY position");
    statement.bind(1, file_id);
    json subtitles = json::array();
    while (statement.step()) {
        // The playback path is built from the subtitle id and stays relative to the site, unlike
        // the image addresses, which go through absolute_url.
        subtitles.push_back(
            {{"id", std::to_string(statement.integer(0))},
             {"label", statement.text(1)},
             {"language", statement.text(2)},
             {"playback_url", "/api/v1/playback/subtitles/" + std::to_string(statement.integer(0))},
             {"is_default", statement.integer(3) != 0},
             {"offset_ms", statement.integer(4)}});
    }
    return subtitles;
}

// The overload with an error code does not throw when the file is missing or unreadable, so one
// bad sample gives a null size and the rest of the title is still answered. The size is read from
// disk on each call.
json file_size(const Context& context, const std::string& sample) {
    std::error_code error;
    auto size = std::filesystem::file_size(context.media_root / sample, error);
    return error ? json(nullptr) : json(size);
}

// Returns the last element of `list` whose `key` equals `value`, appending a new one when the
// last element differs: rows arrive in tree order, so grouping is a walk.
json& group(json& list, const char* key, const json& value, const char* children) {
    // Looks at the last element alone, so a value that comes back after another one opens a second
    // group: audio types a, a, b, a give three groups. The queries must therefore return equal
    // values next to each other. The empty test has to come first, as back() needs an element.
    if (list.empty() || list.back()[key] != value) {
        list.push_back({{key, value}, {children, json::array()}});
    }
    // The reference points into the list, and appending to that list later can move its elements.
    // Use it before the next call on the same list, as downloads_json does by walking from the
    // root again for each row.
    return list.back()[children];
}

json downloads_json(const Context& context, std::int64_t title_id, bool is_series) {
    auto statement = context.store.prepare(
        "SELECT id, season, episode, audio_type, quality, group_title, download_url, sample "
        "FROM media_files WHERE title_id = ? ORDER BY position");
    statement.bind(1, title_id);
    json downloads = json::array();
    while (statement.step()) {
        // A movie has its audio variants at the root. A series puts two levels above them, season
        // and then episode, and the pointer moves down to the variants of the current episode, so
        // the code below serves both shapes.
        json* variants = &downloads;
        if (is_series) {
            json& episodes = group(downloads, "season", statement.integer(1), "episodes");
            variants = &group(episodes, "episode", statement.integer(2), "audio_variants");
        }
        // Each level is found or created inside the one above it. Two rows with the same audio
        // type and quality but different group titles share one entry under qualities and get two
        // entries under titles.
        json& qualities = group(*variants, "audio_type", statement.text(3), "qualities");
        json& groups = group(qualities, "quality", statement.text(4), "titles");
        json& files = group(groups, "title", statement.text(5), "files");
        // Every row adds a file, with no grouping at this level. Its subtitles come from a query
        // of their own, run while the outer statement still stands on this row.
        files.push_back({{"id", std::to_string(statement.integer(0))},
                         {"download_url", statement.text(6)},
                         {"size_bytes", file_size(context, statement.text(7))},
                         {"subtitles", subtitles_json(context, statement.integer(0))}});
    }
    return downloads;
}

} // namespace

json title_json(const Context& context, std::int64_t title_id, TitleDetail detail) {
    auto& store = context.store;
    auto statement = store.prepare(
        "SELECT id, slug, type, title, persian_title, original_title, tagline, overview, "
        "release_date, duration_minutes, imdb_rating, imdb_votes, age_rating, has_persian_dub, "
        "has_persian_subtitle, poster_url, backdrop_url, published_at FROM titles WHERE id = ?");
    statement.bind(1, title_id);
    // A title that does not exist gives JSON null and not an exception, so callers have to test
    // for it.
    if (!statement.step()) {
        return nullptr;
    }
    // Both lambdas read whatever row the statement stands on, so they work only after the
    // successful step above and before any further one.
    auto text_or_null = [&](int column) {
        auto value = statement.optional_text(column);
        return value ? json(*value) : json(nullptr);
    };
    auto number_or_null = [&](int column) {
        return statement.is_null(column) ? json(nullptr) : json(statement.real(column));
    };
    // The indexes follow the order of the SELECT list, so a column added in the middle shifts
    // every later one here. Ids leave as strings, and the flags count any value but zero as true.
    json title{{"id", std::to_string(statement.integer(0))},
               {"slug", statement.text(1)},
               {"type", statement.text(2)},
               {"title", statement.text(3)},
               {"persian_title", text_or_null(4)},
               {"original_title", text_or_null(5)},
               {"tagline", text_or_null(6)},
               {"overview", text_or_null(7)},
               {"release_date", text_or_null(8)},
               {"duration_minutes",
                statement.optional_integer(9) ? json(statement.integer(9)) : json(nullptr)},
               {"imdb_rating", number_or_null(10)},
               {"imdb_votes",
                statement.optional_integer(11) ? json(statement.integer(11)) : json(nullptr)},
               {"age_rating", text_or_null(12)},
               {"has_persian_dub", statement.integer(13) != 0},
               {"has_persian_subtitle", statement.integer(14) != 0},
               {"poster_url", absolute_url(context, statement.optional_text(15))},
               {"backdrop_url", absolute_url(context, statement.optional_text(16))},
               {"published_at", statement.text(17)}};
    bool is_series = statement.text(2) == "series";

    // Countries have no position to sort by here, so the rowid gives them a stable order, while
    // genres below use their position.
    auto countries = store.prepare("SELECT country FROM title_countries WHERE title_id = ? "
                                   "ORDER BY rowid");
    countries.bind(1, title_id);
    // The array is set before the loop, so a title without countries carries an empty list and the
    // member is still there.
    title["countries"] = json::array();
    while (countries.step()) {
        title["countries"].push_back(countries.text(0));
    }

    auto genres = store.prepare("SELECT g.id, g.slug, g.name FROM title_genres tg JOIN genres g "
                                "ON g.id = tg.genre_id WHERE tg.title_id = ? ORDER BY tg.position");
    genres.bind(1, title_id);
    title["genres"] = json::array();
    while (genres.step()) {
        title["genres"].push_back({{"id", std::to_string(genres.integer(0))},
                                   {"slug", genres.text(1)},
                                   {"name", genres.text(2)}});
    }

    title["actors"] = people_json(context, title_id, "actor");
    title["directors"] = people_json(context, title_id, "director");
    title["writers"] = people_json(context, title_id, "writer");
    // A summary leaves the member out altogether, which also spares it a subtitle query and a disk
    // lookup for each file.
    if (detail == TitleDetail::with_downloads) {
        title["downloads"] = downloads_json(context, title_id, is_series);
    }
    return title;
}

} // namespace devapi
