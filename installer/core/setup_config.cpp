/*
 * Reads setup.ini once into a SetupConfig and answers later key lookups from that copy.
 * readSetupConfig sets the folder and file paths and lets readIniFile load the bytes and parse
 * them into a shared profile. It then takes the product name from the language section, and the
 * version, package file and folder from [Product], through SetupIni. SetupIni holds only a
 * reference to the configuration, so it must not outlive it; each of its text and integer reads
 * falls back to an empty text or the given default when no profile was parsed. productVersionLine
 * turns the result, or the reason there is none, into one line.
 */
#include "setup_config.h"

#include "error_text.h"
#include "folder_choice.h"
#include "licence_text.h"
#include "qt_text.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::setup {
namespace {

constexpr size_t kNameLength = 299;
constexpr size_t kDataFileLength = 199;
constexpr size_t kFolderLength = 298;
const QString kProduct = QStringLiteral("Product");
// Far beyond any real configuration; a bigger file is refused rather than read.
constexpr qint64 kLargestIni = 64LL << 20;

// Reads the whole of setup.ini into the configuration, or says why it cannot.
void readIniFile(SetupConfig &config) {
    const QByteArray path = config.configPath.toUtf8();
    // O_NONBLOCK lets the open return at once even when a FIFO stands in place of the file, so
    // that the fstat test below can refuse it instead of the open waiting for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is no error: iniFound stays false and every key keeps its default.
        if (errno != ENOENT)
            config.iniError =
                QStringLiteral("reading %1 failed: %2").arg(config.configPath, errorText(errno));
        return;
    }
    config.iniFound = true;
    struct stat st {};
    // Refused before any reading: anything that is not a regular file, or one over 64 MiB (64 <<
    // 20 bytes).
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestIni) {
        const int error = errno;
        config.iniError =
            !S_ISREG(st.st_mode) ? QStringLiteral("%1 is not a plain file").arg(config.configPath)
            : st.st_size > kLargestIni
                ? QStringLiteral("%1 is too large to be a configuration file")
                      .arg(config.configPath)
                : QStringLiteral("reading %1 failed: %2").arg(config.configPath, errorText(error));
        ::close(fd);
        return;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        // The limit is tested again while reading, since the file can grow after fstat; on any
        // refusal no profile is set and every key keeps its default.
        if (n < 0 || bytes.size() + n > kLargestIni) {
            config.iniError = n < 0 ? QStringLiteral("reading %1 failed: %2")
                                          .arg(config.configPath, errorText(errno))
                                    : QStringLiteral("%1 is too large to be a configuration file")
                                          .arg(config.configPath);
            ::close(fd);
            return;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    config.iniBytes = bytes;
    // Parsed once into a shared pointer to const, so copies of the configuration share this one
    // parse.
    config.profile = std::make_shared<const platform::ProfileFile>(
        platform::ProfileFile::parse(std::string(bytes.constData(), size_t(bytes.size()))));
}

} // namespace

SetupConfig readSetupConfig(const QString &setupFolder, Language language) {
    SetupConfig config;
    config.language = language;
    config.setupFolder = setupFolder;
    config.configPath = setupFolder + QStringLiteral("setup.ini");
    readIniFile(config);
    // Must come after readIniFile, since SetupIni reads the profile that call has just set.
    const SetupIni ini(config);
    config.name = ini.text(config.languageSection(), QStringLiteral("Name"), kNameLength);
    config.version = ini.integer(kProduct, QStringLiteral("Version"), 10);
    config.dataFile = toSlashes(ini.text(kProduct, QStringLiteral("DataFile"), kDataFileLength));
    config.folder =
        withTrailingSlash(toSlashes(ini.text(kProduct, QStringLiteral("folder"), kFolderLength)));
    return config;
}

QString productVersionLine(const SetupConfig &config) {
    // A read error is reported first, then a missing file, and only then the product line.
    if (!config.iniError.isEmpty()) return config.iniError;
    if (!config.iniFound) return QStringLiteral("no setup.ini in %1").arg(config.setupFolder);
    const VersionParts parts = splitVersion(config.version);
    const QString name = config.name.isEmpty() ? QStringLiteral("(no name)") : config.name;
    return QStringLiteral("%1 %2.%3 build %4")
        .arg(name)
        .arg(parts.major)
        .arg(parts.minor)
        .arg(parts.build);
}

QString SetupIni::text(const QString &section, const QString &key, size_t maxLength) const {
    // Without a parsed profile (no file or an unreadable one) every text is empty.
    if (!config_.profile) return {};
    return qs(config_.profile->getString(u16(section), u16(key), u"", maxLength));
}

uint32_t SetupIni::integer(const QString &section, const QString &key,
                           uint32_t defaultValue) const {
    return config_.profile ? config_.profile->getInt(u16(section), u16(key), defaultValue)
                           : defaultValue;
}

QStringList SetupIni::numbered(const QString &section, const QString &countKey,
                               const QString &prefix, size_t maxLength) const {
    // A count far beyond any real list (a typing slip such as 10000000) would keep the
    // installer busy for hours on empty entries; such lists are cut.
    constexpr uint32_t kMostEntries = 9999;
    // Example: RegModule=10000000 yields 9999 entries; a missing count yields 0 and an empty list.
    const uint32_t count = std::min(integer(section, countKey, 0), kMostEntries);
    QStringList values;
    // Keys are numbered from 1: prefix "Module" with count 3 reads Module1, Module2 and Module3.
    for (uint32_t n = 1; n <= count; ++n)
        values << text(section, prefix + QString::number(n), maxLength);
    return values;
}

} // namespace vorn::setup
