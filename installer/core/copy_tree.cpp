#include "copy_tree.h"

#include "database_step.h"
#include "error_text.h"
#include "install_engine.h"
#include "install_record.h"
#include "qt_text.h"

#include "platform/database.h"
#include "platform/folder_tree.h"
#include "platform/system.h"
#include "platform/text_encoding.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace vorn::setup {
namespace {

QString extensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool hasExtension(const QString &name, const char *extension) {
    return extensionOf(name).compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

// The standing answer of the database question, kept per folder.
struct StandingAnswer {
    bool toAll = false;
    bool replace = true;
};

void copyDatabase(InstallEngine &engine, const QString &from, const QString &to,
                  const QString &name, StandingAnswer &standing) {
    using platform::CopyMode;
    // Kept aside first: the compaction rewrites even a database the user keeps.
    if (!engine.prepareWrite(to, OwnedKind::File)) {
        engine.abortRun(QStringLiteral("the database %1 cannot be kept aside").arg(to));
        return;
    }
    const bool existed = platform::pathExists(u16(to));
    if (platform::copyFile(u16(from), u16(to), CopyMode::FailIfExists) == 0) {
        engine.noteDatabase(QStringLiteral("new"), to);
    } else if (!existed) {
        engine.abortRun(QStringLiteral("copying the database %1").arg(to));
        return;
    } else {
        if (!standing.toAll) {
            QString question = loadString(IdsDatabaseExists, engine.config().language);
            question.replace(QStringLiteral("%s"), name);
            const DatabaseAnswer answer = engine.prompts().askReplaceDatabase(question);
            standing = {answer.toAll, answer.replace};
        }
        if (!standing.replace) {
            engine.noteDatabase(QStringLiteral("kept"), to);
        } else if (platform::copyFile(u16(from), u16(to), CopyMode::Overwrite) != 0) {
            engine.abortRun(QStringLiteral("replacing the database %1").arg(to));
            return;
        } else {
            engine.noteDatabase(QStringLiteral("replaced"), to);
        }
    }
    // A database that is not keyed with the product's password is not the product's
    // to compact: it stays as copied. Any other failure stops the run.
    const int compacted = compactTestDatabase(to);
    if (compacted == platform::dbCannotOpen)
        engine.environment().log.write(
            QStringLiteral("install: the database %1 is left as copied: it does not "
                           "open with the product's password")
                .arg(to));
    else if (compacted != 0)
        return engine.fail(
            QStringLiteral("compacting the database %1 (code %2)").arg(to).arg(compacted));
    engine.noteWritten(to);
}

} // namespace

int makePath(const QString &path) {
    // Only the folders before a '/' are made: "a/b/c" makes a and a/b, "a/b/c/" also c.
    const QString folders = path.left(path.lastIndexOf(u'/') + 1);
    return folders.isEmpty() ? 0 : platform::createFolderPath(u16(folders));
}

void copyTree(InstallEngine &engine, const QString &destination, const QString &source) {
    if (const int error = engine.makePath(destination); error != 0)
        return engine.abortRun(
            QStringLiteral("creating the folder %1 failed: %2").arg(destination, errorText(error)));
    StandingAnswer standing;
    int listError = 0;
    const auto entries = platform::listFolder(u16(source), &listError);
    if (listError != 0)
        return engine.abortRun(
            QStringLiteral("reading the folder %1 failed: %2").arg(source, errorText(listError)));
    for (const platform::FolderEntry &entry : entries) {
        if (engine.stopped()) return;
        const QString name = qs(entry.name);
        engine.advance(3);
        if (entry.kind == platform::EntryKind::Folder) {
            copyTree(engine, destination + name + u'/', source + name + u'/');
        } else if (entry.kind != platform::EntryKind::File) {
            // A cabinet holds only files and folders: a link or a pipe in the unpack
            // folder was put there by someone else, and copying what it points to
            // could carry any file of the system into the installation.
            engine.fail(
                QStringLiteral("not copying %1: not a plain file or folder").arg(source + name));
        } else if (hasExtension(name, "ttc")) {
            const QString fonts = qs(engine.environment().folders.fontFolder());
            engine.makePath(fonts);
            engine.installFile(source + name, fonts + name, OwnedKind::Font);
        } else {
            engine.setStatus(name);
            engine.pace();
            if (hasExtension(name, "mdb")) {
                copyDatabase(engine, source + name, destination + name, name, standing);
            } else {
                engine.installFile(source + name, destination + name, OwnedKind::File);
            }
        }
    }
}

bool deleteTree(InstallEngine &engine, const QString &folder) {
    // A pause before every entry, the "." and ".." of each folder included, keeps the
    // pacing of the original run.
    const auto pace = [&engine](platform::TreeStep step, const std::u16string &) {
        engine.pace();
        if (step == platform::TreeStep::FolderOpened) engine.pace();
    };
    if (const int error = platform::removeTree(u16(folder), pace); error != 0) {
        engine.prompts().showMessage(QString::asprintf(" 0x%08X", static_cast<unsigned>(error)),
                                     QString());
        return false;
    }
    return true;
}

} // namespace vorn::setup
