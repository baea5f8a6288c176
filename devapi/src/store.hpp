#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace devapi {

// A value bound to or read from a statement.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);

    Statement& bind(int index, const SqlValue& value);
    Statement& bind_all(const std::vector<SqlValue>& values);
    // Steps once; false when the statement is done.
    bool step();
    void run();

    [[nodiscard]] bool is_null(int column) const;
    [[nodiscard]] std::int64_t integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] std::string text(int column) const;
    [[nodiscard]] std::optional<std::string> optional_text(int column) const;
    [[nodiscard]] std::optional<double> optional_real(int column) const;
    [[nodiscard]] std::optional<std::int64_t> optional_integer(int column) const;

private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
};

// One SQLite connection. Only a route's Call (route.hpp) takes its lock, and holds it for the
// whole of a handler's work, so a handler's reads and writes see one consistent state.
class Store {
public:
    explicit Store(const std::string& path);

    [[nodiscard]] Statement prepare(std::string_view sql) { return Statement{m_db.get(), sql}; }
    void exec(std::string_view sql);
    [[nodiscard]] std::int64_t last_insert_id() const;

    std::optional<std::string> setting(std::string_view key);
    void set_setting(std::string_view key, std::string_view value);

private:
    friend class Call;

    struct Close {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Close> m_db;
    std::mutex m_mutex;
};

// Writes between construction and commit() land together or not at all: a scope left without
// commit(), by a throw or an early return, rolls them back. Built on a savepoint, so one may
// open inside another.
class Transaction {
public:
    explicit Transaction(Store& store);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

private:
    Store& m_store;
    bool m_committed = false;
};

} // namespace devapi
