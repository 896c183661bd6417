#pragma once
// The installer's configuration, read once at start from setup.ini in the setup
// folder, and the readers of the keys that later steps look at.

#include "string_table.h"

#include "platform/profile.h"

#include <QString>
#include <cstdint>

namespace vorn::setup {

struct SetupConfig {
    Language language = Language::English;
    QString setupFolder; // the program's folder, ends with '/'
    QString configPath;  // setupFolder + "setup.ini"
    QString name;        // product name, at most 299 characters
    uint32_t version = 10;
    QString dataFile; // package cabinet, at most 199 characters, '\' read as '/'
    QString folder;   // installation folder name, '\' read as '/', ends with '/'

    // The language-dependent section: "English" or "中文".
    QString languageSection() const { return loadString(IdsLanguageName, language); }
};

// Reads setup.ini of `setupFolder` (which ends with '/'). A missing file, section or
// key leaves texts empty and Version at 10.
SetupConfig readSetupConfig(const QString &setupFolder, Language language);

// Key-by-key reads of setup.ini for the steps that run later; the file is read
// afresh for each read, as the profile calls do.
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
