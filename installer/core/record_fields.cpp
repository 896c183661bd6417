/*
 * Encodes single fields and whole lines of the record and journal format, and maps hives and
 * registry values to fields and back; decodeField and splitFields undo what encodeField and
 * joinFields produce.
 */
#include "record_fields.h"

namespace vorn::setup {

QByteArray encodeField(const QString &text) {
    // An empty field still takes its place on the line.
    if (text.isEmpty()) return QByteArrayLiteral("%");
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // The test is on UTF-8 bytes, so bytes of 0x80 and above pass unchanged; for example "a
        // b%" becomes "a%20b%25", and a tab becomes "%09" after the padding to two digits.
        if (byte <= 0x20 || byte == 0x7F || byte == '%')
            out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

QString decodeField(const QByteArray &field) {
    // A lone "%" is the marker encodeField writes for an empty text; any other field goes through
    // percent decoding.
    if (field == "%") return {};
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

QByteArray joinFields(const QList<QString> &fields) {
    QByteArray line;
    for (const QString &field : fields) {
        if (!line.isEmpty()) line += ' ';
        line += encodeField(field);
    }
    return line;
}

QList<QString> splitFields(const QByteArray &line) {
    QList<QString> fields;
    for (const QByteArray &field : line.split(' '))
        if (!field.isEmpty()) fields << decodeField(field);
    return fields;
}

QString hiveText(platform::Hive hive) {
    return hive == platform::Hive::CurrentUser ? QStringLiteral("HKCU") : QStringLiteral("HKLM");
}

std::optional<platform::Hive> hiveFromText(const QString &text) {
    if (text == QLatin1String("HKLM")) return platform::Hive::LocalMachine;
    if (text == QLatin1String("HKCU")) return platform::Hive::CurrentUser;
    return std::nullopt;
}

QList<QString> valueFields(const platform::RegValue &value) {
    const QByteArray data(reinterpret_cast<const char *>(value.data.data()),
                          qsizetype(value.data.size()));
    return {QString::number(value.type), QString::fromLatin1(data.toHex())};
}

std::optional<platform::RegValue> valueFrom(const QString &type, const QString &hex) {
    bool ok = false;
    platform::RegValue value;
    value.type = type.toUInt(&ok);
    const QByteArray data = QByteArray::fromHex(hex.toLatin1());
    // The round trip rejects an odd length, non-hex characters and upper-case digits, since toHex
    // writes lower case; a type that is not an unsigned number is rejected too.
    if (!ok || data.toHex() != hex.toLatin1()) return std::nullopt;
    value.data.assign(data.begin(), data.end());
    return value;
}

} // namespace vorn::setup
