// The registry store: hives of keys holding typed values, kept in an SQLite
// database (through the SQLCipher library, unencrypted) so that concurrent
// writers and a crash lose nothing. Keys are stored as a tree, each with its
// own name and its parent's number, so that the store grows with the names
// written, whatever their depth; a store written in the earlier layout (each
// key with its whole path) is converted when it is opened.
//
// Texts: UTF-16 (std::u16string) for key paths, value names, string values
// and the database path. Key paths use '\' between names; leading, trailing
// and doubled backslashes are ignored. Key and value names are matched
// without regard to case and stored as first written. The empty value name
// is the key's default value.
//
// HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes.
//
// Values the installer reads are answered from the system folders unless a
// stored value overrides them (their keys count as existing):
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion  ProgramFilesDir
//   HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders
//                                                                  Programs, Desktop
#pragma once

#include "system_folders.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::platform {

enum class Hive { LocalMachine, CurrentUser, ClassesRoot };

// Value types, with the numbers registry scripts use in "hex(N):".
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,       // REG_SZ: UTF-16LE text with its terminating zero
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    DWord = 4,        // REG_DWORD: 4 bytes little-endian
    MultiString = 7,  // REG_MULTI_SZ: texts each ending in zero, then one more zero
    QWord = 11,       // REG_QWORD: 8 bytes little-endian
};

// A typed value as raw bytes, the way the registry keeps it. Types not named
// above are kept as their bytes too.
struct RegValue {
    std::uint32_t type = static_cast<std::uint32_t>(RegType::None);
    std::vector<std::uint8_t> data;

    static RegValue string(std::u16string_view text, RegType type = RegType::String);
    static RegValue multiString(const std::vector<std::u16string> &texts);
    static RegValue dword(std::uint32_t value);
    static RegValue qword(std::uint64_t value);
    static RegValue binary(std::vector<std::uint8_t> bytes, std::uint32_t type = 3);

    RegType kind() const { return static_cast<RegType>(type); }
    // String and ExpandString: the text up to the first zero.
    std::optional<std::u16string> text() const;
    std::optional<std::vector<std::u16string>> texts() const; // MultiString
    std::optional<std::uint32_t> asDword() const;
    std::optional<std::uint64_t> asQword() const;

    bool operator==(const RegValue &) const = default;
};

enum class RegStatus {
    Ok,
    NotFound, // key or value does not exist
    // empty key path where a key is needed, unknown hive name, a path that
    // keyPathProblem() refuses, a value name that is not valid UTF-16
    BadName,
    StoreError, // the database failed (message in RegistryStore::lastError())
    Cancelled,  // a transaction whose work returned false: nothing was kept
};

// One change to the store, named without its data: what a journal needs to note
// the previous state of before the change is made.
struct RegistryChange {
    enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::SetValue;
    Hive hive = Hive::LocalMachine;
    std::u16string path;
    std::u16string name; // SetValue and DeleteValue: the value's name
};

// The most levels of keys below a hive, as in the Windows registry. A path
// deeper than this names no key: the store answers BadName, a script is
// refused at its line.
inline constexpr std::size_t kMaxKeyDepth = 512;

// Why path cannot name a key below hive: its names are not valid UTF-16 (an
// unpaired surrogate would be stored as U+FFFD and two different names would
// become one), or it is deeper than kMaxKeyDepth. Empty when it can.
std::string keyPathProblem(Hive hive, std::u16string_view path);

// The path names the hive itself (or, for HKEY_CLASSES_ROOT, the key that
// stands for it): no names between its backslashes.
bool isHiveRoot(Hive hive, std::u16string_view path);

// "HKEY_LOCAL_MACHINE\Software\X" or short "HKLM\Software\X" → hive and the
// path below it; HKEY_CLASSES_ROOT/HKCR maps to LocalMachine\Software\Classes.
// nullopt for an unknown hive.
std::optional<std::pair<Hive, std::u16string>> parseKeyName(std::u16string_view fullName);
std::u16string hiveName(Hive hive); // "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"

