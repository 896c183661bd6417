#pragma once
// The line format shared by the install record and the install journal: one entry
// per line, fields separated by one blank. Inside a field, '%', blanks and control
// characters are written as %XX (UTF-8 bytes), so that any path or registry name
// fits on its line and reads back unchanged.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vorn::setup {

QByteArray encodeField(const QString &text);
QString decodeField(const QByteArray &field);

// One line from its fields (without the line break).
QByteArray joinFields(const QList<QString> &fields);
// The decoded fields of one line.
QList<QString> splitFields(const QByteArray &line);

} // namespace vorn::setup
