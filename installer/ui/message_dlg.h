#pragma once
#include "setup_prompts.h"
#include "string_table.h"

#include <QDialog>

namespace vorn::setup::ui {

// The four-button question box: Yes / No and Yes to all / No to all. The result is
// 1 for Yes and Yes to all, 2 for No, No to all, Escape and the close box.
class CMessageDlg : public QDialog {
    Q_OBJECT
public:
    CMessageDlg(const QString &question, Language language, QWidget *parent = nullptr);
    bool toAll() const { return toAll_; }
    void reject() override;

private:
    void answer(int result, bool toAll);
    bool toAll_ = false;
};

} // namespace vorn::setup::ui
