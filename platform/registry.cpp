#include "registry.h"

#include "sqlite_db.h"
#include "system.h"
#include "text_encoding.h"

#include <map>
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

KeyPath keyPath(Hive hive, std::u16string_view path) {
    KeyPath key;
    key.hive = hive == Hive::CurrentUser ? 1 : 0;
    if (hive == Hive::ClassesRoot) key.names = {u"Software", u"Classes"};
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(u'\\', start);
        if (end == std::u16string::npos) end = path.size();
        if (end > start) key.names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return key;
}

// The number of a hive's root in the key tree: below every stored key's
// number (SQLite numbers rows from 1), one for each hive.
std::int64_t rootNode(int hive) {
    return -1 - hive;
}

std::string foldName(std::u16string_view name) {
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
        // and readers never block the one writer. A key is one row: its own
        // name under its parent's number (a hive's root has rootNode()).
        bool ok = db.open(file, flags) == SQLITE_OK &&
                  run("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                      "CREATE TABLE IF NOT EXISTS key_nodes(id INTEGER PRIMARY KEY,"
                      " parent INTEGER NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
                      " UNIQUE(parent, fold));"
                      "CREATE TABLE IF NOT EXISTS key_values(node INTEGER NOT NULL,"
                      " fold TEXT NOT NULL, name TEXT NOT NULL, type INTEGER NOT NULL,"
                      " data BLOB NOT NULL, PRIMARY KEY(node, fold));") &&
                  convertPathRows();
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

    // The number of the key's child called name (folded), if stored.
    std::optional<std::int64_t> child(std::int64_t parent, const std::string &fold) {
        Statement s(db, "SELECT id FROM key_nodes WHERE parent=?1 AND fold=?2");
        s.bind(1, parent).bind(2, fold);
        if (s.step() != SQLITE_ROW) return std::nullopt;
        return s.integer(0);
    }

    // The number of the key made of the first count names, if stored: one
    // indexed look-up per level.
    std::optional<std::int64_t> node(const KeyPath &key, std::size_t count) {
        std::int64_t at = rootNode(key.hive);
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<std::int64_t> next = child(at, foldName(key.names[i]));
            if (!next) return std::nullopt;
            at = *next;
        }
        return at;
    }
    std::optional<std::int64_t> node(const KeyPath &key) { return node(key, key.names.size()); }

    bool storedKey(const KeyPath &key) { return node(key).has_value(); }

    // The key's number, storing it and its missing parents first.
    std::optional<std::int64_t> insertKeys(const KeyPath &key) {
        std::int64_t at = rootNode(key.hive);
        for (const std::u16string &name : key.names) {
            const std::string fold = foldName(name);
            if (std::optional<std::int64_t> next = child(at, fold)) {
                at = *next;
                continue;
            }
            Statement s(db, "INSERT INTO key_nodes(parent, fold, name) VALUES(?1, ?2, ?3)");
            s.bind(1, at).bind(2, fold).bind(3, utf16ToUtf8(name));
            if (!done(s)) return std::nullopt;
            at = sqlite3_last_insert_rowid(db.handle());
        }
        return at;
    }

    // Converts a store of the earlier layout, where each key row held its
    // whole folded path and its parent's (a key n levels deep cost n paths,
    // so a deep key made the store grow with the square of its depth), into
    // the tree, in one transaction: another process opening the same old
    // store waits for it and then finds nothing left to convert.
    bool convertPathRows() {
        if (!hasTable("keys")) return true;
        if (!run("BEGIN IMMEDIATE")) return false;
        const bool ok = !hasTable("keys") || (copyPathKeys() && copyPathValues() &&
                                              run("DROP TABLE keys; DROP TABLE vals;"));
        if (ok) return run("COMMIT");
        const std::string failure = db.error();
        run("ROLLBACK");
        error = failure;
        return false;
    }

    bool hasTable(const char *name) {
        Statement s(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
        s.bind(1, std::string(name));
        return s.step() == SQLITE_ROW;
    }

    // Parents come before their children: a parent's path is shorter.
    bool copyPathKeys() {
        Statement s(db, "SELECT hive, fold, name FROM keys ORDER BY length(fold)");
        for (int rc = s.step(); rc != SQLITE_DONE; rc = s.step()) {
            if (rc != SQLITE_ROW) return false;
            const std::string fold = s.text(1);
            const std::int64_t hive = s.integer(0);
            const std::size_t slash = fold.rfind('\\');
            const std::int64_t parent = slash == std::string::npos
                                            ? rootNode(int(hive))
                                            : converted_[{hive, fold.substr(0, slash)}];
            if (parent == 0) continue; // a row without its parent: unreachable before too
            Statement insert(db, "INSERT INTO key_nodes(parent, fold, name) VALUES(?1, ?2, ?3)");
            insert.bind(1, parent).bind(2, fold.substr(slash + 1)).bind(3, s.text(2));
            if (!done(insert)) return false;
            converted_[{hive, fold}] = sqlite3_last_insert_rowid(db.handle());
        }
        return true;
    }

    bool copyPathValues() {
        Statement s(db, "SELECT hive, key, fold, name, type, data FROM vals");
        for (int rc = s.step(); rc != SQLITE_DONE; rc = s.step()) {
            if (rc != SQLITE_ROW) return false;
            const std::int64_t hive = s.integer(0);
            const std::string key = s.text(1);
            const std::int64_t node = key.empty() ? rootNode(int(hive)) : converted_[{hive, key}];
            if (node == 0) continue;
            Statement insert(db, "INSERT OR REPLACE INTO key_values(node, fold, name, type, "
                                 "data) VALUES(?1, ?2, ?3, ?4, ?5)");
            insert.bind(1, node)
                .bind(2, s.text(2))
                .bind(3, s.text(3))
                .bind(4, s.integer(4))
                .bind(5, s.blob(5));
            if (!done(insert)) return false;
        }
        return true;
    }

    // While converting: each old path's new number.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> converted_;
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
    if (!keyPathProblem(hive, path).empty()) return RegStatus::BadName;
    KeyPath key = keyPath(hive, path);
    if (!impl_->writable() || !impl_->begin()) return RegStatus::StoreError;
    bool ok = impl_->insertKeys(key).has_value();
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

RegStatus RegistryStore::deleteKey(Hive hive, const std::u16string &path) {
    // A hive's root cannot go, nor the key that stands as HKEY_CLASSES_ROOT.
    if (isHiveRoot(hive, path)) return RegStatus::BadName;
    KeyPath key = keyPath(hive, path);
    if (!impl_->present()) return impl_->absentStatus();
    if (!impl_->begin()) return RegStatus::StoreError;
    const std::optional<std::int64_t> node = impl_->node(key);
    if (!node) {
        impl_->finish(true);
        return RegStatus::NotFound;
    }
    // The key and every key below it, found through their parents' numbers.
    bool ok = true;
    for (const char *sql : {"WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM "
                            "key_nodes k JOIN below ON k.parent=below.id) "
                            "DELETE FROM key_values WHERE node IN below",
                            "WITH RECURSIVE below(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM "
                            "key_nodes k JOIN below ON k.parent=below.id) "
                            "DELETE FROM key_nodes WHERE id IN below"}) {
        Statement s(impl_->db, sql);
        s.bind(1, *node);
        ok = ok && impl_->done(s);
    }
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

std::string keyPathProblem(Hive hive, std::u16string_view path) {
    if (!isValidUtf16(path)) return "the key name is not valid UTF-16 (an unpaired surrogate)";
    const std::size_t depth = keyPath(hive, path).names.size();
    if (depth <= kMaxKeyDepth) return {};
    return "the key is " + std::to_string(depth) + " levels deep; at most " +
           std::to_string(kMaxKeyDepth) + " are allowed";
}

bool isHiveRoot(Hive hive, std::u16string_view path) {
    return keyPath(hive, path).names.size() <= (hive == Hive::ClassesRoot ? 2u : 0u);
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
        if (std::optional<std::int64_t> node = impl_->node(keyPath(hive, path))) {
            Statement s(impl_->db, "SELECT type, data FROM key_values WHERE node=?1 AND fold=?2");
            s.bind(1, *node).bind(2, foldName(name));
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
    if (!keyPathProblem(hive, path).empty() || !isValidUtf16(name)) return RegStatus::BadName;
    KeyPath key = keyPath(hive, path);
    // Without a database only the keys of the folder values take a value.
    if (!impl_->present() && !isFolderValueKey(key)) return impl_->absentStatus();
    if (!impl_->writable() || !impl_->begin()) return RegStatus::StoreError;
    std::optional<std::int64_t> node = impl_->node(key);
    if (!node && !isFolderValueKey(key)) {
        impl_->finish(true);
        return RegStatus::NotFound;
    }
    if (!node) node = impl_->insertKeys(key);
    bool ok = node.has_value();
    if (ok) {
        Statement s(impl_->db, "INSERT OR REPLACE INTO key_values(node, fold, name, type, data) "
                               "VALUES(?1, ?2, ?3, ?4, ?5)");
        s.bind(1, *node)
            .bind(2, foldName(name))
            .bind(3, utf16ToUtf8(name))
            .bind(4, std::int64_t{value.type})
            .bind(5, value.data);
        ok = impl_->done(s);
    }
    return impl_->finish(ok) ? RegStatus::Ok : RegStatus::StoreError;
}

RegStatus RegistryStore::deleteValue(Hive hive, const std::u16string &path,
                                     const std::u16string &name) {
    if (!impl_->present()) return impl_->absentStatus();
    const std::optional<std::int64_t> node = impl_->node(keyPath(hive, path));
    if (!node) return RegStatus::NotFound;
    Statement s(impl_->db, "DELETE FROM key_values WHERE node=?1 AND fold=?2");
    s.bind(1, *node).bind(2, foldName(name));
    if (!impl_->done(s)) return RegStatus::StoreError;
    return sqlite3_changes(impl_->db.handle()) > 0 ? RegStatus::Ok : RegStatus::NotFound;
}

std::vector<std::u16string> RegistryStore::subKeys(Hive hive, const std::u16string &path) const {
    if (!impl_->present()) return {};
    const std::optional<std::int64_t> node = impl_->node(keyPath(hive, path));
    if (!node) return {};
    Statement s(impl_->db, "SELECT name FROM key_nodes WHERE parent=?1 ORDER BY fold");
    s.bind(1, *node);
    std::vector<std::u16string> names;
    while (s.step() == SQLITE_ROW)
        names.push_back(utf8ToUtf16(s.text(0)));
    return names;
}

std::vector<std::pair<std::u16string, RegValue>>
RegistryStore::values(Hive hive, const std::u16string &path, bool withFolderValues) const {
    KeyPath key = keyPath(hive, path);
    std::vector<std::pair<std::u16string, RegValue>> out;
    const std::optional<std::int64_t> node =
        impl_->present() ? impl_->node(key) : std::optional<std::int64_t>();
    if (node) {
        Statement s(impl_->db,
                    "SELECT name, type, data FROM key_values WHERE node=?1 ORDER BY fold");
        s.bind(1, *node);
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
    std::optional<std::int64_t> at;
    if (impl_->present()) at = impl_->node(key, skip);
    std::u16string out;
    for (std::size_t n = skip; n < key.names.size(); ++n) {
        if (!out.empty()) out.push_back(u'\\');
        if (at) at = impl_->child(*at, foldName(key.names[n]));
        if (!at) {
            out += key.names[n];
            continue;
        }
        Statement s(impl_->db, "SELECT name FROM key_nodes WHERE id=?1");
        s.bind(1, *at);
        out += s.step() == SQLITE_ROW ? utf8ToUtf16(s.text(0)) : key.names[n];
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
