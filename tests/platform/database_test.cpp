/*
 * Tests compactDatabase, which takes a source and a destination connection text, and
 * parseConnectionText, against real encrypted SQLite files. runSql opens a file with sqlite3_key
 * and returns the last row's first column, or "ERROR", so a test can check both the content and
 * which key unlocks it. The fixture builds records.mdb with a user_version, two rows and a bulk
 * table filled then emptied, leaving free pages for compaction to drop. It keeps the file's bytes
 * in original to prove the source is never changed. The tests cover new and in-place destinations,
 * relative paths, file modes, the dbCannotOpen, dbCannotWrite and dbBadConnection results, and
 * connection-text quoting.
 */
#include "platform/database.h"
#include "platform/system.h"
#include "temp_folder.h"

#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace vorn::platform;
using vorn::platform::test::TempFolder;

namespace {

// Opens a database with a key and runs SQL; returns the first column of the
// last row, or "ERROR" when the database cannot be read with that key.
std::string runSql(const std::string &path, const std::string &key, const std::string &sql) {
    sqlite3 *db = nullptr;
    std::string result = "ERROR";
    // sqlite3_open can return a handle even when it fails, so the close below runs on every path;
    // sqlite3_close accepts nullptr.
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        // An empty key skips sqlite3_key, so the file is read as plain SQLite and an encrypted
        // file then fails.
        if (!key.empty()) sqlite3_key(db, key.data(), static_cast<int>(key.size()));
        // Called once per row, each call overwriting out, so the last row's value remains; a NULL
        // value becomes "".
        auto lastRow = [](void *out, int, char **values, char **) {
            *static_cast<std::string *>(out) = values[0] ? values[0] : "";
            return 0;
        };
        std::string last;
        // A wrong key surfaces here as an exec error, leaving result as "ERROR".
        if (sqlite3_exec(db, sql.c_str(), lastRow, &last, nullptr) == SQLITE_OK) result = last;
    }
    sqlite3_close(db);
    return result;
}

// The password is appended as given, unquoted, so the tests keep it free of ';'.
std::u16string source(const std::string &path, const std::string &password) {
    return utf8ToUtf16("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + path +
                       ";Jet OLEDB:Database Password=" + password);
}

// Adds an engine type field and spaces around the separators, which the parser has to trim.
std::u16string destination(const std::string &path, const std::string &password) {
    return utf8ToUtf16("Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + path +
                       "; Jet OLEDB:Engine Type=5; Jet OLEDB:Database Password=" + password);
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = dir.path("records.mdb");
        // Records with a deleted bulk, so that compaction has something to do.
        ASSERT_EQ(runSql(db, "plorva",
                         "PRAGMA user_version=7; CREATE TABLE rec(id INTEGER, name TEXT);"
                         "INSERT INTO rec VALUES(1,'steel'),(2,'试样');"
                         "CREATE TABLE bulk(b BLOB);"
                         "INSERT INTO bulk SELECT randomblob(1000) FROM "
                         "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
                         "WHERE x<300) SELECT x FROM c);"
                         "DELETE FROM bulk; SELECT 'ok'"),
                  "ok");
        original = dir.read("records.mdb");
    }
    TempFolder dir;
    std::string db, original;
};

} // namespace

TEST_F(DatabaseTest, CompactsIntoTheDestinationWithItsPassword) {
    // A distinctive mode on the source, so the copy's mode can be compared against it.
    chmod(db.c_str(), 0644);
    // The destination has a different password, so the new file must open with "newpw" only, not
    // with the old key or with none.
    ASSERT_EQ(compactDatabase(source(db, "plorva"), destination(dir.path("db_n.mdb"), "newpw")),
              dbOk);
    const std::string out = dir.path("db_n.mdb");
    EXPECT_EQ(runSql(out, "newpw", "SELECT group_concat(name, ',') FROM rec"), "steel,试样");
    EXPECT_EQ(runSql(out, "newpw", "PRAGMA user_version"), "7");
    EXPECT_EQ(runSql(out, "plorva", "SELECT count(*) FROM rec"), "ERROR");
    EXPECT_EQ(runSql(out, "", "SELECT count(*) FROM rec"), "ERROR"); // encrypted
    // The 300 deleted 1000-byte blobs leave free pages in the source; dropping them brings the
    // copy under a quarter of its size.
    EXPECT_LT(dir.read("db_n.mdb").size(), original.size() / 4);
    EXPECT_EQ(dir.read("records.mdb"), original);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u); // readable by others, like the source
}

TEST_F(DatabaseTest, RelativePathsResolveInTheCurrentFolder) {
    // Restored before the ASSERT below, since a failing ASSERT returns at once and would leave
    // later tests in the temporary folder.
    std::u16string before = currentDirectory();
    ASSERT_EQ(setCurrentDirectory(dir.wide()), 0);
    int result =
        compactDatabase(source("records.mdb", "plorva"), destination("db_n.mdb", "plorva"));
    setCurrentDirectory(before);
    ASSERT_EQ(result, dbOk);
    EXPECT_EQ(runSql(dir.path("db_n.mdb"), "plorva", "SELECT count(*) FROM rec"), "2");
}

