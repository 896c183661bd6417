/*
 * Owns one SQLite connection and the statements prepared on it, each handle released by its
 * destructor. A SqliteDb is opened, given a busy timeout and, when a key is passed, its SQLCipher
 * key. A Statement is then prepared from its handle, bound with chained bind calls, stepped, and
 * read column by column.
 */
#include "sqlite_db.h"

namespace vorn::platform {

SqliteDb::~SqliteDb() {
    close();
}

int SqliteDb::open(const std::string &path, int flags, const std::string &key) {
    // Reopening the same object first releases the connection it held.
    close();
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) return rc;
    // A locked database makes calls retry for up to 30 seconds before they return SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 30000); // other writers: wait for them
    if (!key.empty()) rc = sqlite3_key(db_, key.data(), static_cast<int>(key.size()));
    return rc;
}

void SqliteDb::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteDb::exec(const char *sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

std::string SqliteDb::error() const {
    return db_ ? sqlite3_errmsg(db_) : "no database";
}

Statement::Statement(const SqliteDb &db, const char *sql) {
    // A failed prepare leaves stmt_ null, which ok() reports and step() answers with SQLITE_ERROR.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement &Statement::bind(int index, const std::string &text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement &Statement::bind(int index, const std::vector<std::uint8_t> &blob) {
    // A zero-length blob, not NULL, for empty data.
    sqlite3_bind_blob(stmt_, index, blob.empty() ? "" : static_cast<const void *>(blob.data()),
                      static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return *this;
}

int Statement::step() {
    return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
}

std::string Statement::text(int column) const {
    // The length comes from sqlite3_column_bytes, fetched after the text so that it counts the
    // UTF-8 form, and embedded NUL bytes survive; a NULL column gives an empty string.
    const unsigned char *t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char *>(t),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::vector<std::uint8_t> Statement::blob(int column) const {
    const auto *b = static_cast<const std::uint8_t *>(sqlite3_column_blob(stmt_, column));
    int n = sqlite3_column_bytes(stmt_, column);
    return b ? std::vector<std::uint8_t>(b, b + n) : std::vector<std::uint8_t>();
}

} // namespace vorn::platform
