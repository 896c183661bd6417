#include "registry.h"

#include "sqlite_db.h"
#include "system.h"
#include "text_encoding.h"

#include <sys/stat.h>

namespace vorn::platform {

namespace {

// A key path in storage form: the hive number (HKEY_CLASSES_ROOT folded into
// the local-machine hive) and the names between the backslashes.
struct KeyPath {
    int hive = 0;
    std::vector<std::u16string> names;

    std::string fold(std::size_t count) const {
        std::u16string joined;
        for (std::size_t i = 0; i < count; ++i) {
            if (i) joined.push_back(u'\\');
            joined += foldCase(names[i]);
        }
        return utf16ToUtf8(joined);
    }
    std::string fold() const { return fold(names.size()); }
};

KeyPath keyPath(Hive hive, const std::u16string &path) {
    KeyPath key;
    key.hive = hive == Hive::CurrentUser ? 1 : 0;
    if (hive == Hive::ClassesRoot) key.names = {u"Software", u"Classes"};
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        if (end > start) key.names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return key;
}

std::string foldName(const std::u16string &name) {
    return utf16ToUtf8(foldCase(name));
}

// Values answered from the system folders unless the store holds them.
struct FolderValue {
    int hive;
    const char *keyFold;
    const char16_t *name;
    std::u16string (SystemFolders::*folder)() const;
};

// The folded names of the keys that hold folder values.
const std::string kCurrentVersionFold = utf16ToUtf8(foldCase(kCurrentVersionKey));
const std::string kShellFoldersFold = utf16ToUtf8(foldCase(kShellFoldersKey));

const FolderValue kFolderValues[] = {
    {0, kCurrentVersionFold.c_str(), u"ProgramFilesDir", &SystemFolders::programBaseFolder},
    {1, kShellFoldersFold.c_str(), u"Programs", &SystemFolders::programMenuFolder},
    {1, kShellFoldersFold.c_str(), u"Desktop", &SystemFolders::desktopFolder},
};

// The key is the one that holds this folder value.
bool holdsFolderValue(const KeyPath &key, const FolderValue &v) {
    return v.hive == key.hive && key.fold() == v.keyFold;
}

// The key itself or one of its parents holds a folder value.
bool isFolderValueKey(const KeyPath &key) {
    std::string fold = key.fold();
    for (const FolderValue &v : kFolderValues) {
        std::string k = v.keyFold;
        if (v.hive == key.hive &&
            (fold.empty() || k == fold || k.compare(0, fold.size() + 1, fold + "\\") == 0))
            return true;
    }
    return false;
}

} // namespace

// The database is opened lazily: until its file exists the store holds no
// keys, and the file is made only by the first change, so that a run which
// writes nothing leaves no store behind. Until then every read looks again
// for the file, which another process (regedit) may have made meanwhile.
struct RegistryStore::Impl {
    SqliteDb db;
    SystemFolders folders;
    std::u16string path;
    std::string error;
    bool opened = false;
    int depth = 0;
    bool failed = false;
    bool inDbTransaction = false; // BEGIN was run for the outermost transaction

    Impl(SystemFolders f, std::u16string p) : folders(std::move(f)), path(std::move(p)) {}

    bool fileExists() const {
        struct stat st {};
        return ::stat(utf16ToUtf8(path).c_str(), &st) == 0;
    }

