/*
 * Builds the sweep's two media in one folder: the sample medium is copied to a/ and its programs
 * stripped, the sample payload is copied and changed three ways, setup.ini is rewritten with the
 * next version, and the packaging tool makes b/ from these and a/'s programs. A failing step
 * returns nullopt with its reason in *error, except the strip, whose failure is ignored.
 * mediumListing turns a medium into sorted text, so two listings are equal when no name, size or
 * time changed.
 */
#include "sweep_media.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <filesystem>

namespace vorn::sweep {
namespace {

namespace fs = std::filesystem;

// Each is stripped and packaged only when present in a/, so a medium built without one of them
// still works.
const char *const kPrograms[] = {"setup", "regedit", "libvornFendra.so"};

// Either step's failure ends the copy and reports the error code's message; create_directories
// also succeeds when `to` already exists.
bool copyTree(const QString &from, const QString &to, QString *error) {
    std::error_code failure;
    // The copy makes only the last folder of `to`; the ones above it come first.
    fs::create_directories(to.toStdString(), failure);
    if (!failure)
        fs::copy(from.toStdString(), to.toStdString(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, failure);
    if (failure && error)
        *error = QStringLiteral("cannot copy %1 to %2: %3")
                     .arg(from, to, QString::fromStdString(failure.message()));
    return !failure;
}

// True only when the tool finishes within 300000 ms (five minutes), exits normally and returns 0;
// otherwise its merged output becomes the reason.
bool runTool(const QString &program, const QStringList &arguments, QString *error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 %2 failed: %3")
                     .arg(program, arguments.join(u' '), QString::fromUtf8(process.readAll()));
    return false;
}

bool appendTo(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // Append creates a missing file; true only when every byte was written.
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

// The sample's setup.ini with the version one higher.
bool writeNextVersionIni(const QString &from, const QString &to, QString *error) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read %1").arg(from);
        return false;
    }
    QString text = QString::fromUtf8(in.readAll());
    // MultilineOption lets ^ match at each line start, so the first line beginning with Version=
    // is found anywhere in the file.
    static const QRegularExpression version(QStringLiteral("^Version=(\\d+)"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = version.match(text);
    if (!match.hasMatch()) {
        if (error) *error = QStringLiteral("%1 has no Version=").arg(from);
        return false;
    }
    // Only the matched text is replaced: "Version=7" becomes "Version=8", and the rest of that
    // line stays as it was.
    text.replace(match.capturedStart(), match.capturedLength(),
                 QStringLiteral("Version=%1").arg(match.captured(1).toLongLong() + 1));
    QFile out(to);
    // A failed write returns false without setting *error.
    return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) > 0;
}

} // namespace

std::optional<SweepMedia> prepareMedia(const QString &folder, QString *error) {
    // folder must end with '/' for these paths to land inside it.
    const SweepMedia media{folder + QStringLiteral("a/"), folder + QStringLiteral("b/")};
    if (!copyTree(QStringLiteral(VORN_SAMPLE_MEDIUM), media.a, error)) return std::nullopt;
    const QString strip = QStringLiteral(VORN_STRIP);
    // An empty VORN_STRIP skips stripping.
    if (!strip.isEmpty())
        for (const char *program : kPrograms)
            if (QFileInfo::exists(media.a + QLatin1String(program)))
                runTool(strip, {QStringLiteral("--strip-debug"), media.a + QLatin1String(program)},
                        nullptr); // the medium works as well unstripped, only slower

    const QString payload = folder + QStringLiteral("payload-b/");
    if (!copyTree(QStringLiteral(VORN_SAMPLE_PAYLOAD), payload, error)) return std::nullopt;
    const bool changed = appendTo(payload + QStringLiteral("bin/change"), "\n# version B\n");
    const bool added = QDir().mkpath(payload + QStringLiteral("doc")) &&
                       appendTo(payload + QStringLiteral("doc/notes.txt"), "notes of version B\n");
    // remove fails when the icon is absent, so a sample payload without that 16x16 icon fails
    // here.
    const bool dropped =
        QFile::remove(payload + QStringLiteral("icons/hicolor/16x16/apps/vorntest.png"));
    if (!changed || !added || !dropped) {
        if (error)
            *error = QStringLiteral("cannot make the payload of version B in %1").arg(payload);
        return std::nullopt;
    }
    const QString ini = folder + QStringLiteral("setup-b.ini");
    if (!writeNextVersionIni(QStringLiteral(VORN_SAMPLE_SOURCES "/setup.ini"), ini, error))
        return std::nullopt;
    QStringList arguments{QStringLiteral("--ini"), ini,    QStringLiteral("--payload"), payload,
                          QStringLiteral("--out"), media.b};
    // Each licence file goes after its own --licence.
    for (const char *licence : {"license.txt", "license_en.txt"})
        arguments << QStringLiteral("--licence")
                  << QStringLiteral(VORN_SAMPLE_SOURCES "/") + QLatin1String(licence);
    // b/ takes a/'s programs, already stripped above.
    for (const char *program : kPrograms)
        if (QFileInfo::exists(media.a + QLatin1String(program)))
            arguments << QStringLiteral("--program") << media.a + QLatin1String(program);
    if (!runTool(QStringLiteral(VORN_PACKAGE_MEDIUM), arguments, error)) return std::nullopt;
    return media;
}

QString mediumListing(const QString &medium) {
    QStringList lines;
    // Hidden and System include dotfiles and special files; Subdirectories walks the whole tree.
    QDirIterator it(medium, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Cutting the first medium.size() characters leaves the path relative to the medium, which
        // needs the trailing '/'; the time is in milliseconds.
        lines << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath().mid(medium.size()))
                     .arg(info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorting makes the listing independent of the order the iterator visits entries.
    lines.sort();
    return lines.join(u'\n');
}

} // namespace vorn::sweep
