#include "owned_areas.h"

#include "error_text.h"
#include "folder_choice.h"
#include "qt_text.h"

#include <cerrno>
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

// Where a walk below an area stopped: the folder, and the error that stopped it.
struct WalkEnd {
    Way way = Way::Clear;
    QString folder;
    int error = 0;
};

// Walks the folders from `area` down to the parent of `path`. With makeMissing, a
// missing folder below the area is made and then looked at like any other, so that
// a link planted in its place in between is still found.
WalkEnd walkBelow(const QString &area, const QString &path, bool makeMissing) {
    QString folder = area;
    const QStringList parts = path.mid(area.size()).split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The area itself may be reached through links (/opt on another disk); the
        // folders below it are the installation's and must be real.
        struct stat st {};
        int error = i == 0 ? ::stat(folder.toUtf8().constData(), &st) : lstatFolder(folder, st);
        if (error != 0 && errno == ENOENT && makeMissing && i > 0) {
            if (::mkdir(folder.toUtf8().constData(), 0755) != 0 && errno != EEXIST)
                return {Way::Gone, folder, errno};
            error = lstatFolder(folder, st);
        }
        // A folder that is no longer there holds nothing: whatever the path named below
        // it is gone as well. Any other failure may hide something, so it stays unsafe.
        if (error != 0) return {errno == ENOENT ? Way::Gone : Way::Unsafe, folder, errno};
        if (!S_ISDIR(st.st_mode)) return {Way::Unsafe, folder, ENOTDIR};
        if (i + 1 < parts.size()) folder += parts[i] + u'/';
    }
    return {};
}

} // namespace

bool isPlainPath(const QString &path) {
    if (!path.startsWith(u'/') || path.contains(QStringLiteral("//"))) return false;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts))
        if (part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

Way wayBelow(const QString &area, const QString &path) {
    return walkBelow(area, path, false).way;
}

OwnedAreas::OwnedAreas(const QString &location, const platform::SystemFolders &folders)
    : location_(withTrailingSlash(location)), fonts_(qs(folders.fontFolder())),
      modules_(qs(folders.modulesFolder())), menu_(qs(folders.programMenuFolder())),
      desktop_(qs(folders.desktopFolder())), icons_(qs(folders.iconFolder())),
      temp_(qs(folders.tempFolder())), home_(withTrailingSlash(qEnvironmentVariable("HOME"))) {}

QString OwnedAreas::areaOf(OwnedKind kind, const QString &path) const {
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
    return area;
}

Phrase OwnedAreas::refuseFile(OwnedKind kind, const QString &path) const {
    if (!isPlainPath(path) || path.endsWith(u'/')) return {IdsNotPlainFile};
    const QString area = areaOf(kind, path);
    if (area.isEmpty()) {
        switch (kind) {
        case OwnedKind::File:
            return {IdsFileOutside, {location_}};
        case OwnedKind::Font:
            return {IdsFontOutside, {fonts_}};
        case OwnedKind::Module:
            return {IdsModuleOutside, {modules_}};
        case OwnedKind::Launcher:
            return {IdsLauncherOutside, {menu_, desktop_}};
        }
    }
    // A path whose folders are gone is not refused: the caller finds it already gone.
    return refuseLinkOnTheWay(kind, path);
}

Phrase OwnedAreas::refuseLinkOnTheWay(OwnedKind kind, const QString &path) const {
    const QString area = areaOf(kind, path);
    if (!area.isEmpty() && wayBelow(area, path) == Way::Unsafe) return {IdsLinkOnTheWay};
    return {};
}

Phrase OwnedAreas::makeWayTo(OwnedKind kind, const QString &path) const {
    if (const Phrase why = refuseFile(kind, path); !why.isEmpty()) return why;
    const WalkEnd end = walkBelow(areaOf(kind, path), path, true);
    if (end.way == Way::Unsafe) return {IdsLinkOnTheWay};
    if (end.way == Way::Gone) return {IdsFolderNotMade, {end.folder, errorText(end.error)}};
    return {};
}

Phrase OwnedAreas::refuseFolder(const QString &path) const {
    const QString folder = withTrailingSlash(path);
    if (!isPlainPath(folder)) return {IdsNotPlainFolder};
    if (folder == QLatin1String("/") || folder == home_) return {IdsNeverRemoved};
    for (const QString &area : {location_, fonts_, modules_, menu_, desktop_, icons_}) {
        if (folder.startsWith(area) || area.startsWith(folder)) {
            struct stat st {};
            if (lstatFolder(folder, st) == 0) {
                if (S_ISLNK(st.st_mode)) return {IdsLinkOnTheWay};
                if (!S_ISDIR(st.st_mode)) return {IdsNotAFolder};
            }
            if (wayBelow(area, folder) == Way::Unsafe) return {IdsLinkOnTheWay};
            return {};
        }
    }
    return {IdsFolderOutside};
}

Phrase OwnedAreas::refuseKeptCopy(const QString &path) const {
    const QString rest = path.mid(temp_.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (!isPlainPath(path) || !path.startsWith(temp_) ||
        !rest.startsWith(QLatin1String("vorn-kept-")) || slash < 0 ||
        rest.indexOf(u'/', slash + 1) >= 0 || wayBelow(temp_, path) == Way::Unsafe)
        return {IdsNotAKeptCopy};
    return {};
}

} // namespace vorn::setup
