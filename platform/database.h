// The database engine behind the testing-record databases: password-protected
// SQLCipher files, and the compaction the installer runs on each of them.
//
// Texts: UTF-16 (std::u16string) connection texts and paths.
//
// Connection texts are "key=value" pairs separated by ';', for example
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source = a.mdb;Jet OLEDB:Database Password=pw
// Keys are matched without regard to case; blanks around keys and values are
// trimmed. A value in double quotes is taken as written and may hold ';' ("" in
// it stands for one '"'). "Data Source" names the file (relative paths resolve in the current
// folder), "Jet OLEDB:Database Password" the key of the SQLCipher file (empty
// or missing: an unencrypted file). Other keys ("Provider", "Jet OLEDB:Engine
// Type") are accepted and not needed.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace vorn::platform {

// Result codes of compactDatabase (negative, so they never meet an errno).
enum DatabaseResult : int {
    dbOk = 0,
    dbBadConnection = -1, // a connection text without a data source
    dbCannotOpen = -2,    // source missing, not a database, or wrong password
    dbCannotWrite = -3,   // destination cannot be written
    dbCannotRead = -4,    // source is a database, but reading it failed (I/O)
};

struct ConnectionText {
    std::u16string dataSource;
    std::u16string password;
    std::map<std::u16string, std::u16string> fields; // every pair, keys folded to lower case
};

// nullopt when the text has no "Data Source".
std::optional<ConnectionText> parseConnectionText(const std::u16string &text);

// Writes a compacted copy of the source database, keyed with the destination's
// password, to the destination path. The source is opened read-only and never
// changed; on failure no destination file is left behind and an existing one
// is kept. The copy is written beside the destination and renamed into place
// when complete, so the destination may be the source itself: nothing else is
// written anywhere. Returns dbOk or one of the codes above.
int compactDatabase(const std::u16string &sourceConnection,
                    const std::u16string &destinationConnection);

} // namespace vorn::platform
