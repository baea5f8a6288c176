/*
 * Checks on a real database file that a Transaction destroyed without commit undoes its own work,
 * also when nested, while the outer one can still commit. A second connection then confirms what
 * was really committed.
 */
#include "store.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace devapi {
namespace {

std::vector<std::string> names(Store& store) {
    std::vector<std::string> found;
    auto statement = store.prepare("SELECT name FROM rows ORDER BY rowid");
    while (statement.step()) {
        found.push_back(statement.text(0));
    }
    return found;
}

TEST(Transaction, WorkLeftWithoutCommitIsUndoneEvenInsideAnother) {
    auto path = std::filesystem::temp_directory_path() /
                ("devapi-transaction-" + std::to_string(getpid()) + ".sqlite3");
    {
        Store store{path.string()};
        store.exec("CREATE TABLE rows(name TEXT NOT NULL)");
        auto insert = [&](const SqlValue& name) {
            store.prepare("INSERT INTO rows(name) VALUES(?)").bind(1, name).run();
        };
        {
            Transaction outer{store};
            insert(std::string("kept"));
            // Null breaks the NOT NULL rule, so the exception skips the commit, and destroying the
            // inner transaction also removes the row inserted just before.
            EXPECT_THROW(
                {
                    Transaction inner{store};
                    insert(std::string("undone with the statement after it"));
                    insert(nullptr);
                    inner.commit();
                },
                SqlError);
            outer.commit();
        }
        {
            Transaction abandoned{store};
            insert(std::string("never committed"));
        }
        EXPECT_EQ(names(store), std::vector<std::string>{"kept"});

        // Another connection sees the same, so nothing was left open on this one.
        Store other{path.string()};
        EXPECT_EQ(names(other), std::vector<std::string>{"kept"});
    }
    // SQLite may keep these side files next to the database. Both stores are closed by now, and
    // removing a file that does not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path.string() + suffix);
    }
}

} // namespace
} // namespace devapi
