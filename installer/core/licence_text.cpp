/*
 * Turns the licence file into the licence page's text. The bytes are read whole, decoded as
 * UTF-16LE, and then scanned as a printf-style pattern. formatLicence copies plain text and turns
 * %% into %. It hands each other conversion to parseIntegerConversion, which rebuilds it as a
 * narrow printf conversion for snprintf. The major, minor and build parts from splitVersion fill
 * those conversions in that order.
 */
#include "licence_text.h"

#include <QFile>
#include <cstdio>
#include <string>

namespace vorn::setup {

// Example: 203000045 gives major 2, minor 3 (3000045 / 1000000) and build 45.
VersionParts splitVersion(uint32_t version) {
    return {version / 100000000u, (version % 100000000u) / 1000000u, version % 1000000u};
}

QString decodeUtf16Le(const QByteArray &bytes) {
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        // Each pair of bytes is one UTF-16 unit with the low byte first, so bytes 0x41 0x00 give
        // 'A'.
        const auto lo = static_cast<uint8_t>(bytes[2 * i]);
        const auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
}

namespace {

bool isFlag(QChar c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

// Parses one conversion at pattern[start] (just after '%'); on success returns the
// index after it and the printf conversion to use with an unsigned long long argument.
qsizetype parseIntegerConversion(const QString &pattern, qsizetype start, std::string &conversion) {
    qsizetype i = start;
    conversion = "%";
    while (i < pattern.size() && isFlag(pattern[i]))
        conversion += static_cast<char>(pattern[i++].unicode());
    // Only ASCII digits pass, because isDigit also accepts the digits of other scripts, which the
    // cast to char would not keep.
    while (i < pattern.size() && pattern[i].isDigit() && pattern[i].unicode() < 128)
        conversion += static_cast<char>(pattern[i++].unicode());
    if (i < pattern.size() && pattern[i] == u'.') {
        conversion += '.';
        ++i;
        while (i < pattern.size() && pattern[i].isDigit() && pattern[i].unicode() < 128)
            conversion += static_cast<char>(pattern[i++].unicode());
    }
    while (i < pattern.size() && (pattern[i] == u'h' || pattern[i] == u'l'))
        ++i; // length letters do not matter: every argument is a 32-bit unsigned value
    if (i >= pattern.size()) return -1;
    const char16_t c = pattern[i].unicode();
    switch (c) {
    case u'd':
    case u'i':
        // The ll length is appended in every case because each value reaches snprintf as an
        // unsigned long long.
        conversion += "lld";
        break;
    case u'u':
        conversion += "llu";
        break;
    case u'x':
        conversion += "llx";
        break;
    case u'X':
        conversion += "llX";
        break;
    case u'o':
        conversion += "llo";
        break;
    default:
        return -1;
    }
    if (conversion.size() > 24) return -1; // absurd widths are not formatted
    return i + 1;
}

} // namespace

QString formatLicence(const QString &pattern, uint32_t version) {
    const VersionParts parts = splitVersion(version);
    const uint32_t args[] = {parts.major, parts.minor, parts.build};
    size_t nextArg = 0;
    QString out;
    out.reserve(pattern.size() + 16);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        std::string conversion;
        const qsizetype end = parseIntegerConversion(pattern, i + 1, conversion);
        // A conversion that cannot be used leaves only its '%' behind as text. The letters after
        // it are copied as plain text on the next passes, so %s stays %s.
        if (end < 0) {
            out += c;
            ++i;
            continue;
        }
        // Example: "%d.%d build %05u" with 203000045 gives "2.3 build 00045"; a fourth conversion
        // would print 0.
        const unsigned long long value = nextArg < 3 ? args[nextArg] : 0;
        ++nextArg;
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
        out += QString::fromLatin1(buffer);
        i = end;
    }
    return out;
}

QString loadLicenceText(const QString &path, uint32_t version) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return formatLicence(decodeUtf16Le(file.readAll()), version);
}

} // namespace vorn::setup
