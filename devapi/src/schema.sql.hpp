/*
 * Holds the whole SQLite schema as one string, which seed() executes before it inserts any row.
 * The tables hang together through integer ids: users own tokens, collections, payments,
 * subscriptions and comments, while titles carry genres, people, media files and, through those
 * files, subtitles. The CREATE statements have no IF NOT EXISTS, so the script needs a database
 * without these tables and fails on a second run. A changed column must be matched in the INSERT
 * statements of the seeder and in the queries that read it.
 */
#pragma once

namespace devapi {

// INTEGER PRIMARY KEY columns number the rows of an empty table 1, 2, 3 and so on, which the
// seeder relies on when it refers to rows by number. Flags are integers 0 or 1, prices are whole
// numbers, and times are text whose year-first form sorts in time order. NULL carries meaning: a
// file without season and episode belongs to a film, a comment without parent_id is top-level, and
// a collection item without title_id names its film in free_title. NOCASE makes emails that differ
// only in ASCII letter case collide. SQLite enforces the REFERENCES clauses only where foreign
// keys are switched on.
inline constexpr const char* schema_sql = R"sql(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'user',
    email_verified_at TEXT,
    created_at TEXT NOT NULL
);
CREATE TABLE tokens (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL UNIQUE,
    device_name TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE genres (id INTEGER PRIMARY KEY, slug TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
CREATE TABLE titles (
    id INTEGER PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    type TEXT NOT NULL,
    title TEXT NOT NULL,
    persian_title TEXT,
    original_title TEXT,
    tagline TEXT,
    overview TEXT,
    release_date TEXT,
    duration_minutes INTEGER,
    imdb_rating REAL,
    imdb_votes INTEGER,
    age_rating TEXT,
    has_persian_dub INTEGER NOT NULL,
    has_persian_subtitle INTEGER NOT NULL,
    poster_url TEXT,
    backdrop_url TEXT,
    published_at TEXT NOT NULL,
    top_250_rank INTEGER
);
CREATE TABLE title_genres (
    title_id INTEGER NOT NULL REFERENCES titles(id),
    genre_id INTEGER NOT NULL REFERENCES genres(id),
    position INTEGER NOT NULL,
    PRIMARY KEY (title_id, genre_id)
);
CREATE TABLE title_countries (
    title_id INTEGER NOT NULL REFERENCES titles(id),
    country TEXT NOT NULL
);
CREATE TABLE people (
    id INTEGER PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    original_name TEXT,
    image_url TEXT
);
CREATE TABLE title_people (
    title_id INTEGER NOT NULL REFERENCES titles(id),
    person_id INTEGER NOT NULL REFERENCES people(id),
    kind TEXT NOT NULL,
    role TEXT,
    character_name TEXT,
    position INTEGER NOT NULL
);
CREATE TABLE media_files (
    id INTEGER PRIMARY KEY,
    title_id INTEGER NOT NULL REFERENCES titles(id),
    season INTEGER,
    episode INTEGER,
    audio_type TEXT NOT NULL,
    quality TEXT NOT NULL,
    group_title TEXT NOT NULL,
    download_url TEXT NOT NULL UNIQUE,
    sample TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE subtitles (
    id INTEGER PRIMARY KEY,
    file_id INTEGER NOT NULL REFERENCES media_files(id),
    label TEXT NOT NULL,
    language TEXT NOT NULL,
    format TEXT NOT NULL,
    is_default INTEGER NOT NULL,
    offset_ms INTEGER NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE slides (
    id INTEGER PRIMARY KEY,
    title_id INTEGER NOT NULL REFERENCES titles(id),
    banner_url TEXT,
    position INTEGER NOT NULL
);
CREATE TABLE categories (
    key TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    default_title TEXT NOT NULL,
    kind TEXT NOT NULL,
    query TEXT NOT NULL,
    image_url TEXT,
    position INTEGER NOT NULL
);
CREATE TABLE collections (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    name TEXT NOT NULL,
    kind TEXT NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE collection_items (
    collection_id INTEGER NOT NULL REFERENCES collections(id),
    title_id INTEGER REFERENCES titles(id),
    free_title TEXT,
    note TEXT,
    position INTEGER NOT NULL
);
CREATE TABLE favorites (
    user_id INTEGER NOT NULL REFERENCES users(id),
    title_id INTEGER NOT NULL REFERENCES titles(id),
    created_at TEXT NOT NULL,
    PRIMARY KEY (user_id, title_id)
);
CREATE TABLE plans (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    duration_months INTEGER NOT NULL,
    price_irr INTEGER NOT NULL,
    price_usd_cents INTEGER NOT NULL,
    is_active INTEGER NOT NULL,
    position INTEGER NOT NULL
);
CREATE TABLE payments (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    plan_id INTEGER NOT NULL REFERENCES plans(id),
    gateway TEXT NOT NULL,
    amount_irr INTEGER NOT NULL,
    amount_usd_cents INTEGER,
    currency TEXT NOT NULL,
    status TEXT NOT NULL,
    reference_id TEXT,
    paid_at TEXT,
    return_url TEXT NOT NULL,
    gateway_secret TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE subscriptions (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    payment_id INTEGER REFERENCES payments(id),
    starts_at TEXT NOT NULL,
    ends_at TEXT NOT NULL,
    created_at TEXT NOT NULL
);
CREATE TABLE comments (
    id INTEGER PRIMARY KEY,
    title_id INTEGER NOT NULL REFERENCES titles(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    parent_id INTEGER REFERENCES comments(id),
    body TEXT NOT NULL,
    is_spoiler INTEGER NOT NULL,
    is_anonymous INTEGER NOT NULL,
    status TEXT NOT NULL,
    created_at TEXT NOT NULL,
    moderated_at TEXT
);
CREATE INDEX title_genres_genre ON title_genres(genre_id);
CREATE INDEX title_countries_title ON title_countries(title_id);
CREATE INDEX media_files_title ON media_files(title_id);
CREATE INDEX comments_title ON comments(title_id, parent_id, status);
)sql";

} // namespace devapi
