// TODO: temporary stand-ins until the registry store, the registry scripts
// and the database compaction are written; they fail cleanly.
#include "database.h"
#include "registry.h"
#include "registry_script.h"

namespace vorn::platform {

// The only state is the error text that lastError hands out.
struct RegistryStore::Impl {
    std::string error = "registry store not built yet";
};
RegistryStore::RegistryStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryStore::~RegistryStore() = default;
// Never makes a store: it always returns nullptr and, when error is given, writes the reason into
// it.
std::unique_ptr<RegistryStore> RegistryStore::open(const std::u16string &, const SystemFolders &,
                                                   std::string *error) {
    if (error) *error = "registry store not built yet";
    return nullptr;
}
std::unique_ptr<RegistryStore> RegistryStore::openDefault(const SystemFolders &f,
                                                          std::string *error) {
    // Resolves the file through SystemFolders::registryFile and delegates to open, so it fails in
    // the same way.
    return open(f.registryFile(), f, error);
}
bool RegistryStore::keyExists(Hive, const std::u16string &) const {
    // Every query here reports absence or an empty result, and every change reports
    // RegStatus::StoreError, so callers see a store that refuses each step.
    return false;
}
RegStatus RegistryStore::createKey(Hive, const std::u16string &) {
    return RegStatus::StoreError;
}
RegStatus RegistryStore::deleteKey(Hive, const std::u16string &) {
    return RegStatus::StoreError;
}
RegStatus RegistryStore::queryValue(Hive, const std::u16string &, const std::u16string &,
                                    RegValue &) const {
    return RegStatus::StoreError;
}
RegStatus RegistryStore::setValue(Hive, const std::u16string &, const std::u16string &,
                                  const RegValue &) {
    return RegStatus::StoreError;
}
RegStatus RegistryStore::deleteValue(Hive, const std::u16string &, const std::u16string &) {
    return RegStatus::StoreError;
}
std::vector<std::u16string> RegistryStore::subKeys(Hive, const std::u16string &) const {
    return {};
}
std::vector<std::pair<std::u16string, RegValue>>
RegistryStore::values(Hive, const std::u16string &) const {
    return {};
}
// The callback is never run, so none of the changes it would make take place.
RegStatus RegistryStore::transaction(const std::function<bool()> &) {
    return RegStatus::StoreError;
}
const std::string &RegistryStore::lastError() const {
    // Reads through impl_, so it needs a store that was built with a non-null Impl.
    return impl_->error;
}

// No key can be opened or created; both calls give nullopt.
std::optional<RegistryKey> RegistryKey::open(RegistryStore &, Hive, const std::u16string &) {
    return std::nullopt;
}
std::optional<RegistryKey> RegistryKey::create(RegistryStore &, Hive, const std::u16string &) {
    return std::nullopt;
}
std::optional<RegValue> RegistryKey::queryValue(const std::u16string &) const {
    return std::nullopt;
}
RegStatus RegistryKey::setValue(const std::u16string &, const RegValue &) {
    return RegStatus::StoreError;
}
RegStatus RegistryKey::deleteValue(const std::u16string &) {
    return RegStatus::StoreError;
}

// Each factory returns a value-initialized RegValue whatever it is given, and each accessor below
// reports that no readable data is held.
RegValue RegValue::string(std::u16string_view, RegType) {
    return {};
}
RegValue RegValue::multiString(const std::vector<std::u16string> &) {
    return {};
}
RegValue RegValue::dword(std::uint32_t) {
    return {};
}
RegValue RegValue::qword(std::uint64_t) {
    return {};
}
RegValue RegValue::binary(std::vector<std::uint8_t>, std::uint32_t) {
    return {};
}
std::optional<std::u16string> RegValue::text() const {
    return std::nullopt;
}
std::optional<std::vector<std::u16string>> RegValue::texts() const {
    return std::nullopt;
}
std::optional<std::uint32_t> RegValue::asDword() const {
    return std::nullopt;
}
std::optional<std::uint64_t> RegValue::asQword() const {
    return std::nullopt;
}

// No key name is recognized, and every hive is named by an empty text.
std::optional<std::pair<Hive, std::u16string>> parseKeyName(std::u16string_view) {
    return std::nullopt;
}
std::u16string hiveName(Hive) {
    return {};
}

ScriptResult importRegistryScript(RegistryStore &, const std::string &) {
    // The import returns a failed result carrying a message; the export produces nothing and
    // returns false.
    return {false, 0, "registry scripts not built yet"};
}
bool exportRegistryScript(const RegistryStore &, const std::u16string &, std::string &) {
    return false;
}

// No connection text parses, and every compaction reports dbCannotOpen, the code for a source that
// cannot be opened.
std::optional<ConnectionText> parseConnectionText(const std::u16string &) {
    return std::nullopt;
}
int compactDatabase(const std::u16string &, const std::u16string &) {
    return dbCannotOpen;
}

} // namespace vorn::platform
