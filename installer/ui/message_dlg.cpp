/*
 * Builds the fixed-size four-button question box and turns each button's click into a dialog
 * result plus the to-all flag. The buttons come from one table of id, x position, label, result
 * and to-all flag. No (id 1024) is the default and holds the focus, so Enter answers No.
 */
#include "message_dlg.h"

#include "dialog_units.h"
#include "ui_language.h"
#include "window_caption.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace vorn::setup::ui {

CMessageDlg::CMessageDlg(const QString &question, Language language, QWidget *parent)
    : QDialog(parent) {
    // Title bar and close box only, with no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setCaption(this, QString());
    setFont(uiTextFont(language));
    const DialogUnits du;
    setFixedSize(du.x(232), du.y(94));
    auto *text = placeControl(this, du, 1019, 15, 20, 195, 35, new QLabel(question));
    text->setWordWrap(true);
    auto *line = placeControl(this, du, -1, 15, 68, 200, 1, new QFrame);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    struct Button {
        int id, x, text, result;
        bool toAll;
    };
    const Button buttons[] = {{1023, 15, IdsYesToAll, 1, true},
                              {1022, 65, IdsNoToAll, 2, true},
                              {1021, 130, IdsYes, 1, false},
                              {1024, 180, IdsNo, 2, false}};
    for (const Button &b : buttons) {
        auto *button = placeControl(this, du, b.id, b.x, 72, 35, 14,
                                    new QPushButton(loadString(b.text, language)));
        // Result and flag are captured by value, so each button keeps its own pair after the table
        // goes out of scope.
        connect(button, &QPushButton::clicked, this,
                [this, result = b.result, toAll = b.toAll] { answer(result, toAll); });
        if (b.id == 1024) {
            button->setDefault(true);
            button->setFocus();
        }
    }
}

// The flag is set before done(), so a caller can read toAll() once exec() returns.
void CMessageDlg::answer(int result, bool toAll) {
    toAll_ = toAll;
    done(result);
}

// Escape and the close box answer No; the to-all flag stays as it was.
void CMessageDlg::reject() {
    done(2);
}

} // namespace vorn::setup::ui
