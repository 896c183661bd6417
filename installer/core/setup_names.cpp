/*
 * Checks the names setup.ini supplies before they are joined to installer folders.
 * unsafeNameReason turns '\' into '/' and tests in turn for a leading '/', a drive prefix, a ".."
 * component and a control character, returning the first reason found. refusedNameMessage wraps
 * that reason in a message naming section and key, and refusedLinkMessage applies it to both
 * halves of a "target;name" launcher definition. refusedSetupNames gathers one message per refused
 * value over the package file, folder, modules, menu folder and both launcher lists, all read from
 * the copy of setup.ini taken at start.
 */
#include "setup_names.h"

#include "folder_choice.h"
#include "setup_config.h"

namespace vorn::setup {
namespace {

constexpr size_t kValueLength = 299;

bool hasDrivePrefix(const QString &name) {
    // A letter followed by ':' counts, so "C:x" is refused; isLetter accepts any Unicode letter,
    // not only A to Z.
    return name.size() >= 2 && name[1] == u':' && name[0].isLetter();
}

bool hasParentComponent(const QString &name) {
    // Only a whole ".." component counts: "a/../b" is refused, while "a..b" and "..x" pass.
    const QStringList parts = name.split(u'/');
    return parts.contains(QStringLiteral(".."));
}

bool hasControlCharacter(const QString &name) {
    for (const QChar c : name) {
        // Codes below 0x20 and DEL (0x7F) are refused; every other character passes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    }
    return false;
}

} // namespace

QString unsafeNameReason(const QString &name) {
    const QString slashed = toSlashes(name);
    // Tested on the slashed form, so a name starting with '\' is refused as absolute too.
    if (slashed.startsWith(u'/')) return QStringLiteral("it is an absolute path");
    if (hasDrivePrefix(slashed)) return QStringLiteral("it starts with a drive prefix");
    if (hasParentComponent(slashed)) return QStringLiteral("it has a \"..\" component");
    if (hasControlCharacter(slashed)) return QStringLiteral("it holds a control character");
    return {};
}

QString refusedNameMessage(const QString &section, const QString &key, const QString &value) {
    const QString reason = unsafeNameReason(value);
    if (reason.isEmpty()) return {};
    return QStringLiteral("setup.ini: [%1] %2 \"%3\" is refused: %4")
        .arg(section, key, toSlashes(value), reason);
}

QString refusedLinkMessage(const QString &section, const QString &key, const QString &value) {
    const qsizetype semicolon = value.indexOf(u';');
    // With no ';', left(-1) gives the whole value, which is then checked as a target and its
    // result returned; "bin/app;App" checks "bin/app" first, then "App".
    const QString target = refusedNameMessage(section, key, value.left(semicolon));
    if (!target.isEmpty() || semicolon < 0) return target;
    const QString name = value.mid(semicolon + 1);
    if (QString unsafe = refusedNameMessage(section, key, name); !unsafe.isEmpty()) return unsafe;
    // A desktop launcher lies on the desktop itself: a folder there would be the
    // user's, which the uninstall could not tell from one of the product's.
    if (key.startsWith(QLatin1String("D_LNK")) && toSlashes(name).contains(u'/'))
        return QStringLiteral("setup.ini: [%1] %2 \"%3\" is refused: a desktop launcher "
                              "cannot be in a folder")
            .arg(section, key, toSlashes(name));
    return {};
}

QStringList refusedSetupNames(const SetupConfig &config) {
    const SetupIni ini(config);
    const QString product = QStringLiteral("Product");
    QStringList messages;
    // A setup.ini that is there but cannot be read would install with every default.
    if (!config.iniError.isEmpty()) messages << config.iniError;
    const auto check = [&messages](const QString &section, const QString &key,
                                   const QString &value) {
        if (const QString message = refusedNameMessage(section, key, value); !message.isEmpty())
            messages << message;
    };
    check(product, QStringLiteral("DataFile"), config.dataFile);
    // The folder read ends with the '/' that was added to it; a lone '/' means none.
    check(product, QStringLiteral("folder"), config.folder == u"/" ? QString() : config.folder);
    const QStringList modules =
        ini.numbered(product, QStringLiteral("RegModule"), QStringLiteral("Module"), kValueLength);
    // The key is rebuilt from the index: entry i is Module(i+1), matching numbered, which reads
    // from 1.
    for (qsizetype i = 0; i < modules.size(); ++i)
        check(product, QStringLiteral("Module%1").arg(i + 1), modules[i]);

    const QString section = config.languageSection();
    check(section, QStringLiteral("ProgramLnkFolder"),
          ini.text(section, QStringLiteral("ProgramLnkFolder"), kValueLength));
    const std::pair<const char *, const char *> linkLists[] = {{"ProgramLnk", "P_LNK"},
                                                               {"DesktopLnk", "D_LNK"}};
    for (const auto &[countKey, prefix] : linkLists) {
        const QStringList links =
            ini.numbered(section, QLatin1String(countKey), QLatin1String(prefix), kValueLength);
        for (qsizetype i = 0; i < links.size(); ++i) {
            // Same numbering as the modules: entry 0 of the "P_LNK" list is reported as P_LNK1.
            const QString key = QLatin1String(prefix) + QString::number(i + 1);
            if (const QString message = refusedLinkMessage(section, key, links[i]);
                !message.isEmpty())
                messages << message;
        }
    }
    return messages;
}

} // namespace vorn::setup
