/*
 * Fills an empty database with the schema and a fixed set of demonstration rows, all within one
 * transaction. seed() drives a Seeder whose steps run in dependency order: users, people and
 * genres come first, then the titles with their files and subtitles, then the rows that point at
 * them. Instead of looking ids up, most steps count on fresh tables numbering rows from 1, so the
 * entry at index i has id i + 1. Variety comes from arithmetic on that index rather than from
 * chance, which keeps the rows the same from run to run. Reordering a list or a step therefore
 * changes which rows others refer to.
 */
#include "seed.hpp"

#include "crypto.hpp"
#include "schema.sql.hpp"
#include "seed_data.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

namespace devapi {

namespace {

namespace data = seed_data;

// Image numbers are computed as n % 12 + 1, so they run from 01 to 12.
constexpr int image_variants = 12;

// Lowercases ASCII letters and digits and turns each run of other bytes into one dash, dropping
// leading ones: "Paper Kites" becomes "paper-kites". Slug columns are UNIQUE, so two names that
// reduce to the same slug cannot both be inserted.
std::string slugify(const char* text) {
    std::string slug;
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast matters: passing a negative char to isalnum() is undefined, and bytes of
        // non-ASCII text can be negative.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            slug += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        } else if (!slug.empty() && slug.back() != '-') {
            slug += '-';
        }
    }
    return slug;
}

