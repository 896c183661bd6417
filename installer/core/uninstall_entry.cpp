/*
 * Writes and reads the registry uninstall entry of an installation folder. writeUninstallEntry
 * reports every change to the before callback first, then creates the key and sets its values in
 * one store transaction. installedLocation reads InstallLocation back from the same key.
 */
#include "uninstall_entry.h"

#include "licence_text.h"
#include "qt_text.h"

namespace vorn::setup {
namespace {

using platform::Hive;
using platform::RegValue;

QString shellQuoted(const QString &word) {
    // Wraps a word in single quotes for a POSIX shell and writes each quote inside as '\'' so that
    // it's becomes 'it'\''s'.
    return u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

} // namespace

QString uninstallKeyFor(const QString &folder) {
    QString name = folder;
    // Trailing separators are stripped before the replacement, so "C:/App/" and "C:\App" both give
    // the key name C:_App.
    while (name.endsWith(u'/') || name.endsWith(u'\\'))
        name.chop(1);
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + name;
}

QString uninstallCommand(const QString &uninstaller, const QString &location, bool quiet) {
    return shellQuoted(uninstaller) + QStringLiteral(" --uninstall") +
           (quiet ? QStringLiteral(" --unattended") : QString()) + QStringLiteral(" --dir ") +
           shellQuoted(location);
}

bool writeUninstallEntry(platform::RegistryStore &store, const QString &folder,
                         const UninstallEntry &entry, const BeforeRegistryChange &before) {
    const VersionParts v = splitVersion(entry.version);
    // DisplayVersion is rebuilt as major.minor.build from the split parts rather than copied from
    // entry.version.
    const QString version = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.build);
    const std::pair<const char16_t *, RegValue> values[] = {
        {u"DisplayName", RegValue::string(u16(entry.displayName))},
        {u"DisplayVersion", RegValue::string(u16(version))},
        {u"Publisher", RegValue::string(u16(entry.publisher))},
        {u"InstallLocation", RegValue::string(u16(entry.installLocation))},
        {u"InstallDate", RegValue::string(u16(entry.installDate))},
        {u"EstimatedSize", RegValue::dword(entry.estimatedSizeKb)},
        {u"UninstallString",
         RegValue::string(u16(uninstallCommand(entry.uninstaller, entry.installLocation, false)))},
        {u"QuietUninstallString",
         RegValue::string(u16(uninstallCommand(entry.uninstaller, entry.installLocation, true)))},
    };
    const std::u16string key = u16(uninstallKeyFor(folder));
    using Kind = platform::RegistryChange::Kind;
    // Every change is announced before any is made; a refusal from the callback returns false with
    // nothing written to the store.
    if (before) {
        if (!before({Kind::CreateKey, Hive::LocalMachine, key, {}})) return false;
        for (const auto &[name, value] : values)
            if (!before({Kind::SetValue, Hive::LocalMachine, key, name})) return false;
    }
    // The result is true only when the transaction's status is Ok; the callback stops at the first
    // createKey or setValue that fails.
    return store.transaction([&] {
        if (store.createKey(Hive::LocalMachine, key) != platform::RegStatus::Ok) return false;
        for (const auto &[name, value] : values)
            if (store.setValue(Hive::LocalMachine, key, name, value) != platform::RegStatus::Ok)
                return false;
        return true;
    }) == platform::RegStatus::Ok;
}

QString installedLocation(const platform::RegistryStore &store, const QString &folder) {
    RegValue value;
    if (store.queryValue(Hive::LocalMachine, u16(uninstallKeyFor(folder)), u"InstallLocation",
                         value) != platform::RegStatus::Ok)
        return {};
    return qs(value.text().value_or(std::u16string()));
}

} // namespace vorn::setup