TEST_F(DatabaseTest, FailuresLeaveTheSourceAndNoDestination) {
    dir.write("text.mdb", "this is not a database at all, only some text");
    dir.write("empty.mdb", "");
    // A plain file, used below as if it were a folder, to make the destination unwritable.
    dir.write("file", "x");
    const std::string out = dir.path("db_n.mdb");
    struct Case {
        const char *what;
        std::u16string from, to;
        int expected;
    };
    // Every bad source gives dbCannotOpen, an unwritable target gives dbCannotWrite, and a
    // connection text without a data source gives dbBadConnection.
    const Case cases[] = {
        {"wrong password", source(db, "wrong"), destination(out, "plorva"), dbCannotOpen},
        {"no password", source(db, ""), destination(out, "plorva"), dbCannotOpen},
        {"not a database", source(dir.path("text.mdb"), "plorva"), destination(out, "p"),
         dbCannotOpen},
        {"empty file", source(dir.path("empty.mdb"), "plorva"), destination(out, "p"),
         dbCannotOpen},
        {"missing source", source(dir.path("none.mdb"), "plorva"), destination(out, "p"),
         dbCannotOpen},
        {"unwritable destination", source(db, "plorva"),
         destination(dir.path("file/db_n.mdb"), "p"), dbCannotWrite},
        {"no data source", u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source = ;",
         destination(out, "p"), dbBadConnection},
        {"destination without data source", source(db, "plorva"), u"Jet OLEDB:Engine Type=5",
         dbBadConnection},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compactDatabase(c.from, c.to), c.expected) << c.what;
        // After each failure, no destination file exists and the source bytes are unchanged.
        EXPECT_FALSE(pathExists(utf8ToUtf16(out))) << c.what;
        EXPECT_EQ(dir.read("records.mdb"), original) << c.what;
    }
    // Nothing half-written is left anywhere in the folder.
    for (const auto &entry : listFolder(dir.wide()))
        EXPECT_EQ(entry.name.find(u".vorn-"), std::u16string::npos) << utf16ToUtf8(entry.name);
}

TEST_F(DatabaseTest, ExistingDestinationIsKeptWhenCompactionFails) {
    // An older destination file survives a failed run and is replaced only by a successful one.
    dir.write("db_n.mdb", "previous");
    EXPECT_EQ(compactDatabase(source(db, "wrong"), destination(dir.path("db_n.mdb"), "p")),
              dbCannotOpen);
    EXPECT_EQ(dir.read("db_n.mdb"), "previous");
    EXPECT_EQ(compactDatabase(source(db, "plorva"), destination(dir.path("db_n.mdb"), "p")), dbOk);
    EXPECT_EQ(runSql(dir.path("db_n.mdb"), "p", "SELECT count(*) FROM rec"), "2");
}

TEST_F(DatabaseTest, CompactsInPlaceWritingNothingElse) {
    // Same source and destination. The mode 0640 must be kept, and afterwards the folder holds
    // only records.mdb, so no temporary file is left beside it.
    chmod(db.c_str(), 0640);
    ASSERT_EQ(compactDatabase(source(db, "plorva"), destination(db, "plorva")), dbOk);
    EXPECT_EQ(runSql(db, "plorva", "SELECT group_concat(name, ',') FROM rec"), "steel,试样");
    EXPECT_LT(dir.read("records.mdb").size(), original.size() / 4);
    struct stat st {};
    ASSERT_EQ(stat(db.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::vector<std::u16string> names;
    for (const auto &entry : listFolder(dir.wide()))
        names.push_back(entry.name);
    EXPECT_EQ(names, std::vector<std::u16string>{u"records.mdb"});
}

TEST(ConnectionText, QuotedValuesKeepSemicolonsAndQuotes) {
    struct Case {
        std::u16string text, dataSource, password;
    };
    // A double quote opens a value in which ';' and spaces are kept, and "" stands for one quote
    // character. An unterminated quote runs to the end of the text.
    const Case cases[] = {
        {u"Data Source = \"/opt/a;b/x.mdb\";Jet OLEDB:Database Password=pw", u"/opt/a;b/x.mdb",
         u"pw"},
        {u"Data Source=\"say \"\"hi\"\".mdb\" ; Jet OLEDB:Database Password = \" p;w \"",
         u"say \"hi\".mdb", u" p;w "},
        {u"Data Source=\"unterminated;x", u"unterminated;x", u""},
    };
    for (const Case &c : cases) {
        const auto parsed = parseConnectionText(c.text);
        ASSERT_TRUE(parsed) << utf16ToUtf8(c.text);
        EXPECT_EQ(parsed->dataSource, c.dataSource) << utf16ToUtf8(c.text);
        EXPECT_EQ(parsed->password, c.password) << utf16ToUtf8(c.text);
    }
}

TEST(ConnectionText, KeysAreTrimmedAndMatchedWithoutCase) {
    // Keys are trimmed and stored lower-cased in fields; unquoted values are trimmed too.
    auto parsed = parseConnectionText(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source = db_n.mdb; Jet OLEDB:Engine Type=5; "
        u"JET OLEDB:DATABASE PASSWORD= plorva ;");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dataSource, u"db_n.mdb");
    EXPECT_EQ(parsed->password, u"plorva");
    EXPECT_EQ(parsed->fields.at(u"jet oledb:engine type"), u"5");
    EXPECT_EQ(parsed->fields.at(u"provider"), u"Microsoft.Jet.OLEDB.4.0");
    // With no Data Source key the parse fails, even though a Password field is present.
    EXPECT_FALSE(parseConnectionText(u"Provider=x;Password=y"));
    // A missing password parses as empty, and an unquoted value keeps its inner space.
    EXPECT_EQ(parseConnectionText(u"data source=a b.mdb")->password, u"");
}
