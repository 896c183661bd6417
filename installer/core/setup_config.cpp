#include "setup_config.h"

#include "folder_choice.h"
#include "qt_text.h"

#include <QStringList>

namespace vorn::setup {
namespace {

constexpr size_t kNameLength = 299;
constexpr size_t kDataFileLength = 199;
constexpr size_t kFolderLength = 298;
const QString kProduct = QStringLiteral("Product");

} // namespace

SetupConfig readSetupConfig(const QString &setupFolder, Language language) {
    SetupConfig config;
    config.language = language;
    config.setupFolder = setupFolder;
    config.configPath = setupFolder + QStringLiteral("setup.ini");
    const SetupIni ini(config);
    config.name = ini.text(config.languageSection(), QStringLiteral("Name"), kNameLength);
    config.version = ini.integer(kProduct, QStringLiteral("Version"), 10);
    config.dataFile = toSlashes(ini.text(kProduct, QStringLiteral("DataFile"), kDataFileLength));
    config.folder =
        withTrailingSlash(toSlashes(ini.text(kProduct, QStringLiteral("folder"), kFolderLength)));
    return config;
}

QString SetupIni::text(const QString &section, const QString &key, size_t maxLength) const {
    return qs(platform::getPrivateProfileString(u16(section), u16(key), u"", maxLength,
                                                u16(config_.configPath)));
}

uint32_t SetupIni::integer(const QString &section, const QString &key,
                           uint32_t defaultValue) const {
    return platform::getPrivateProfileInt(u16(section), u16(key), defaultValue,
                                          u16(config_.configPath));
}

QStringList SetupIni::numbered(const QString &section, const QString &countKey,
                               const QString &prefix, size_t maxLength) const {
    // A count far beyond any real list (a typing slip such as 10000000) would keep the
    // installer busy for hours on empty entries; such lists are cut.
    constexpr uint32_t kMostEntries = 9999;
    const uint32_t count = std::min(integer(section, countKey, 0), kMostEntries);
    const platform::ProfileFile profile = platform::ProfileFile::load(u16(config_.configPath));
    QStringList values;
    for (uint32_t n = 1; n <= count; ++n)
        values << qs(
            profile.getString(u16(section), u16(prefix + QString::number(n)), u"", maxLength));
    return values;
}

} // namespace vorn::setup