    bool openDb(bool create) {
        const std::string file = utf16ToUtf8(path);
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
        if (create) {
            std::u16string folder = path.substr(0, path.rfind(u'/') + 1);
            if (!folder.empty()) createFolderPath(folder);
            flags |= SQLITE_OPEN_CREATE;
        }
        // Write-ahead log with full syncs: committed changes survive a crash,
        // and readers never block the one writer.
        bool ok = db.open(file, flags) == SQLITE_OK &&
                  run("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      "CREATE TABLE IF NOT EXISTS keys(hive INTEGER NOT NULL,"
                      " fold TEXT NOT NULL, parent TEXT NOT NULL, name TEXT NOT NULL,"
                      " PRIMARY KEY(hive, fold));"
                      "CREATE INDEX IF NOT EXISTS keys_parent ON keys(hive, parent);"
                      "CREATE TABLE IF NOT EXISTS vals(hive INTEGER NOT NULL,"
                      " key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
                      " type INTEGER NOT NULL, data BLOB NOT NULL,"
                      " PRIMARY KEY(hive, key, fold));");
        if (!ok) {
            error = file + ": " + db.error();
            db.close();
            return false;
        }
        opened = true;
        // Opened inside a transaction that has not touched the database yet.
        if (depth > 0) inDbTransaction = run("BEGIN IMMEDIATE");
        return depth == 0 || inDbTransaction;
    }
    // For reads: true when the database is open, opening it when its file
    // exists by now.
    bool present() { return opened || (fileExists() && openDb(false)); }
    // For changes: opens the database, creating its file when needed.
    bool writable() { return opened || openDb(true); }
    // What a change to a store without a database answers: nothing to find,
    // or the failure when the file is there but would not open.
    RegStatus absentStatus() const {
        return fileExists() ? RegStatus::StoreError : RegStatus::NotFound;
    }

    bool run(const char *sql) {
        if (db.exec(sql) == SQLITE_OK) return true;
        error = db.error();
        return false;
    }
    bool done(Statement &s) {
        if (s.step() == SQLITE_DONE) return true;
        error = db.error();
        return false;
    }
    // A transaction on a store without a database yet begins in the
    // database when its first change opens it.
    bool begin() {
        if (depth++ > 0 || !opened) return true;
        inDbTransaction = run("BEGIN IMMEDIATE");
        if (!inDbTransaction) depth = 0;
        return inDbTransaction;
    }
    bool finish(bool commit) {
        if (--depth > 0) {
            failed = failed || !commit;
            return commit;
        }
        bool keep = commit && !failed;
        failed = false;
        if (!inDbTransaction) return keep;
        inDbTransaction = false;
        if (keep) return run("COMMIT");
        run("ROLLBACK");
        return false;
    }

    bool storedKey(const KeyPath &key) {
        if (key.names.empty()) return true;
        Statement s(db, "SELECT 1 FROM keys WHERE hive=?1 AND fold=?2");
        s.bind(1, std::int64_t{key.hive}).bind(2, key.fold());
        return s.step() == SQLITE_ROW;
    }

    bool insertKeys(const KeyPath &key) {
        for (std::size_t n = 1; n <= key.names.size(); ++n) {
            Statement s(db, "INSERT OR IGNORE INTO keys(hive, fold, parent, name) "
                            "VALUES(?1, ?2, ?3, ?4)");
            s.bind(1, std::int64_t{key.hive})
                .bind(2, key.fold(n))
                .bind(3, key.fold(n - 1))
                .bind(4, utf16ToUtf8(key.names[n - 1]));
            if (!done(s)) return false;
        }
        return true;
    }
};

RegistryStore::RegistryStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryStore::~RegistryStore() = default;

std::unique_ptr<RegistryStore> RegistryStore::open(const std::u16string &databasePath,
                                                   const SystemFolders &folders,
                                                   std::string *error) {
    auto impl = std::make_unique<Impl>(folders, databasePath);
    if (impl->fileExists() && !impl->openDb(false)) {
        if (error) *error = impl->error;
        return nullptr;
    }
    return std::unique_ptr<RegistryStore>(new RegistryStore(std::move(impl)));
}

std::unique_ptr<RegistryStore> RegistryStore::openDefault(const SystemFolders &folders,
                                                          std::string *error) {
    return open(folders.registryFile(), folders, error);
}

bool RegistryStore::keyExists(Hive hive, const std::u16string &path) const {
    KeyPath key = keyPath(hive, path);
    return isFolderValueKey(key) || (impl_->present() && impl_->storedKey(key));
}

RegStatus RegistryStore::createKey(Hive hive, const std::u16string &path) {
    KeyPath key = keyPath(hive, path);
    if (!impl_->writable() || !impl_->begin()) return RegStatus::StoreError;
    bool ok = impl_->insertKeys(key);
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

RegStatus RegistryStore::deleteKey(Hive hive, const std::u16string &path) {
    KeyPath key = keyPath(hive, path);
    // A hive's root cannot go, nor the key that stands as HKEY_CLASSES_ROOT.
    if (key.names.size() <= (hive == Hive::ClassesRoot ? 2u : 0u)) return RegStatus::BadName;
    if (!impl_->present()) return impl_->absentStatus();
    if (!impl_->begin()) return RegStatus::StoreError;
    if (!impl_->storedKey(key)) {
        impl_->finish(true);
        return RegStatus::NotFound;
    }
    // The key and everything below it: folds equal to the key's or starting
    // with it and a backslash, which sort before the key's fold and ']'.
    bool ok = true;
    for (const char *sql : {"DELETE FROM keys WHERE hive=?1 AND (fold=?2 OR "
                            "(fold>=?2||'\\' AND fold<?2||']'))",
                            "DELETE FROM vals WHERE hive=?1 AND (key=?2 OR "
                            "(key>=?2||'\\' AND key<?2||']'))"}) {
        Statement s(impl_->db, sql);
        s.bind(1, std::int64_t{key.hive}).bind(2, key.fold());
        ok = ok && impl_->done(s);
    }
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

std::optional<std::u16string> folderValueAnswer(const SystemFolders &folders, Hive hive,
                                                const std::u16string &path,
                                                const std::u16string &name) {
    const KeyPath key = keyPath(hive, path);
    for (const FolderValue &v : kFolderValues) {
        if (holdsFolderValue(key, v) && equalsIgnoreCase(name, v.name))
            return (folders.*v.folder)();
    }
    return std::nullopt;
}

RegStatus RegistryStore::queryValue(Hive hive, const std::u16string &path,
                                    const std::u16string &name, RegValue &out) const {
    if (impl_->present()) {
        KeyPath key = keyPath(hive, path);
        Statement s(impl_->db, "SELECT type, data FROM vals WHERE hive=?1 AND key=?2 AND fold=?3");
        s.bind(1, std::int64_t{key.hive}).bind(2, key.fold()).bind(3, foldName(name));
        int rc = s.step();
        if (rc == SQLITE_ROW) {
            out.type = static_cast<std::uint32_t>(s.integer(0));
            out.data = s.blob(1);
            return RegStatus::Ok;
        }
        if (rc != SQLITE_DONE) {
            impl_->error = impl_->db.error();
            return RegStatus::StoreError;
        }
    } else if (impl_->fileExists()) {
        return RegStatus::StoreError;
    }
    if (std::optional<std::u16string> folder =
            folderValueAnswer(impl_->folders, hive, path, name)) {
        out = RegValue::string(*folder);
        return RegStatus::Ok;
    }
    return RegStatus::NotFound;
}

RegStatus RegistryStore::setValue(Hive hive, const std::u16string &path, const std::u16string &name,
                                  const RegValue &value) {
    KeyPath key = keyPath(hive, path);
    // Without a database only the keys of the folder values take a value.
    if (!impl_->present() && !isFolderValueKey(key)) return impl_->absentStatus();
    if (!impl_->writable() || !impl_->begin()) return RegStatus::StoreError;
    bool exists = impl_->storedKey(key);
    if (!exists && !isFolderValueKey(key)) {
        impl_->finish(true);
        return RegStatus::NotFound;
    }
    bool ok = exists || impl_->insertKeys(key);
    if (ok) {
        Statement s(impl_->db, "INSERT OR REPLACE INTO vals(hive, key, fold, name, type, data) "
                               "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        s.bind(1, std::int64_t{key.hive})
            .bind(2, key.fold())
            .bind(3, foldName(name))
            .bind(4, utf16ToUtf8(name))
            .bind(5, std::int64_t{value.type})
            .bind(6, value.data);
        ok = impl_->done(s);
    }
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

RegStatus RegistryStore::deleteValue(Hive hive, const std::u16string &path,
                                     const std::u16string &name) {
    KeyPath key = keyPath(hive, path);
    if (!impl_->present()) return impl_->absentStatus();
    Statement s(impl_->db, "DELETE FROM vals WHERE hive=?1 AND key=?2 AND fold=?3");
    s.bind(1, std::int64_t{key.hive}).bind(2, key.fold()).bind(3, foldName(name));
    if (!impl_->done(s)) return RegStatus::StoreError;
    return sqlite3_changes(impl_->db.handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

std::vector<std::u16string> RegistryStore::subKeys(Hive hive, const std::u16string &path) const {
    if (!impl_->present()) return {};
    KeyPath key = keyPath(hive, path);
    Statement s(impl_->db, "SELECT name FROM keys WHERE hive=?1 AND parent=?2 ORDER BY fold");
    s.bind(1, std::int64_t{key.hive}).bind(2, key.fold());
    std::vector<std::u16string> names;
    while (s.step() == SQLITE_ROW)
        names.push_back(utf8ToUtf16(s.text(0)));
    return names;
}

std::vector<std::pair<std::u16string, RegValue>>
RegistryStore::values(Hive hive, const std::u16string &path, bool withFolderValues) const {
    KeyPath key = keyPath(hive, path);
    std::vector<std::pair<std::u16string, RegValue>> out;
    if (impl_->present()) {
        Statement s(impl_->db,
                    "SELECT name, type, data FROM vals WHERE hive=?1 AND key=?2 ORDER BY fold");
        s.bind(1, std::int64_t{key.hive}).bind(2, key.fold());
        while (s.step() == SQLITE_ROW)
            out.emplace_back(utf8ToUtf16(s.text(0)),
                             RegValue{static_cast<std::uint32_t>(s.integer(1)), s.blob(2)});
    }
    if (!withFolderValues) return out;
    const std::size_t stored = out.size();
    for (const FolderValue &v : kFolderValues) {
        if (!holdsFolderValue(key, v)) continue;
        bool overridden = false;
        for (std::size_t i = 0; i < stored; ++i)
            overridden = overridden || equalsIgnoreCase(out[i].first, v.name);
        if (!overridden) out.emplace_back(v.name, RegValue::string((impl_->folders.*v.folder)()));
    }
    return out;
}

std::u16string RegistryStore::storedPath(Hive hive, const std::u16string &path) const {
    KeyPath key = keyPath(hive, path);
    const std::size_t skip = hive == Hive::ClassesRoot ? 2 : 0; // "Software\Classes"
    const bool present = impl_->present();
    std::u16string out;
    for (std::size_t n = skip + 1; n <= key.names.size(); ++n) {
        if (!out.empty()) out.push_back(u'\\');
        if (present) {
            Statement s(impl_->db, "SELECT name FROM keys WHERE hive=?1 AND fold=?2");
            s.bind(1, std::int64_t{key.hive}).bind(2, key.fold(n));
            if (s.step() == SQLITE_ROW) {
                out += utf8ToUtf16(s.text(0));
                continue;
            }
        }
        out += key.names[n - 1];
    }
    return out;
}

RegStatus RegistryStore::transaction(const std::function<bool()> &work) {
    if (!impl_->begin()) return RegStatus::StoreError;
    bool keep = work();
    bool committed = impl_->finish(keep);
    if (!keep) return RegStatus::Cancelled;
    return committed ? RegStatus::Ok : RegStatus::StoreError;
}

const std::string &RegistryStore::lastError() const {
    return impl_->error;
}

std::optional<RegistryKey> RegistryKey::open(RegistryStore &store, Hive hive,
                                             const std::u16string &path) {
    if (!store.keyExists(hive, path)) return std::nullopt;
    return RegistryKey(store, hive, path);
}

std::optional<RegistryKey> RegistryKey::create(RegistryStore &store, Hive hive,
                                               const std::u16string &path) {
    if (store.createKey(hive, path) != RegStatus::Ok) return std::nullopt;
    return RegistryKey(store, hive, path);
}

std::optional<RegValue> RegistryKey::queryValue(const std::u16string &name) const {
    RegValue v;
    if (store_->queryValue(hive_, path_, name, v) != RegStatus::Ok) return std::nullopt;
    return v;
}

RegStatus RegistryKey::setValue(const std::u16string &name, const RegValue &value) {
    return store_->setValue(hive_, path_, name, value);
}

RegStatus RegistryKey::deleteValue(const std::u16string &name) {
    return store_->deleteValue(hive_, path_, name);
}

} // namespace vorn::platform
