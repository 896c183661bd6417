#pragma once
// Compaction of a testing-record database: the file is compacted with its password
// into a fresh file beside it, which replaces it when complete.

#include <QString>

namespace vorn::setup {

// The password of every testing-record database.
inline constexpr char16_t kDatabasePassword[] = u"plorva";

// Compacts the database at `path`; 0 on success, else the engine's error code. On
// failure the database stays as it was. Nothing is written outside its folder.
int compactTestDatabase(const QString &path);

} // namespace vorn::setup
