#pragma once
// The licence page's text: the licence file is UTF-16LE and is used as a format
// pattern whose integer placeholders receive the major, minor and build parts of
// the product version.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vorn::setup {

struct VersionParts {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
};

// major = v / 100000000, minor = (v % 100000000) / 1000000, build = v % 1000000.
VersionParts splitVersion(uint32_t version);

// Decodes UTF-16LE bytes; an odd last byte is dropped.
QString decodeUtf16Le(const QByteArray &bytes);

// Fills the integer conversions of `pattern` (%d %i %u %x %X %o with the usual
// flags, width, precision and h/l/ll length letters, and %%) with major, minor and
// build in turn; further integer conversions receive 0. Anything else after a percent
// sign (%s, %n, %*d, a lone % at the end ...) is kept as literal text, so that no
// licence file can make the installer read memory it does not own.
QString formatLicence(const QString &pattern, uint32_t version);

// Reads `path` whole and formats it; an empty text when the file cannot be read.
QString loadLicenceText(const QString &path, uint32_t version);

} // namespace vorn::setup
