#pragma once
// The installer's configuration, read once at start from setup.ini in the setup
// folder, and the readers of the keys that later steps look at.

#include "string_table.h"

#include "platform/profile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace vorn::setup {

struct SetupConfig {
    Language language = Language::English;
    QString setupFolder; // the program's folder, ends with '/'
    QString configPath;  // setupFolder + "setup.ini"
    QString name;        // product name, at most 299 characters
    uint32_t version = 10;
    QString dataFile; // package cabinet, at most 199 characters, '\' read as '/'
    QString folder;   // installation folder name, '\' read as '/', ends with '/'

    // setup.ini as read once at start: every later step reads these, so that a file
    // that changes or cannot be read again meanwhile gives no run half of each.
    bool iniFound = false; // false: no setup.ini (every key has its default)
    QString iniError;      // the file is there but could not be read; empty when read
    QByteArray iniBytes;
    std::shared_ptr<const platform::ProfileFile> profile;

    // The language-dependent section: "English" or "中文".
    QString languageSection() const { return loadString(IdsLanguageName, language); }
};

// Reads setup.ini of `setupFolder` (which ends with '/'). A missing file, section or
// key leaves texts empty and Version at 10; a file that cannot be read does too, and
// says why in iniError.
SetupConfig readSetupConfig(const QString &setupFolder, Language language);

// The product line of `setup --version`: "NAME VERSION" from setup.ini, with VERSION
// as the licence shows it ("1.2 build 30405"), or why there is none.
QString productVersionLine(const SetupConfig &config);

// Key-by-key reads of setup.ini for the steps that run later, from the copy read at
// start.
class SetupIni {
public:
    explicit SetupIni(const SetupConfig &config) : config_(config) {}
    QString text(const QString &section, const QString &key, size_t maxLength) const;
    uint32_t integer(const QString &section, const QString &key, uint32_t defaultValue) const;
    // The keys named fixed part + 1 .. count (P_LNK1, Module2 ...); missing ones are
    // empty; at most 9999 of them.
    QStringList numbered(const QString &section, const QString &countKey, const QString &prefix,
                         size_t maxLength) const;

private:
    const SetupConfig &config_;
};

} // namespace vorn::setup
