// A thin owner of SQLite connections and statements (SQLCipher build), used
// by the registry store and the database compaction. Internal to the
// platform layer. Texts are UTF-8.
#pragma once

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::platform {

class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // flags: SQLITE_OPEN_* values. key: the SQLCipher key; empty means an
    // unencrypted file. Returns an SQLite result code.
    int open(const std::string &path, int flags, const std::string &key = {});
    void close();
    int exec(const char *sql); // statements without results
    std::string error() const;
    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

class Statement {
public:
    Statement(const SqliteDb &db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement &bind(int index, const std::string &text);
    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, const std::vector<std::uint8_t> &blob);

    int step(); // SQLITE_ROW, SQLITE_DONE or an error code
    std::string text(int column) const;
    std::int64_t integer(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    sqlite3_stmt *stmt_ = nullptr;
};

} // namespace vorn::platform
