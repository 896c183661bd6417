#pragma once
// Compaction of a testing-record database: the file is compacted with its password
// into the scratch file "db_n.mdb" of the setup folder, which then replaces it.

#include <QString>

namespace vorn::setup {

// The password of every testing-record database.
inline constexpr char16_t kDatabasePassword[] = u"plorva";

// Compacts the database at `path`; 0 on success, else the engine's or the system's
// error code. On failure the database stays as it was.
int compactTestDatabase(const QString &setupFolder, const QString &path);

} // namespace vorn::setup
