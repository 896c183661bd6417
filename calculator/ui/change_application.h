#pragma once

#include "core/page_definition.h"
#include "ui/frame_window.h"
#include "ui/window_slot.h"

#include <QObject>
#include <QPointer>

namespace vorn::calc {

// The application object: opens the frame `index` and holds one reference
// per calculator window kind, so that at most one `main` and one `mianji`
// exist. Closing the frame closes both calculator windows, so the tool ends
// with its frame.
class ChangeApplication : public QObject {
    Q_OBJECT
public:
    explicit ChangeApplication(QObject *parent = nullptr);
    ~ChangeApplication() override;

    // Opens the frame (the application's open event).
    FrameWindow *open();

    QWidget *openMassWindow() { return main_.open(); }
    QWidget *openAreaWindow() { return mianji_.open(); }

    FrameWindow *frame() const { return index_; }
    QWidget *massWindow() const { return main_.window(); }
    QWidget *areaWindow() const { return mianji_.window(); }

private:
    // A new calculator window whose Alt key reaches the frame's menu.
    QWidget *makeCalculator(const WindowDefinition &definition);

    QPointer<FrameWindow> index_;
    WindowSlot main_;
    WindowSlot mianji_;
};

} // namespace vorn::calc
