#pragma once
// Folders the installer reads from the registry, which answers them from the
// system folders unless a stored value overrides them.

#include "platform/registry.h"

#include <QString>

namespace vorn::setup {

// The text value `name` of `key`, ending with '/'; the system folders' answer for it
// when the store is missing or the value cannot be read.
QString registryFolder(const platform::RegistryStore *store, const platform::SystemFolders &folders,
                       platform::Hive hive, const std::u16string &key, const std::u16string &name);

// The base folder that the default installation path starts from: ProgramFilesDir,
// at most 99 characters.
QString programFilesFolder(const platform::RegistryStore *store,
                           const platform::SystemFolders &folders);
QString programMenuFolder(const platform::RegistryStore *store,
                          const platform::SystemFolders &folders);
QString desktopFolder(const platform::RegistryStore *store, const platform::SystemFolders &folders);

} // namespace vorn::setup