// Pads to at least two digits: 7 gives "07", while 123 keeps all three. The buffer has room for
// any int.
std::string two_digits(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

// Turns a day count from 0 upwards into a UTC timestamp. Offset 40 loses January's 31 days,
// leaving 9 in month 1, and gives 2026-02-10. February has 28 days here, which fits 2026 and 2027.
std::string seed_day(int day_offset, const char* time = "10:00:00") {
    // Day 0 is 2026-01-01; every seeded timestamp hangs off it, so a reset is reproducible.
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    int day = day_offset;
    // month runs on past 11, so the table is read modulo 12 and each full dozen adds a year below.
    while (day >= month_days[month % 12]) {
        day -= month_days[month % 12];
        ++month;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%sZ", 2026 + month / 12, month % 12 + 1,
                  day + 1, time);
    return buffer;
}

// Films and series are interleaved in time, so the newest additions hold both kinds.
int published_day(int i) {
    // Evaluated left to right, so the result is a multiple of 3 from 0 to 189. Since 7 and 64
    // share no factor, 64 consecutive titles get 64 different days: index 1 gives 21, 9 gives 189
    // and 10 drops back to 18.
    return (i * 7) % 64 * 3;
}

// Carries the store and two running counters through the steps. The order in which the methods are
// called decides the row ids, so they are meant to run once each, in the order seed() uses.
struct Seeder {
    Store& store;
    // Both counters run on over the whole catalogue and are not reset per title, so positions are
    // unique and follow insertion order.
    std::int64_t file_position = 0;
    std::int64_t subtitle_position = 0;

    void users() {
        struct SeedUser {
            const char* name;
            const char* email;
            const char* password;
            const char* role;
        };
        // The order fixes the ids 1, 2 and 3, by which collections, favorites and comments name
        // their users.
        constexpr SeedUser seeds[] = {
            {"کاربر آزمایشی", "user@cinavo.test", "cinavo-user-1", "user"},
            {"کاربر ویژه", "vip@cinavo.test", "cinavo-vip-1", "vip"},
            {"مدیر سیناوو", "admin@cinavo.test", "cinavo-admin-1", "admin"},
        };
        int day = 0;
        for (const auto& user : seeds) {
            // Only the result of hash_password() is stored. Verification is set half an hour after
            // creation, so these accounts start with a verified email.
            store
                .prepare("INSERT INTO users(name, email, password_hash, role, email_verified_at, "
                         "created_at) VALUES(?, ?, ?, ?, ?, ?)")
                .bind_all({user.name, user.email, hash_password(user.password), user.role,
                           seed_day(day, "09:30:00"), seed_day(day, "09:00:00")})
                .run();
            ++day;
        }
    }

    // A person's picture follows from the length of the slug: 11 characters give 11 % 12 + 1 = 12,
    // and 12 characters give 01. The same name thus keeps the same picture when the list is
    // reordered.
    void people() {
        for (const auto& person : data::people) {
            store
                .prepare("INSERT INTO people(slug, name, original_name, image_url) VALUES(?,?,?,?)")
                .bind_all({slugify(person.original), person.persian, person.original,
                           "/images/poster-" +
                               two_digits(static_cast<int>(slugify(person.original).size()) %
                                              image_variants +
                                          1) +
                               ".png"})
                .run();
        }
    }

    // Row order gives the ids that title() computes as genre index + 1.
    void genres() {
        for (const auto& genre : data::genres) {
            store.prepare("INSERT INTO genres(slug, name) VALUES(?, ?)")
                .bind_all({genre.slug, genre.name})
                .run();
        }
    }

    // Inserts one title with its genres, countries, people and files. Here i is the index in the
    // whole catalogue, films and series together, and the choices below depend on it; the row's id
    // comes out as i + 1.
    void title(int i, const data::Name& name, bool is_series) {
        // Spreads years over 1972 to 2024; index 8 gives 56 % 53 = 3, so 1975.
        int year = 1972 + (i * 7) % 53;
        // Ratings run from 5.0 to 9.4 in steps of 0.1; index 1 gives 5.0 + 3.7 = 8.7.
        double rating = 5.0 + ((i * 37) % 45) / 10.0;
        bool has_dub = i % 3 != 2;
        // A title without a dub always gets subtitles: index 5 is odd but has no dub, so it has
        // them, while index 1 is dubbed only.
        bool has_subtitle = i % 2 == 0 || !has_dub;
        std::string image = two_digits(i % image_variants + 1);
        // Single titles lack a poster (index 7), a backdrop (index 9) or a rating (index 5), so
        // that readers of these nullable columns meet NULL.
        SqlValue poster = i == 7 ? SqlValue{nullptr} : SqlValue{"/images/poster-" + image + ".png"};
        SqlValue backdrop =
            i == 9 ? SqlValue{nullptr} : SqlValue{"/images/backdrop-" + image + ".png"};
        SqlValue imdb = i == 5 ? SqlValue{nullptr} : SqlValue{rating};
        // The rank is the title's id, not its place by rating, so ranks have gaps: index 1 with
        // 8.7 gets rank 2, and index 0 with 5.0 gets none.
        SqlValue top_rank = rating >= 8.0 ? SqlValue{std::int64_t{i + 1}} : SqlValue{nullptr};
        char release[16];
        // The day stays within 1 to 27, so it exists in every month.
        std::snprintf(release, sizeof release, "%04d-%02d-%02d", year, i % 12 + 1, i % 27 + 1);

        // Durations are 40 to 55 minutes for series and 84 to 153 for films.
        store
            .prepare("INSERT INTO titles(slug, type, title, persian_title, original_title, "
                     "tagline, overview, release_date, duration_minutes, imdb_rating, imdb_votes, "
                     "age_rating, has_persian_dub, has_persian_subtitle, poster_url, "
                     "backdrop_url, published_at, top_250_rank) "
                     "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .bind_all({slugify(name.original), is_series ? "series" : "movie", name.original,
                       name.persian, name.original, data::taglines[i % data::taglines.size()],
                       data::overviews[i % data::overviews.size()], release,
                       std::int64_t{is_series ? 40 + i % 16 : 84 + (i * 13) % 70}, imdb,
                       std::int64_t{1200 + (i * 7919) % 900000},
                       data::age_ratings[i % data::age_ratings.size()], std::int64_t{has_dub},
                       std::int64_t{has_subtitle}, poster, backdrop,
                       seed_day(published_day(i), "12:00:00"), top_rank})
            .run();
        // Must be read before the next insert, which would replace it; the child rows below all
        // use it.
        auto id = store.last_insert_id();

        int genre_count = static_cast<int>(data::genres.size());
        int genre_ids[] = {i % genre_count, (i * 5 + 3) % genre_count, (i * 11 + 7) % genre_count};
        // Even titles get up to three genres and odd ones up to two; repeats are dropped.
        int taken = i % 2 == 0 ? 3 : 2;
        for (int g = 0, position = 0; g < taken; ++g) {
            // The three formulas can land on the same genre, and the primary key on title and
            // genre would refuse the second row.
            bool duplicate = g > 0 && genre_ids[g] == genre_ids[0];
            if (duplicate || (g == 2 && genre_ids[2] == genre_ids[1])) {
                continue;
            }
            // position advances only for a row that is inserted, so skipped repeats leave no gap.
            store.prepare("INSERT INTO title_genres(title_id, genre_id, position) VALUES(?,?,?)")
                .bind_all({id, std::int64_t{genre_ids[g] + 1}, std::int64_t{position++}})
                .run();
        }

        auto country_count = static_cast<int>(data::countries.size());
        store.prepare("INSERT INTO title_countries(title_id, country) VALUES(?, ?)")
            .bind_all({id, data::countries[i % country_count]})
            .run();
        // Every third title has a second country, which covers titles with more than one.
        if (i % 3 == 0) {
            store.prepare("INSERT INTO title_countries(title_id, country) VALUES(?, ?)")
                .bind_all({id, data::countries[(i + 4) % country_count]})
                .run();
        }

        auto person_count = static_cast<int>(data::people.size());
        // Wraps any index into the list and shifts it to an id. One person may hold several jobs
        // on a title: at index 2 the actors are 2, 7 and 12 and the director is 2 * 3 + 1 = 7,
        // which title_people allows because it has no unique key.
        auto add_person = [&](int person, const char* kind, SqlValue role, SqlValue character,
                              int position) {
            store
                .prepare("INSERT INTO title_people(title_id, person_id, kind, role, "
                         "character_name, position) VALUES(?,?,?,?,?,?)")
                .bind_all({id, std::int64_t{person % person_count + 1}, kind, role, character,
                           std::int64_t{position}})
                .run();
        };
        for (int a = 0; a < 3 + i % 2; ++a) {
            add_person(i + a * 5, "actor", "بازیگر",
                       data::characters[(i + a) % data::characters.size()], a);
        }
        add_person(i * 3 + 1, "director", "کارگردان", nullptr, 0);
        add_person(i * 7 + 2, "writer", "نویسنده", nullptr, 0);

        if (is_series) {
            // Episode counts alternate between 3 and 4 by season. A series at index 45 gets three
            // seasons of 3, 4 and 3 episodes.
            int seasons = i % 3 == 0 ? 3 : 2;
            for (int season = 1; season <= seasons; ++season) {
                for (int episode = 1; episode <= 3 + (i + season) % 2; ++episode) {
                    variants(i, id, season, episode, has_dub, has_subtitle);
                }
            }
        } else {
            // Season and episode 0 mark a film: variants() leaves them out of the address and
            // file() stores them as NULL.
            variants(i, id, 0, 0, has_dub, has_subtitle);
        }
    }

    // Adds the files of one film or episode for each audio type, with subtitles for those that are
    // not dubbed. A film at index 0 has three audio types with two files each, so six files, and
    // eight subtitle rows.
    void variants(int i, std::int64_t title_id, int season, int episode, bool has_dub,
                  bool has_subtitle) {
        std::vector<const char*> audio_types{"original"};
        if (has_dub) {
            // Put in front so that the dubbed files get the lowest positions, ahead of the
            // original and subtitled ones.
            audio_types.insert(audio_types.begin(), "dubbed");
        }
        if (has_subtitle) {
            audio_types.push_back("subtitled");
        }
        auto slug_statement = store.prepare("SELECT slug FROM titles WHERE id = ?");
        slug_statement.bind(1, title_id).step();
        std::string base = slug_statement.text(0);
        // Keeps episode addresses apart, since download_url is UNIQUE: season 2, episode 3 adds
        // "/s02e03" to the slug.
        if (season > 0) {
            base += "/s" + two_digits(season) + "e" + two_digits(episode);
        }
        for (const char* audio : audio_types) {
            std::string stem = base + "/" + audio;
            // Indexes 3, 8, 13 and so on use the sample without an audio track for their 720p
            // files.
            const char* high_sample = i % 5 == 3 ? "h264-video-only.mkv" : "h264-aac-2audio.mkv";
            auto high = file(title_id, season, episode, audio, "720p", "نسخه اصلی",
                             "/media/files/" + stem + "-720p.mkv", high_sample);
            auto low = file(title_id, season, episode, audio, "480p", "نسخه اصلی",
                            "/media/archive/" + stem + "-480p.mp4", "h264-aac.mp4");
            // A second 480p file in another group, so quality alone does not identify a file. Its
            // id is not kept, and it gets no subtitles.
            if (i % 4 == 1) {
                file(title_id, season, episode, audio, "480p", "نسخه وب",
                     "/media/archive/" + stem + "-480p.webm", "vp9-opus.webm");
            }
            // The string_view makes this compare the text; two plain pointers would be compared by
            // address.
            if (std::string_view(audio) != "dubbed") {
                for (auto file_id : {high, low}) {
                    // Some tracks are shifted in time to exercise offset_ms in both directions;
                    // index 10 meets both conditions and gets 1500 for Persian and -500 for
                    // English.
                    subtitle(file_id, "فارسی", "fa", "vtt", true, i % 3 == 1 ? 1500 : 0);
                    subtitle(file_id, "English", "en", "srt", false, i % 4 == 2 ? -500 : 0);
                }
            }
        }
    }

    // Returns the new row's id so that variants() can attach subtitles to it. Each address must be
    // new, or the UNIQUE column refuses the row.
    std::int64_t file(std::int64_t title_id, int season, int episode, const char* audio,
                      const char* quality, const char* group, const std::string& url,
                      const char* sample) {
        store
            .prepare("INSERT INTO media_files(title_id, season, episode, audio_type, quality, "
                     "group_title, download_url, sample, position) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind_all({title_id, season > 0 ? SqlValue{std::int64_t{season}} : SqlValue{nullptr},
                       episode > 0 ? SqlValue{std::int64_t{episode}} : SqlValue{nullptr}, audio,
                       quality, group, url, sample, file_position++})
            .run();
        return store.last_insert_id();
    }

    void subtitle(std::int64_t file_id, const char* label, const char* language, const char* format,
                  bool is_default, int offset_ms) {
        store
            .prepare("INSERT INTO subtitles(file_id, label, language, format, is_default, "
                     "offset_ms, position) VALUES(?,?,?,?,?,?,?)")
            .bind_all({file_id, label, language, format, std::int64_t{is_default},
                       std::int64_t{offset_ms}, subtitle_position++})
            .run();
    }

    // One index runs through both lists, films first, so adding a film shifts the id of every
    // series and the fixed title numbers used in later steps.
    void catalogue() {
        int i = 0;
        for (const auto& name : data::films) {
            title(i++, name, false);
        }
        for (const auto& name : data::series) {
            title(i++, name, true);
        }
    }

    void slides() {
        // Catalogue indexes, not ids: 45 becomes title id 46. The catalogue needs at least 51
        // entries for the last one to exist.
        constexpr int slide_titles[] = {3, 12, 45, 20, 50};
        int position = 0;
        for (int index : slide_titles) {
            // The fourth slide has no banner. The others use the same formula as title() and so
            // show that title's own backdrop: index 45 gives 45 % 12 + 1 = 10.
            SqlValue banner = position == 3
                                  ? SqlValue{nullptr}
                                  : SqlValue{"/images/backdrop-" +
                                             two_digits(index % image_variants + 1) + ".png"};
            store.prepare("INSERT INTO slides(title_id, banner_url, position) VALUES(?,?,?)")
                .bind_all({std::int64_t{index + 1}, banner, std::int64_t{position++}})
                .run();
        }
    }

    void categories() {
        struct SeedCategory {
            const char* key;
            const char* title;
            const char* default_title;
            const char* kind;
            const char* query;
            bool has_image;
        };
        // Each query is a URL query string in which %5B%5D stands for "[]". Repeating the key asks
        // for several genres, as in "animation", while "history" uses the key without brackets, so
        // both spellings occur.
        constexpr SeedCategory seeds[] = {
            {"top-250", "۲۵۰ فیلم برتر", "Top 250", "collection",
             "type=movie&collection=top-250&sort=-imdb_rating", true},
            {"new-movies", "تازه‌ترین فیلم‌ها", "New movies", "collection",
             "type=movie&sort=-published_at", true},
            {"new-series", "تازه‌ترین سریال‌ها", "New series", "collection",
             "type=series&sort=-published_at", true},
            {"classics", "کلاسیک‌ها", "Classics", "collection",
             "type=movie&year_to=1995&sort=release_date", false},
            {"recent-releases", "اکران‌های اخیر", "Recent releases", "collection",
             "type=movie&year_from=2015&sort=-release_date", true},
            {"drama", "درام", "Drama", "genre", "type=movie&genres%5B%5D=drama", true},
            {"crime", "جنایی", "Crime", "genre", "type=movie&genres%5B%5D=crime", true},
            {"comedy", "کمدی", "Comedy", "genre", "type=movie&genres%5B%5D=comedy", false},
            {"action", "اکشن", "Action", "genre", "type=movie&genres%5B%5D=action", true},
            {"sci-fi", "علمی تخیلی", "Sci-Fi", "genre", "type=movie&genres%5B%5D=sci-fi", true},
            {"animation", "انیمیشن", "Animation", "genre",
             "type=movie&genres%5B%5D=animation&genres%5B%5D=family", true},
            {"history", "تاریخی", "History", "genre", "type=movie&genres=history", true},
            {"series-drama", "سریال‌های درام", "Drama series", "genre",
             "type=series&genres%5B%5D=drama&sort=-imdb_votes", true},
            {"series-mystery", "سریال‌های معمایی", "Mystery series", "genre",
             "type=series&genres%5B%5D=mystery&genres%5B%5D=crime", false},
        };
        int position = 0;
        for (const auto& category : seeds) {
            // The picture follows from the position, so moving a category changes it; position 12
            // wraps round to backdrop-01, as at position 0.
            SqlValue image = category.has_image
                                 ? SqlValue{"/images/backdrop-" +
                                            two_digits(position % image_variants + 1) + ".png"}
                                 : SqlValue{nullptr};
            store
                .prepare("INSERT INTO categories(key, title, default_title, kind, query, "
                         "image_url, position) VALUES(?,?,?,?,?,?,?)")
                .bind_all({category.key, category.title, category.default_title, category.kind,
                           category.query, image, std::int64_t{position++}})
                .run();
        }
    }

    // Gives each of the three users a watchlist, a filled custom list and an empty one. Titles are
    // offset by the user id, so user 1 has 2, 47 and 11 on the watchlist; user 3 reaches title 53,
    // which must exist.
    void collections() {
        for (std::int64_t user = 1; user <= 3; ++user) {
            auto add = [&](const char* name, const char* kind, std::int64_t position) {
                store
                    .prepare("INSERT INTO collections(user_id, name, kind, position) "
                             "VALUES(?,?,?,?)")
                    .bind_all({user, name, kind, position})
                    .run();
                return store.last_insert_id();
            };
            auto item = [&](std::int64_t collection, SqlValue title, SqlValue free_title,
                            SqlValue note, std::int64_t position) {
                store
                    .prepare("INSERT INTO collection_items(collection_id, title_id, free_title, "
                             "note, position) VALUES(?,?,?,?,?)")
                    .bind_all({collection, title, free_title, note, position})
                    .run();
            };
            auto watchlist = add("فهرست تماشای من", "watchlist", 0);
            item(watchlist, std::int64_t{user + 1}, nullptr, "برای آخر هفته", 0);
            item(watchlist, std::int64_t{user + 46}, nullptr, nullptr, 1);
            item(watchlist, std::int64_t{user + 10}, nullptr, "پیشنهاد دوستم", 2);
            // An entry outside the catalogue: title_id is NULL and the name is in free_title.
            item(watchlist, nullptr, "فیلمی که هنوز در سیناوو نیست", "در انتظار انتشار", 3);
            auto favourites = add("بهترین‌های من", "custom", 1);
            item(favourites, std::int64_t{user + 20}, nullptr, nullptr, 0);
            item(favourites, std::int64_t{user + 50}, nullptr, "بهترین فصل دوم", 1);
            add("فهرست خالی", "custom", 2);
        }
    }

    void favorites() {
        // Both are also on user 1's watchlist. They share one created_at, so sorting by time alone
        // leaves their order open.
        for (std::int64_t title : {2, 47}) {
            store.prepare("INSERT INTO favorites(user_id, title_id, created_at) VALUES(1, ?, ?)")
                .bind_all({title, seed_day(40)})
                .run();
        }
    }

    void plans() {
        struct Plan {
            const char* name;
            int months;
            std::int64_t irr;
            std::int64_t usd_cents;
            bool active;
        };
        // Dollar prices are in cents, so 299 means 2.99. The last plan is inactive, giving
        // listings a row with is_active 0.
        constexpr Plan seeds[] = {
            {"اشتراک یک‌ماهه", 1, 1'490'000, 299, true},
            {"اشتراک سه‌ماهه", 3, 3'990'000, 799, true},
            {"اشتراک شش‌ماهه", 6, 6'990'000, 1399, true},
            {"اشتراک یک‌ساله", 12, 11'990'000, 2399, true},
            {"اشتراک نوروزی", 2, 1'990'000, 399, false},
        };
        int position = 0;
        for (const auto& plan : seeds) {
            store
                .prepare("INSERT INTO plans(name, duration_months, price_irr, price_usd_cents, "
                         "is_active, position) VALUES(?,?,?,?,?,?)")
                .bind_all({plan.name, std::int64_t{plan.months}, plan.irr, plan.usd_cents,
                           std::int64_t{plan.active}, std::int64_t{position++}})
                .run();
        }
    }

    // Adds a comment and returns its id, which callers pass as the parent of a reply; a null
    // parent makes it top-level.
    std::int64_t comment(std::int64_t title, std::int64_t user, SqlValue parent,
                         const std::string& body, bool spoiler, bool anonymous, const char* status,
                         int day, const char* time = "18:00:00") {
        // Any status but "pending" counts as moderated, at 20:00 on the same day. The time passed
        // in should be earlier, or the comment would be moderated before it was written.
        bool moderated = std::string_view(status) != "pending";
        store
            .prepare("INSERT INTO comments(title_id, user_id, parent_id, body, is_spoiler, "
                     "is_anonymous, status, created_at, moderated_at) VALUES(?,?,?,?,?,?,?,?,?)")
            .bind_all({title, user, parent, body, std::int64_t{spoiler}, std::int64_t{anonymous},
                       status, seed_day(day, time),
                       moderated ? SqlValue{seed_day(day, "20:00:00")} : SqlValue{nullptr}})
            .run();
        return store.last_insert_id();
    }

    void comments() {
        // Each of the first three titles gets seven comments: three approved top-level ones, two
        // approved replies and one pending of each kind.
        for (std::int64_t title = 1; title <= 3; ++title) {
            auto first =
                comment(title, 1, nullptr,
                        "فیلم فوق‌العاده‌ای بود، بازی‌ها عالی "
                        "بودند.",
                        false, false, "approved", 50);
            comment(title, 2, first,
                    "کاملاً موافقم، موسیقی متن هم بی‌نظیر بود.",
                    false, false, "approved", 51);
            comment(title, 3, first, "به نظر من پایانش کمی عجولانه بود.", false, true, "approved",
                    52);
            comment(title, 1, first, "این پاسخ هنوز بررسی نشده است.", false, false, "pending", 53);
            comment(title, 2, nullptr,
                    "در پایان معلوم می‌شود راوی خودش مقصر بوده "
                    "است!",
                    true, false, "approved", 54);
            comment(title, 3, nullptr,
                    "تصویربرداری شب‌ها واقعاً دیدنی بود.", false,
                    true, "approved", 55);
            comment(title, 1, nullptr, "دیدگاهی که هنوز تأیید نشده.", false, false, "pending", 56);
        }
        discussion();
    }

    // One title with a long discussion: three pages of top-level comments (20, 20 and 5, newest
    // first), and on the newest a thread of 23 replies, more than one page holds, one of which goes
    // four levels deep. Spoilers and anonymous authors are spread through all of it.
    void discussion() {
        // The fifth remark gives the ending away and must stay last: it falls on n = 5, 10, 15 and
        // so on, just where the loop below sets the spoiler flag.
        static constexpr std::array<const char*, 5> remarks{
            "روایت آرامی دارد و باید با حوصله دید.",
            "قاب‌بندی‌ها و رنگ‌ها را دوست داشتم.",
            "شخصیت اصلی را خوب ساخته بودند.",
            "برای تماشای خانوادگی مناسب است.",
            "در پایان معلوم می‌شود نامه‌ها را خود پدر "
            "نوشته "
            "است.",
        };
        // Found by slug, so the discussion stays with this title when the catalogue is reordered;
        // catalogue() must have run and included it.
        auto id = store.prepare("SELECT id FROM titles WHERE slug = 'paper-kites'");
        id.step();
        auto title = id.integer(0);
        std::int64_t newest = 0;
        for (int n = 1; n <= 45; ++n) {
            bool spoiler = n % 5 == 0;
            auto body = "یادداشت " + std::to_string(n) + ": " + remarks[(n - 1) % remarks.size()];
            // Each round is a day later, from day 61 to 105, and overwrites the id, so after the
            // loop it names comment 45, the parent of the replies below.
            newest =
                comment(title, 1 + n % 3, nullptr, body, spoiler, n % 4 == 0, "approved", 60 + n);
        }
        // Later than comment 45 but pending, and its id is not kept, so the thread stays on the
        // newest approved comment.
        comment(title, 1, nullptr, "یادداشتی که هنوز تأیید نشده.", false, false, "pending", 120);
        for (int n = 1; n <= 22; ++n) {
            // Dates are grouped on purpose: replies 4 to 7 all fall on day 107, with 4 and 6 at
            // 08:00 and 5 and 7 at 09:00. Time order thus differs from id order and contains ties.
            comment(title, 1 + n % 3, newest,
                    "پاسخ " + std::to_string(n) + " به تازه‌ترین یادداشت.",
                    n % 6 == 0, n % 5 == 0, "approved", 106 + n / 4,
                    n % 2 == 0 ? "08:00:00" : "09:00:00");
        }
        // The newest reply opens a chain, each answering the one before it.
        std::int64_t parent = newest;
        struct Link {
            const char* body;
            std::int64_t user;
            bool spoiler;
            bool anonymous;
        };
        static constexpr Link chain[] = {
            {"سطح اول: با این یادداشت موافقم.", 2, false, false},
            {"سطح دوم: نامه‌ها را خود پدر نوشته بود!", 3, true,
             false},
            {"سطح سوم: من هم همین را فهمیدم.", 1, false, true},
            {"سطح چهارم: پس دوباره می‌بینمش.", 2, false, false},
        };
        int day = 130;
        for (const auto& link : chain) {
            // The returned id becomes the next parent, which sinks each link one level deeper.
            // Days 130 to 133 put the chain after all 22 earlier replies, and its first link is
            // the 23rd direct one.
            parent = comment(title, link.user, parent, link.body, link.spoiler, link.anonymous,
                             "approved", day++);
        }
    }
};

} // namespace

// Expects a store without tables. An exception from any step leaves before commit() is reached.
void seed(Store& store) {
    Transaction transaction{store};
    // Comes first because everything below writes into these tables.
    store.exec(schema_sql);
    store.set_setting("free_access", "0");
    // Signs the time-limited archive addresses; made per data folder, never built in.
    store.set_setting("signing_key", random_hex(32));
    // The order matters: titles refer to people and genres, while slides, collections, favorites
    // and comments refer to titles, and several of those to users. Categories and plans depend on
    // no other step.
    Seeder seeder{store};
    seeder.users();
    seeder.people();
    seeder.genres();
    seeder.catalogue();
    seeder.slides();
    seeder.categories();
    seeder.collections();
    seeder.favorites();
    seeder.plans();
    seeder.comments();
    transaction.commit();
}

} // namespace devapi
