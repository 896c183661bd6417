#include "unpack_folder.h"

#include "copy_tree.h"
#include "error_text.h"
#include "install_engine.h"
#include "qt_text.h"
#include "setup_names.h"

#include "platform/system.h"
#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vorn::setup {

UnpackFolder::UnpackFolder(const QString &privateFolder, const QString &dataFile) {
    // The package's name becomes a folder below the private folder, and everything
    // below it is copied and removed later: it must not lead outside.
    if (const QString reason = unsafeNameReason(dataFile); !reason.isEmpty()) {
        error_ = QStringLiteral("the package name \"%1\" is refused: %2").arg(dataFile, reason);
        return;
    }
    root_ = privateFolder;
    const QString path = root_ + dataFile + u'/';
    if (const int error = makePath(path); error != 0) {
        error_ = errorText(error);
        return;
    }
    path_ = path;
}

bool UnpackFolder::remove(InstallEngine &engine) {
    if (root_.isEmpty()) return true;
    const bool removed = path_.isEmpty() || deleteTree(engine, path_);
    // The folders between the private folder and the unpack folder (a package name
    // with folders in it), then the private folder itself.
    QString folder = path_.isEmpty() ? root_ + u'x' : path_;
    while (folder.size() > root_.size()) {
        folder.chop(1);
        folder = folder.left(folder.lastIndexOf(u'/') + 1);
        platform::removeFolder(u16(folder));
    }
    return removed && !platform::pathExists(u16(root_));
}

} // namespace vorn::setup
