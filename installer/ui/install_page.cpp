/*
 * Builds the installation progress page from a wrapped please-wait text, a caption, and the status
 * line and bar of `progress_`, which the install run updates through progress().
 */
#include "install_page.h"

#include "dialog_units.h"

#include <QLabel>
#include <QProgressBar>

namespace vorn::setup::ui {

CInstallDlg::CInstallDlg(Language language, QWidget *parent)
    : QWidget(parent), progress_(this, loadString(IdsStatus, language)) {
    const DialogUnits du;
    auto *top = placeControl(this, du, 1018, 15, 9, 320, 21,
                             new QLabel(loadString(IdsPleaseWait, language)));
    top->setWordWrap(true);
    placeControl(this, du, 1022, 35, 46, 295, 8, new QLabel(loadString(IdsNow, language)));
    // These two controls were created as children of this page by `progress_`; here they only get
    // their place and id.
    placeControl(this, du, 1019, 35, 63, 290, 8, progress_.status());
    placeControl(this, du, 1006, 38, 80, 270, 6, progress_.bar());
}

} // namespace vorn::setup::ui
