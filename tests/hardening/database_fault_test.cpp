// Database compaction that runs out of disk: the result says so, an existing
// destination keeps its content, the source is untouched and no partial copy
// is left beside them.
#include "fault_injection.h"
#include "platform/database.h"
#include "platform/text_encoding.h"
#include "temp_dir.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn::platform;

namespace {

// Opens the file, applies the key and runs the statements; the && chain stops at the first step
// that fails, and the handle is closed on every path.
bool runSql(const std::string &path, const std::string &key, const char *sql) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
              sqlite3_key(db, key.data(), int(key.size())) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Builds the connection string that compactDatabase takes, with the source or destination path and
// its password, converted from UTF-8 to UTF-16.
std::u16string connection(const std::string &path, const std::string &password) {
    return utf8ToUtf16("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path +
                       ";Jet OLEDB:Database Password=" + password);
}

} // namespace

TEST(DatabaseFaults, CompactionOutOfDiskKeepsEverything) {
    TempDir dir;
    const std::string source = dir / "records.mdb", destination = dir / "db_n.mdb";
    // About 300 KB of live records: more than the disk will take.
    ASSERT_TRUE(runSql(source, "plorva",
                       "CREATE TABLE bulk(b BLOB); INSERT INTO bulk SELECT randomblob(1000) FROM "
                       "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                       "WHERE x<300) SELECT x FROM c);"));
    // The source is captured before the fault so the later check can compare it byte for byte.
    const std::vector<uint8_t> sourceBytes = TempDir::read(source);
    // Four known bytes in the destination let the test tell a kept destination from one that was
    // overwritten or truncated.
    const std::vector<uint8_t> previous = {'p', 'r', 'e', 'v'};
    TempDir::write(destination, previous);
    int result;
    {
        // The limit lives only in this block, so it is lifted before the checks read and list the
        // files; 64 KB is well under the roughly 300 KB source.
        hardening::FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.ok());
        result = compactDatabase(connection(source, "plorva"), connection(destination, "pw"));
    }
    EXPECT_EQ(result, dbCannotWrite);
    EXPECT_EQ(TempDir::read(destination), previous);
    EXPECT_EQ(TempDir::read(source), sourceBytes);
    // directory_iterator gives no fixed order, so the names are sorted; exactly these two names
    // means no temporary copy was left.
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"db_n.mdb", "records.mdb"}));
}
