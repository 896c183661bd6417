#pragma once
// The line format shared by the install record and the install journal: one entry
// per line, fields separated by one blank. Inside a field, '%', blanks and control
// characters are written as %XX (UTF-8 bytes), so that any path or registry name
// fits on its line and reads back unchanged.

#include "platform/registry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vorn::setup {

QByteArray encodeField(const QString &text);
QString decodeField(const QByteArray &field);

// One line from its fields (without the line break).
QByteArray joinFields(const QList<QString> &fields);
// The decoded fields of one line.
QList<QString> splitFields(const QByteArray &line);

// A hive as a field ("HKLM", "HKCU"), and back; nullopt for any other text.
QString hiveText(platform::Hive hive);
std::optional<platform::Hive> hiveFromText(const QString &text);

// A registry value as two fields, its type number and its data in hexadecimal, and
// back; nullopt when they are not in that form.
QList<QString> valueFields(const platform::RegValue &value);
std::optional<platform::RegValue> valueFrom(const QString &type, const QString &hex);

} // namespace vorn::setup
