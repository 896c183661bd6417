#include "system_paths.h"

#include "folder_choice.h"
#include "qt_text.h"

namespace vorn::setup {
namespace {

const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

} // namespace

QString registryFolder(const platform::RegistryStore *store, platform::Hive hive,
                       const QString &key, const QString &name, const QString &fallback) {
    platform::RegValue value;
    if (store && store->queryValue(hive, u16(key), u16(name), value) == platform::RegStatus::Ok)
        if (const auto text = value.text(); text && !text->empty())
            return withTrailingSlash(qs(*text));
    return withTrailingSlash(fallback);
}

QString programFilesFolder(const platform::RegistryStore *store,
                           const platform::SystemFolders &folders) {
    QString base =
        registryFolder(store, platform::Hive::LocalMachine,
                       QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                       QStringLiteral("ProgramFilesDir"), qs(folders.programBaseFolder()));
    return base.size() > 100 ? withTrailingSlash(qs(folders.programBaseFolder())) : base;
}

QString programMenuFolder(const platform::RegistryStore *store,
                          const platform::SystemFolders &folders) {
    return registryFolder(store, platform::Hive::CurrentUser, kShellFolders,
                          QStringLiteral("Programs"), qs(folders.programMenuFolder()));
}

QString desktopFolder(const platform::RegistryStore *store,
                      const platform::SystemFolders &folders) {
    return registryFolder(store, platform::Hive::CurrentUser, kShellFolders,
                          QStringLiteral("Desktop"), qs(folders.desktopFolder()));
}

} // namespace vorn::setup
