#include "copy_tree.h"

#include "database_step.h"
#include "error_text.h"
#include "install_engine.h"
#include "install_record.h"
#include "qt_text.h"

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

// Programs lose their right to run in the cabinet, which has no such attribute: a
// copied file that starts like a program (an ELF header or "#!") gets it back.
void keepProgramsRunnable(const QString &path) {
    const std::string file = platform::utf16ToUtf8(u16(path));
    char head[4] = {};
    FILE *in = std::fopen(file.c_str(), "rb");
    if (!in) return;
    const size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    constexpr char kElf[4] = {0x7F, 'E', 'L', 'F'};
    const bool program =
        (n == 4 && std::memcmp(head, kElf, 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
    struct stat st {};
    if (program && ::stat(file.c_str(), &st) == 0)
        ::chmod(file.c_str(), st.st_mode | ((st.st_mode & 0444) >> 2));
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
    const int compacted = compactTestDatabase(to);
    if (compacted != 0)
        engine.fail(QStringLiteral("compacting the database %1 (code %2)").arg(to).arg(compacted));
}

// Copies one file of the package, journalled; a failure stops the run.
void copyPackageFile(InstallEngine &engine, const QString &from, const QString &to,
                     OwnedKind kind) {
    // A link on the way is named in the rolled-back message too, not only in the log.
    if (Phrase refusal; !engine.prepareWrite(to, kind, &refusal)) {
        if (refusal.isEmpty())
            engine.abortRun(QStringLiteral("%1 cannot be replaced").arg(to));
        else
            engine.abortRun(Phrase{IdsCannotBeReplaced, {to}, {refusal}});
        return;
    }
    if (const int error = platform::copyFile(u16(from), u16(to), platform::CopyMode::Overwrite);
        error != 0)
        engine.abortRun(QStringLiteral("copying %1 failed: %2").arg(to, errorText(error)));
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
            copyPackageFile(engine, source + name, fonts + name, OwnedKind::Font);
        } else {
            engine.setStatus(name);
            engine.pace();
            if (hasExtension(name, "mdb")) {
                copyDatabase(engine, source + name, destination + name, name, standing);
            } else {
                copyPackageFile(engine, source + name, destination + name, OwnedKind::File);
                keepProgramsRunnable(destination + name);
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
