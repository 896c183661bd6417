/*
 * Resolves the program files, program menu and desktop folders by reading a text value from the
 * registry store, falling back to the system folders' own answer. Each public helper only fixes
 * the hive, key and value name for registryFolder.
 */
#include "system_paths.h"

#include "folder_choice.h"
#include "qt_text.h"

namespace vorn::setup {
QString registryFolder(const platform::RegistryStore *store, const platform::SystemFolders &folders,
                       platform::Hive hive, const std::u16string &key, const std::u16string &name) {
    platform::RegValue value;
    // A value that exists but is not text, or is empty, counts as unreadable and takes the
    // fallback.
    if (store && store->queryValue(hive, key, name, value) == platform::RegStatus::Ok)
        if (const auto text = value.text(); text && !text->empty())
            return withTrailingSlash(qs(*text));
    return withTrailingSlash(
        qs(platform::folderValueAnswer(folders, hive, key, name).value_or(std::u16string())));
}

QString programFilesFolder(const platform::RegistryStore *store,
                           const platform::SystemFolders &folders) {
    QString base = registryFolder(store, folders, platform::Hive::LocalMachine,
                                  platform::kCurrentVersionKey, u"ProgramFilesDir");
    // A base longer than 100 characters, counting its trailing slash, is replaced by the
    // platform's program base folder.
    return base.size() > 100 ? withTrailingSlash(qs(folders.programBaseFolder())) : base;
}

QString programMenuFolder(const platform::RegistryStore *store,
                          const platform::SystemFolders &folders) {
    return registryFolder(store, folders, platform::Hive::CurrentUser, platform::kShellFoldersKey,
                          u"Programs");
}

QString desktopFolder(const platform::RegistryStore *store,
                      const platform::SystemFolders &folders) {
    return registryFolder(store, folders, platform::Hive::CurrentUser, platform::kShellFoldersKey,
                          u"Desktop");
}

} // namespace vorn::setup