// The keys of the values answered from the system folders.
inline constexpr char16_t kCurrentVersionKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char16_t kShellFoldersKey[] =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// The system folders' answer for one of the values above (ProgramFilesDir,
// Programs, Desktop; names matched without regard to case); nullopt for any
// other value. A store gives it unless it holds a value of its own, and a
// reader without a store can fall back on it.
std::optional<std::u16string> folderValueAnswer(const SystemFolders &folders, Hive hive,
                                                const std::u16string &path,
                                                const std::u16string &name);

class RegistryStore {
public:
    // The store at databasePath; nullptr with a message in *error when its
    // file exists but cannot be opened. A missing file is made (with its
    // folder) by the first change only, whose failure is reported through
    // StoreError and lastError(); until then the store reads as empty, and
    // each read looks again for a file another process may have made. The
    // folders answer the values above.
    static std::unique_ptr<RegistryStore> open(const std::u16string &databasePath,
                                               const SystemFolders &folders,
                                               std::string *error = nullptr);
    // The store of this user or machine: folders.registryFile().
    static std::unique_ptr<RegistryStore> openDefault(const SystemFolders &folders,
                                                      std::string *error = nullptr);
    ~RegistryStore();
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    bool keyExists(Hive hive, const std::u16string &path) const;
    // Creates the key and every missing parent; Ok when it already exists.
    RegStatus createKey(Hive hive, const std::u16string &path);
    // Deletes the key with all its sub-keys and values.
    RegStatus deleteKey(Hive hive, const std::u16string &path);

    // Name empty: the default value.
    RegStatus queryValue(Hive hive, const std::u16string &path, const std::u16string &name,
                         RegValue &out) const;
    // The key must exist (NotFound otherwise).
    RegStatus setValue(Hive hive, const std::u16string &path, const std::u16string &name,
                       const RegValue &value);
    RegStatus deleteValue(Hive hive, const std::u16string &path, const std::u16string &name);

    // Direct sub-key names and stored values of a key, in name order. With
    // withFolderValues, the values answered from the system folders are
    // listed too (after the stored ones) unless stored values override them.
    std::vector<std::u16string> subKeys(Hive hive, const std::u16string &path) const;
    std::vector<std::pair<std::u16string, RegValue>> values(Hive hive, const std::u16string &path,
                                                            bool withFolderValues = false) const;

    // The key's path with every name as stored (as first written); the path
    // given, trimmed of extra backslashes, for names not stored.
    std::u16string storedPath(Hive hive, const std::u16string &path) const;

    // Runs work inside one transaction: every change is kept when work
    // returns true (Ok) and none when it returns false (Cancelled) or the
    // store fails (StoreError).
    RegStatus transaction(const std::function<bool()> &work);

    const std::string &lastError() const;

private:
    struct Impl;
    explicit RegistryStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A handle on one existing key, in the manner of the Windows key calls.
class RegistryKey {
public:
    // Only an existing key; nullopt otherwise.
    static std::optional<RegistryKey> open(RegistryStore &store, Hive hive,
                                           const std::u16string &path);
    // Creates the key (and its parents) when missing.
    static std::optional<RegistryKey> create(RegistryStore &store, Hive hive,
                                             const std::u16string &path);

    std::optional<RegValue> queryValue(const std::u16string &name) const;
    RegStatus setValue(const std::u16string &name, const RegValue &value);
    RegStatus deleteValue(const std::u16string &name);

    Hive hive() const { return hive_; }
    const std::u16string &path() const { return path_; }

private:
    RegistryKey(RegistryStore &store, Hive hive, std::u16string path)
        : store_(&store), hive_(hive), path_(std::move(path)) {}
    RegistryStore *store_;
    Hive hive_;
    std::u16string path_;
};

} // namespace vorn::platform
