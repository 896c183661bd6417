#include "owned_areas.h"

#include "qt_text.h"

#include <sys/stat.h>

namespace vorn::setup {
namespace {

// lstat of a folder path: with its trailing '/', lstat would follow a link.
int lstatFolder(const QString &folder, struct stat &st) {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return ::lstat(path.toUtf8().constData(), &st);
}

bool strictlyBelow(const QString &path, const QString &area) {
    return !area.isEmpty() && path.size() > area.size() && path.startsWith(area);
}

bool directlyIn(const QString &path, const QString &folder) {
    return strictlyBelow(path, folder) && !path.mid(folder.size()).contains(u'/');
}

QString withSlash(const QString &path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

bool isPlainPath(const QString &path) {
    if (!path.startsWith(u'/') || path.contains(QStringLiteral("//"))) return false;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

bool noLinkBetween(const QString &area, const QString &path) {
    QString folder = area;
    const QStringList parts = path.mid(area.size()).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The area itself may be reached through links (/opt on another disk); the
        // folders below it are the installation's and must be real.
        struct stat st {};
        const int error =
            i == 0 ? ::stat(folder.toUtf8().constData(), &st) : lstatFolder(folder, st);
        if (error != 0 || !S_ISDIR(st.st_mode)) return false;
        if (i + 1 < parts.size()) folder += parts[i] + u'/';
    }
    return true;
}

OwnedAreas::OwnedAreas(const QString &location, const platform::SystemFolders &folders)
    : location_(withSlash(location)), fonts_(qs(folders.fontFolder())),
      modules_(qs(folders.modulesFolder())), menu_(qs(folders.programMenuFolder())),
      desktop_(qs(folders.desktopFolder())), icons_(qs(folders.iconFolder())),
      temp_(qs(folders.tempFolder())), home_(withSlash(qEnvironmentVariable("HOME"))) {}

QString OwnedAreas::refuseFile(OwnedKind kind, const QString &path) const {
    if (!isPlainPath(path) || path.endsWith(u'/'))
        return QStringLiteral("not a plain absolute file path");
    QString area;
    switch (kind) {
    case OwnedKind::File:
        if (strictlyBelow(path, location_))
            area = location_;
        else if (strictlyBelow(path, icons_))
            area = icons_; // the product's icon theme files
        break;
    case OwnedKind::Font:
        if (directlyIn(path, fonts_)) area = fonts_;
        break;
    case OwnedKind::Module:
        if (strictlyBelow(path, modules_)) area = modules_;
        break;
    case OwnedKind::Launcher:
        if (!path.endsWith(QLatin1String(".desktop"))) break;
        if (strictlyBelow(path, menu_))
            area = menu_;
        else if (directlyIn(path, desktop_))
            area = desktop_;
        break;
    }
    if (area.isEmpty())
        return QStringLiteral("outside what the installation created (a %1 belongs in %2)")
            .arg(kindName(kind), kind == OwnedKind::File   ? location_
                                 : kind == OwnedKind::Font ? fonts_
                                 : kind == OwnedKind::Module
                                     ? modules_
                                     : menu_ + QStringLiteral(" or ") + desktop_);
    if (!noLinkBetween(area, path)) return QStringLiteral("a symbolic link lies on its way");
    return {};
}

QString OwnedAreas::refuseFolder(const QString &path) const {
    const QString folder = withSlash(path);
    if (!isPlainPath(folder)) return QStringLiteral("not a plain absolute folder path");
    if (folder == QLatin1String("/") || folder == home_)
        return QStringLiteral("never removed by an uninstall");
    for (const QString &area : {location_, fonts_, modules_, menu_, desktop_, icons_}) {
        if (folder.startsWith(area) || area.startsWith(folder)) {
            struct stat st {};
            if (lstatFolder(folder, st) == 0 && S_ISLNK(st.st_mode))
                return QStringLiteral("a symbolic link lies on its way");
            if (lstatFolder(folder, st) == 0 && !S_ISDIR(st.st_mode))
                return QStringLiteral("not a folder any more");
            if (!noLinkBetween(area, folder))
                return QStringLiteral("a symbolic link lies on its way");
            return {};
        }
    }
    return QStringLiteral("outside what the installation created");
}

QString OwnedAreas::refuseKeptCopy(const QString &path) const {
    const QString rest = path.mid(temp_.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (!isPlainPath(path) || !path.startsWith(temp_) ||
        !rest.startsWith(QLatin1String("vorn-kept-")) || slash < 0 ||
        rest.indexOf(u'/', slash + 1) >= 0 || !noLinkBetween(temp_, path))
        return QStringLiteral("not a copy kept by an installation");
    return {};
}

} // namespace vorn::setup
