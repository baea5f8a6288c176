/*
 * Wraps the SQLite C API so that failed calls surface as SqlError and handles are released by
 * their owners. A Statement is prepared, bound, then stepped, and its columns are read while it
 * stands on a row. Store opens the connection and keeps settings in a key-value table, and
 * Transaction brackets writes with a savepoint on that same connection.
 */
#include "store.hpp"

namespace devapi {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw SqlError(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
    sqlite3_stmt* raw = nullptr;
    // The length is passed, so sql needs no terminating null. Only the first statement in the text
    // is compiled; a script of several has to go through Store::exec.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        fail(db, "prepare");
    }
    m_statement.reset(raw);
}

// Indexes start at 1, and all binding must come before the first step(): SQLite refuses to bind a
// statement that has been stepped and not reset, and this class has no reset.
Statement& Statement::bind(int index, const SqlValue& value) {
    auto* statement = m_statement.get();
    int rc = std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(statement, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(statement, index, v);
            } else {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since value is often a temporary
                // that is gone before step() runs.
                return sqlite3_bind_text(statement, index, v.data(), static_cast<int>(v.size()),
                                         SQLITE_TRANSIENT);
            }
        },
        value);
    if (rc != SQLITE_OK) {
        fail(m_db, "bind");
    }
    return *this;
}

Statement& Statement::bind_all(const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        bind(static_cast<int>(i + 1), values[i]);
    }
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(m_db, "step");
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement.get(), column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(m_statement.get(), column);
}

std::string Statement::text(int column) const {
    // The text must be fetched before its byte count: this call may convert the value to UTF-8,
    // and the count then describes the converted text.
    const auto* bytes = sqlite3_column_text(m_statement.get(), column);
    if (bytes == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(bytes),
            static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), column))};
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::optional<double> Statement::optional_real(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return real(column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
    if (is_null(column)) {
        return std::nullopt;
    }
    return integer(column);
}

Store::Store(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // Taken over before the check because SQLite usually returns a handle even when opening fails.
    // The handle is then closed on the throw, after fail() has read its message.
    m_db.reset(raw);
    if (rc != SQLITE_OK) {
        fail(raw, "open " + path);
    }
    // Foreign keys are enabled per connection, so this has to run on each open. The timeout makes
    // a locked database wait up to 5000 ms before failing.
    exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000;");
}

void Store::exec(std::string_view sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db.get(), std::string(sql).c_str(), nullptr, nullptr, &message) !=
        SQLITE_OK) {
        std::string text = message != nullptr ? message : "unknown error";
        sqlite3_free(message);
        throw SqlError("exec: " + text);
    }
}

std::int64_t Store::last_insert_id() const {
    return sqlite3_last_insert_rowid(m_db.get());
}

Transaction::Transaction(Store& store) : m_store(store) {
    // Nested transactions can share this name because SQLite matches the most recent savepoint
    // that bears it. Releasing the outermost one is what commits.
    m_store.exec("SAVEPOINT work");
}

Transaction::~Transaction() {
    if (m_committed) {
        return;
    }
    try {
        // ROLLBACK TO undoes the writes but leaves the savepoint open, hence the RELEASE.
        m_store.exec("ROLLBACK TO work; RELEASE work");
    } catch (const SqlError&) {
        // Some failures (a full disk, an interrupted write) make SQLite roll the whole
        // transaction back itself; the savepoint is then gone with nothing left to undo.
    }
}

void Transaction::commit() {
    m_store.exec("RELEASE work");
    // Set only after the release succeeds; if that throws, the destructor still rolls back.
    m_committed = true;
}

std::optional<std::string> Store::setting(std::string_view key) {
    auto statement = prepare("SELECT value FROM settings WHERE key = ?");
    statement.bind(1, std::string(key));
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.text(0);
}

void Store::set_setting(std::string_view key, std::string_view value) {
    prepare("INSERT INTO settings(key, value) VALUES(?, ?) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, std::string(key))
        .bind(2, std::string(value))
        .run();
}

} // namespace devapi
