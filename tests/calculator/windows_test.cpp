// Drives the calculator's real windows on the offscreen platform.
#include "core/window_definitions.h"
#include "ui/calculator_font.h"
#include "ui/calculator_window.h"
#include "ui/change_application.h"
#include "ui/qt_text.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vorn::calc {
namespace {

// Searches all descendants by object name. A miss records a non-fatal failure and still returns
// null, so callers that go on to use the pointer stop there; the control loop below checks for
// null and carries on.
template <typename T> T *child(QWidget *parent, const QString &name) {
    T *found = parent->findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The fixture's app_ is opened before every test. Tests reach the frame and both calculator
// windows only through its accessors, which give null for a window that is not open.
class CalculatorWindows : public ::testing::Test {
protected:
    void SetUp() override { app_.open(); }

    // Finds the menu action by object name, such as "m_质量计算", anywhere under the frame and
    // triggers it as a menu choice would. The ASSERT leaves only this helper, so the calling test
    // keeps running after a missing action.
    void choose(const char *item) {
        QAction *action = app_.frame()->findChild<QAction *>(QString::fromUtf8(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }

    // Counts shown top-level widgets with that object name. The calculator windows are among them,
    // so a second window opened by a repeated menu choice would make the count 2.
    int visibleTopLevels(const QString &name) const {
        int count = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) ++count;
        return count;
    }

    // Switches the "tab_1" tab widget to the page found by name inside it.
    void showPage(QWidget *window, const QString &page) {
        auto *tabs = child<QTabWidget>(window, "tab_1");
        tabs->setCurrentWidget(child<QWidget>(tabs, page));
    }

    ChangeApplication app_;
};

TEST_F(CalculatorWindows, FrameShowsTitleMenuAndEmptyClientArea) {
    FrameWindow *frame = app_.frame();
    EXPECT_EQ(frame->objectName(), "index");
    EXPECT_EQ(frame->windowTitle(), "材料重量及面积计算");
    EXPECT_EQ(frame->size(), QSize(676, 381)); // 3090 × 1524 layout units
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame->menuBar()->objectName(), "m_main");
    QStringList texts;
    for (QAction *action : frame->menuBar()->actions()) {
        texts << action->text();
        // No bar item opens a drop-down; each acts directly when chosen.
        EXPECT_EQ(action->menu(), nullptr) << action->text().toStdString();
    }
    EXPECT_EQ(texts, QStringList({"质量计算", "面积计算", "退出"}));
    auto *client = child<QMdiArea>(frame, "mdi_1");
    // The client area starts empty; the calculator windows are counted as top-level windows
    // elsewhere in these tests.
    EXPECT_TRUE(client->subWindowList().isEmpty());
}

// Choosing the item again brings back the same window rather than a second one, and both
// calculator windows can be open at once, each a single time.
TEST_F(CalculatorWindows, MenuOpensEachWindowOnceMaximised) {
    choose("m_质量计算");
    QWidget *first = app_.massWindow();
    choose("m_质量计算");
    EXPECT_EQ(app_.massWindow(), first);
    EXPECT_EQ(visibleTopLevels("main"), 1);
    EXPECT_TRUE(first->isMaximized());

    choose("m_面积计算");
    EXPECT_EQ(visibleTopLevels("main"), 1);
    EXPECT_EQ(visibleTopLevels("mianji"), 1);
    EXPECT_TRUE(app_.areaWindow()->isMaximized());
}

// After quitting, the accessors report null for both windows that were open.
TEST_F(CalculatorWindows, QuitClosesFrameAndCalculatorWindows) {
    choose("m_质量计算");
    choose("m_面积计算");
    choose("m_退出");
    EXPECT_EQ(visibleTopLevels("index"), 0);
    EXPECT_EQ(app_.massWindow(), nullptr);
    EXPECT_EQ(app_.areaWindow(), nullptr);
}

// Every control of every page exists by name with its kind, text and state.
TEST_F(CalculatorWindows, PagesCarryTheirControlsByName) {
    choose("m_质量计算");
    choose("m_面积计算");
    // The window is told apart by the address of its definition, since both definitions come back
    // by reference.
    for (const WindowDefinition *definition : {&massWindowDefinition(), &areaWindowDefinition()}) {
        QWidget *window =
            definition == &massWindowDefinition() ? app_.massWindow() : app_.areaWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), toQString(definition->name));
        auto *tabs = child<QTabWidget>(window, "tab_1");
        // ASSERT, so that index i is valid in the definition's pages below.
        ASSERT_EQ(tabs->count(), static_cast<int>(definition->pages.size()));
        EXPECT_EQ(tabs->currentIndex(), 0);
        for (int i = 0; i < tabs->count(); ++i) {
            const PageDefinition &page = definition->pages[static_cast<std::size_t>(i)];
            EXPECT_EQ(tabs->widget(i)->objectName(), toQString(page.name));
            EXPECT_EQ(tabs->tabText(i), toQString(page.tabText));
            for (const ControlDefinition &c : page.controls) {
                QWidget *w = child<QWidget>(tabs->widget(i), toQString(c.name));
                // A missing control has already failed in child; its checks are skipped.
                if (!w) continue;
                // Position and width come from layout units converted separately per axis; height
                // is not checked.
                EXPECT_EQ(w->pos(), QPoint(unitsToPixelsX(c.x), unitsToPixelsY(c.y)));
                EXPECT_EQ(w->width(), unitsToPixelsX(c.width));
                if (auto *label = qobject_cast<QLabel *>(w)) {
                    EXPECT_EQ(label->text(), toQString(c.text));
                }
                if (auto *button = qobject_cast<QPushButton *>(w)) {
                    EXPECT_EQ(button->text(), toQString(c.text));
                    EXPECT_EQ(button->isDefault(), c.kind == ControlKind::CalculateButton);
                }
                if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                    EXPECT_EQ(edit->isReadOnly(), c.kind == ControlKind::ResultBox);
                    EXPECT_TRUE(edit->text().isEmpty());
                }
                if (auto *list = qobject_cast<QComboBox *>(w)) {
                    EXPECT_FALSE(list->isEditable());
                    // Nothing is chosen at the start, so calculating before picking a material
                    // gives zero.
                    EXPECT_EQ(list->currentIndex(), -1);
                    EXPECT_EQ(list->count(), static_cast<int>(page.materials.size()));
                }
            }
        }
    }
    // Spot checks that do not come from the descriptions themselves.
    EXPECT_FALSE(app_.areaWindow()->findChild<QLineEdit *>("sq")->isReadOnly());
    // The area sphere's result box takes typing while the mass sphere's does not, and the two
    // clear buttons differ by a space; these checks catch controls that were made uniform.
    EXPECT_TRUE(app_.massWindow()->findChild<QLineEdit *>("sqq")->isReadOnly());
    EXPECT_EQ(app_.massWindow()->findChild<QPushButton *>("cb_20")->text(), "清空");
    EXPECT_EQ(app_.massWindow()->findChild<QPushButton *>("cb_2")->text(), "清 空");
    EXPECT_EQ(app_.massWindow()->findChild<QComboBox *>("midu04")->itemText(0), "钢管");
}

// Real Tab keys from the first box visit the page's tab sequence, on every
// page of both windows, and come round to the first box again; on the way
// Tab stops on no other control of the page, such as the result box.
TEST_F(CalculatorWindows, TabKeyFollowsEachPagesTabSequence) {
    for (const char *item : {"m_质量计算", "m_面积计算"}) {
        choose(item);
        bool mass = QString(item) == "m_质量计算";
        QWidget *window = mass ? app_.massWindow() : app_.areaWindow();
        // A focus widget exists only in the active window, so the test waits for activation before
        // reading it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        for (const PageDefinition &page :
             (mass ? massWindowDefinition() : areaWindowDefinition()).pages) {
            SCOPED_TRACE(page.name);
            showPage(window, toQString(page.name));
            QWidget *pageWidget = child<QWidget>(window, toQString(page.name));
            QStringList expected, seen;
            for (std::string_view name : tabSequence(page))
                expected << toQString(name);
            // Showing a page puts the focus on its first box, which is where the round starts and
            // ends.
            QWidget *first = QApplication::focusWidget();
            ASSERT_NE(first, nullptr);
            QWidget *focus = first;
            do {
                // Only direct children of the page are recorded. Stops outside it, such as the tab
                // bar, pass unrecorded, but a stop on the result box would appear in seen and fail
                // the comparison.
                if (focus->parentWidget() == pageWidget) seen << focus->objectName();
                QTest::keyClick(focus, Qt::Key_Tab);
                focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
            } while (focus != first && seen.size() <= expected.size());
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(focus, first);
        }
    }
}

// Typing the dimensions with Tab between them, choosing the material with
// the arrow keys and pressing Enter calculates with every value in its box.
TEST_F(CalculatorWindows, TypingWithTabAndEnterCalculatesOnEveryPage) {
    // materialDowns counts Down presses on the closed list, which starts with nothing chosen: one
    // press chooses the first entry, two the second. On tabpage_2 two presses give 2.490, where
    // the first entry gives 2.465 for the same bar.
    struct Case {
        const char *window, *page;
        std::vector<const char *> typed; // into the boxes as shown, Tab between
        int materialDowns;               // Down presses in the material list
        const char *result, *expected;
    } cases[] = {
        {"m_质量计算", "tabpage_1", {"1500", "12", "15"}, 1, "sle_4", "2.120"},
        {"m_质量计算", "tabpage_2", {"20", "1000"}, 2, "sle_1", "2.490"},
        {"m_质量计算", "tabpage_3", {"20", "1000"}, 1, "sle_5", "2.719"},
        {"m_质量计算", "tabpage_4", {"50", "5", "1000"}, 1, "sle_6", "5.546"},
        {"m_质量计算", "tabpage_9", {"100"}, 1, "sqq", "4.1082"},
        {"m_面积计算", "tabpage_5", {"1000", "500"}, 0, "s", "0.5"},
        {"m_面积计算", "tabpage_6", {"100", "50", "20"}, 0, "sjieguo", "1.6"},
        {"m_面积计算", "tabpage_7", {"20", "100"}, 0, "sss", "0.6912"},
        {"m_面积计算", "tabpage_8", {"100"}, 0, "sq", "3.1416"},
        {"m_面积计算", "tabpage_10", {"20", "1000"}, 0, "ls", "6.998"},
        {"m_面积计算", "tabpage_11", {"50", "5", "1000"}, 0, "gs", "28.401"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        choose(c.window);
        QWidget *window = QString(c.window) == "m_质量计算" ? app_.massWindow() : app_.areaWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        showPage(window, c.page);
        // Re-reads the focus every time, since Tab and page changes move it.
        auto focus = [] {
            QWidget *w = QApplication::focusWidget();
            EXPECT_NE(w, nullptr);
            return w;
        };
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            // Typing starts in the box the page focused when shown, and Tab moves to the next box
            // of the tab sequence.
            if (i > 0) QTest::keyClick(focus(), Qt::Key_Tab);
            QTest::keyClicks(focus(), c.typed[i]);
        }
        // Area pages have no list and press no Down; on mass pages Tab leads from the last box
        // into the list.
        if (c.materialDowns > 0) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            for (int i = 0; i < c.materialDowns; ++i)
                QTest::keyClick(focus(), Qt::Key_Down);
        }
        // Return goes to whichever control has the focus, the list or the last box, and calculates
        // either way.
        QTest::keyClick(focus(), Qt::Key_Return);
        EXPECT_EQ(child<QLineEdit>(window, c.result)->text().toStdString(), c.expected);
    }
}

// One scripted calculation: inputs are typed by box name, the material is chosen by its label, and
// the calculate, clear and result controls are named per page.
struct PageRun {
    const char *window; // menu item that opens it
    const char *page;
    std::vector<std::pair<const char *, const char *>> inputs;
    const char *material; // chosen in the page's list, or nullptr
    const char *calculate, *clear, *result, *expected;
};

// One calculation and one clear on every page, through the real widgets.
TEST_F(CalculatorWindows, EveryPageCalculatesAndClears) {
    const std::vector<PageRun> runs = {
        {"m_质量计算",
         "tabpage_1",
         {{"chang", "2000"}, {"kuan", "1000"}, {"gao", "10"}},
         "钢铁",
         "cb_5",
         "cb_2",
         "sle_4",
         "157.000"},
        {"m_质量计算",
         "tabpage_2",
         {{"zhijing", "20"}, {"changdu", "1000"}},
         "圆钢棒",
         "cb_4",
         "cb_3",
         "sle_1",
         "2.465"},
        {"m_质量计算",
         "tabpage_3",
         {{"zhijing03", "20"}, {"changdu03", "1000"}},
         "普通钢棒",
         "cb_6",
         "cb_8",
         "sle_5",
         "2.719"},
        {"m_质量计算",
         "tabpage_4",
         {{"waijing", "50"}, {"bihou", "5"}, {"changdu04", "1000"}},
         "钢管",
         "cb_7",
         "cb_9",
         "sle_6",
         "5.546"},
        {"m_质量计算", "tabpage_9", {{"dqq", "100"}}, "钢材", "cb_15", "cb_20", "sqq", "4.1082"},
        {"m_面积计算",
         "tabpage_5",
         {{"l", "1000"}, {"w", "500"}},
         nullptr,
         "cb_1",
         "cb_10",
         "s",
         "0.5"},
        {"m_面积计算",
         "tabpage_6",
         {{"a", "100"}, {"b", "50"}, {"c", "20"}},
         nullptr,
         "cb_11",
         "cb_12",
         "sjieguo",
         "1.6"},
        {"m_面积计算",
         "tabpage_7",
         {{"dd", "20"}, {"hh", "100"}},
         nullptr,
         "cb_13",
         "cb_18",
         "sss",
         "0.6912"},
        {"m_面积计算", "tabpage_8", {{"qd", "100"}}, nullptr, "cb_14", "cb_19", "sq", "3.1416"},
        {"m_面积计算",
         "tabpage_10",
         {{"ld", "20"}, {"lh", "1000"}},
         nullptr,
         "cb_16",
         "cb_21",
         "ls",
         "6.998"},
        {"m_面积计算",
         "tabpage_11",
         {{"ga", "50"}, {"gb", "5"}, {"gh", "1000"}},
         nullptr,
         "cb_17",
         "cb_22",
         "gs",
         "28.401"},
    };
    for (const PageRun &run : runs) {
        SCOPED_TRACE(run.page);
        choose(run.window);
        QWidget *window =
            QString(run.window) == "m_质量计算" ? app_.massWindow() : app_.areaWindow();
        showPage(window, run.page);
        QWidget *page = child<QWidget>(window, run.page);
        for (auto [name, text] : run.inputs)
            QTest::keyClicks(child<QLineEdit>(page, name), text);
        // The first list under the page. On area pages this is null, but material is null there
        // too, so the pointer is never used.
        QComboBox *list = page->findChild<QComboBox *>();
        // findText gives −1 for an unknown label, which would leave nothing chosen and the result
        // at zero.
        if (run.material) list->setCurrentIndex(list->findText(run.material));
        auto *result = child<QLineEdit>(page, run.result);

        QTest::mouseClick(child<QPushButton>(page, run.calculate), Qt::LeftButton);
        EXPECT_EQ(result->text(), run.expected);

        // Clearing empties only the dimension boxes; the result and the chosen material stay.
        QTest::mouseClick(child<QPushButton>(page, run.clear), Qt::LeftButton);
        for (auto [name, text] : run.inputs)
            EXPECT_TRUE(child<QLineEdit>(page, name)->text().isEmpty()) << name;
        EXPECT_EQ(result->text(), run.expected);
        if (run.material) {
            EXPECT_EQ(list->currentText(), run.material);
        }
    }
}

// Both letters in one box and the lack of a material lead to zero here; the handler tests show
// each cause alone gives 0.000.
TEST_F(CalculatorWindows, CalculationWithoutMaterialOrWithLettersShowsZero) {
    choose("m_质量计算");
    QWidget *page = child<QWidget>(app_.massWindow(), "tabpage_1");
    QTest::keyClicks(child<QLineEdit>(page, "chang"), "1000");
    QTest::keyClicks(child<QLineEdit>(page, "kuan"), "abc");
    QTest::mouseClick(child<QPushButton>(page, "cb_5"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(page, "sle_4")->text(), "0.000");
}

// The first page's length box holds text, yet Enter on the second page leaves that page's result
// empty, so only the shown page calculates.
TEST_F(CalculatorWindows, EnterCalculatesOnlyTheVisiblePage) {
    choose("m_质量计算");
    QWidget *window = app_.massWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    child<QLineEdit>(window, "chang")->setText("1000");
    showPage(window, "tabpage_2");
    auto *diameter = child<QLineEdit>(window, "zhijing");
    diameter->setText("10");
    child<QLineEdit>(window, "changdu")->setText("1000");
    auto *list = child<QComboBox>(window, "midu");
    list->setCurrentIndex(list->findText("圆钢棒"));
    diameter->setFocus();
    QTest::keyClick(diameter, Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>(window, "sle_1")->text(), "0.616");
    EXPECT_TRUE(child<QLineEdit>(window, "sle_4")->text().isEmpty());

    // With the focus on the clear button, Enter presses that button.
    auto *clear = child<QPushButton>(window, "cb_3");
    clear->setFocus();
    // The keypad Enter key on a focused button presses that button: the clear empties the box and
    // leaves the result.
    QTest::keyClick(clear, Qt::Key_Enter);
    EXPECT_TRUE(diameter->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(window, "sle_1")->text(), "0.616");
}

// Each calculator window's title equals the text of the menu action that opened it.
TEST_F(CalculatorWindows, WindowsAreTitledAfterTheirMenuItems) {
    for (const char *item : {"m_质量计算", "m_面积计算"}) {
        choose(item);
        QWidget *window = QString(item) == "m_质量计算" ? app_.massWindow() : app_.areaWindow();
        QAction *action = app_.frame()->findChild<QAction *>(QString::fromUtf8(item));
        EXPECT_EQ(window->windowTitle(), action->text());
    }
    EXPECT_EQ(app_.massWindow()->windowTitle(), "质量计算");
    EXPECT_EQ(app_.areaWindow()->windowTitle(), "面积计算");
}

TEST_F(CalculatorWindows, EveryWindowShowsTheProductIcon) {
    choose("m_质量计算");
    choose("m_面积计算");
    for (QWidget *window :
         {static_cast<QWidget *>(app_.frame()), app_.massWindow(), app_.areaWindow()}) {
        // The icon must offer both a 16 × 16 and a 48 × 48 image.
        QList<QSize> sizes = window->windowIcon().availableSizes();
        EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(48, 48)))
            << window->objectName().toStdString();
    }
}

// The focus starts in the first dimension box when the window opens, and
// goes there again whenever a page is chosen (here with Ctrl+Tab).
TEST_F(CalculatorWindows, FocusGoesToTheFirstDimensionBoxOfEachPage) {
    // firstBoxes lists each page's first dimension box in page order: five pages for the mass
    // window, six for the area window.
    struct Case {
        const char *window;
        QStringList firstBoxes; // page by page, in tab order
    } cases[] = {
        {"m_质量计算", {"chang", "zhijing", "zhijing03", "waijing", "dqq"}},
        {"m_面积计算", {"l", "a", "dd", "qd", "ld", "ga"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        choose(c.window);
        QWidget *window = QString(c.window) == "m_质量计算" ? app_.massWindow() : app_.areaWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        for (const QString &box : c.firstBoxes) {
            ASSERT_NE(QApplication::focusWidget(), nullptr) << box.toStdString();
            EXPECT_EQ(QApplication::focusWidget()->objectName(), box);
            // Ctrl+Tab moves to the next page, and the focus is expected to follow into that
            // page's first box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        }
        // Past the last page Ctrl+Tab comes back to the first.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.firstBoxes.front());
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab choose pages from every control, also from a
// material list, which keeps other keys to itself.
TEST_F(CalculatorWindows, CtrlTabChoosesPagesFromEveryControl) {
    // Each case shows the page of its starting control, focuses that control and presses the keys.
    // From the list midu01 on the first page, Ctrl+Tab lands in zhijing on the second. From the
    // second page's result box sle_1, it lands on the third page's zhijing03.
    choose("m_质量计算");
    QWidget *window = app_.massWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *tabs = child<QTabWidget>(window, "tab_1");
    struct Case {
        const char *from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *focusAfter;
    } cases[] = {
        {"midu01", Qt::Key_Tab, Qt::ControlModifier, "zhijing"},
        {"midu", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "chang"},
        {"cb_5", Qt::Key_Tab, Qt::ControlModifier, "zhijing"},
        {"sle_1", Qt::Key_Tab, Qt::ControlModifier, "zhijing03"},
        {"zhijing03", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "zhijing"},
    };
    for (const Case &c : cases) {
        QWidget *from = child<QWidget>(window, c.from);
        // A control on a hidden page cannot take the focus, so its page is shown first.
        tabs->setCurrentWidget(from->parentWidget());
        from->setFocus();
        // Shift+Tab arrives as Key_Backtab with both modifiers, so those cases send it that way.
        QTest::keyClick(from, c.key, c.modifiers);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << c.from;
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focusAfter) << c.from;
    }
}

// Enter in the opened material list only chooses the entry; Enter on the
// closed list calculates, as everywhere on the page.
TEST_F(CalculatorWindows, EnterInTheOpenMaterialListOnlyChooses) {
    choose("m_质量计算");
    QWidget *window = app_.massWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClicks(child<QLineEdit>(window, "chang"), "1000");
    QTest::keyClicks(child<QLineEdit>(window, "kuan"), "1000");
    QTest::keyClicks(child<QLineEdit>(window, "gao"), "1");
    auto *list = child<QComboBox>(window, "midu01");
    auto *result = child<QLineEdit>(window, "sle_4");
    list->setFocus();
    // Opens the drop-down directly; from here on its view takes the keys.
    list->showPopup();
    ASSERT_TRUE(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Down);
    QString highlighted = list->view()->currentIndex().data().toString();
    // Pins which entry one Down highlights in the open list, so the result below can rely on that
    // entry's density of 7.93.
    ASSERT_EQ(highlighted, "不锈钢");
    QTest::keyClick(list->view(), Qt::Key_Return);
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(list->currentText(), highlighted);
    // Choosing in the open list does not calculate, so the result box stays empty.
    EXPECT_TRUE(result->text().isEmpty());

    // Closing the popup can move activation, so the window is awaited again before the next key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Return on the closed list calculates with the chosen entry: 1000 × 1000 × 1 at density 7.93
    // gives 7.930.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(result->text(), "7.930");
}

// A result too long for its box shows its first digits.
TEST_F(CalculatorWindows, ResultBoxShowsTheStartOfALongResult) {
    // Each length times width 1 is scaled by 10⁻⁶. So 0.123456789012345 becomes
    // 1.23456789012345e-7, written as "0.000000123456789012345", which is too wide for the box.
    choose("m_面积计算");
    QWidget *page = child<QWidget>(app_.areaWindow(), "tabpage_5");
    auto *result = child<QLineEdit>(page, "s");
    for (const char *length : {"0.123456789012345", "0.234567890123456"}) {
        auto *box = child<QLineEdit>(page, "l");
        box->setText(length);
        child<QLineEdit>(page, "w")->setText("1");
        QTest::mouseClick(child<QPushButton>(page, "cb_1"), Qt::LeftButton);
        // If the text were not wider than the box, the checks below would prove nothing.
        ASSERT_GT(result->fontMetrics().horizontalAdvance(result->text()), result->width())
            << result->text().toStdString();
        result->repaint(); // the box settles its scrolling when it paints
        // The cursor's rectangle, in widget coordinates, shows how far the text has scrolled.
        QRect cursor = result->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_EQ(result->cursorPosition(), 0);
        // With the cursor at 0 and drawn in the left quarter, the start of the text is in view
        // rather than its end.
        EXPECT_LT(cursor.left(), result->width() / 4) << result->text().toStdString();
    }
}

// calculatorFamilies picks from the installed faces: a song-style face first, matched regardless
// of case and returned in its usual spelling, then sans CJK faces in preference order. Without any
// of those, it gives the sans face passed in, then the Ming face. A face listed under its Chinese
// name counts as that face; its bitmap and monospaced variants do not.
TEST(CalculatorFont, PrefersSongtiThenCjkSansFacesWithFullSizeLatin) {
    const QString sans = "DejaVu Sans", uming = "AR PL UMing CN";
    struct Case {
        QStringList installed, expected;
    } cases[] = {
        {{"宋体", "WenQuanYi Zen Hei"}, {"宋体"}},
        {{"simsun", "Noto Sans CJK SC"}, {"SimSun"}},
        {{uming, "WenQuanYi Zen Hei", "Noto Sans CJK SC"}, {"Noto Sans CJK SC"}},
        {{uming, "WenQuanYi Zen Hei"}, {"WenQuanYi Zen Hei"}},
        {{uming, sans}, {sans, uming}},
        {{}, {sans, uming}},
        // Under a Chinese locale the database lists faces by their Chinese
        // names only.
        {{uming, "文泉驿正黑", "文泉驿点阵正黑", "文泉驿等宽正黑", sans}, {"文泉驿正黑"}},
        {{uming, "文泉驛正黑"}, {"文泉驛正黑"}},
        {{"文泉驿正黑", "宋体"}, {"宋体"}},
        // The bitmap and the monospaced WenQuanYi faces are other faces.
        {{uming, "文泉驿点阵正黑", "WenQuanYi Zen Hei Mono"}, {sans, uming}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(calculatorFamilies(c.installed, sans), c.expected)
            << c.installed.join(", ").toStdString();
}

// Whatever faces the machine has and whatever the locale, the controls draw
// Latin letters and digits at full size: "mm" is as tall as the x-height of
// an ordinary 10-point face (UMing's is 5 or 6 pixels), digits as its capitals
// (UMing's are 8). ctest runs this once more under a Chinese locale.
TEST_F(CalculatorWindows, ControlsDrawLatinLettersAtFullSize) {
    choose("m_质量计算");
    struct Case {
        const char *control, *text;
        int minHeight;
    } cases[] = {
        {"st_9", "mm", 7},          // a unit label
        {"chang", "0123456789", 9}, // a dimension box
        {"sle_4", "0123456789", 9}, // a result box
    };
    for (const Case &c : cases) {
        QWidget *control = child<QWidget>(app_.massWindow(), c.control);
        // Every control uses 10 points, so the pixel heights below depend only on which face draws
        // the Latin text.
        EXPECT_EQ(control->font().pointSize(), 10) << c.control;
        // tightBoundingRect measures the drawn ink, so a face with small Latin glyphs fails even
        // at the right point size.
        EXPECT_GE(control->fontMetrics().tightBoundingRect(c.text).height(), c.minHeight)
            << c.control << " in " << QFontInfo(control->font()).family().toStdString();
    }
}

// Whether the bar draws `action` highlighted: most of its place in the
// highlight colour.
bool drawnHighlighted(QMenuBar *bar, QAction *action) {
    // Grabs only the action's rectangle from the bar and counts pixels exactly equal to the
    // palette's highlight colour; more than half of them means the action is highlighted.
    QRect place = bar->actionGeometry(action);
    QImage image = bar->grab(place).toImage();
    QColor highlight = bar->palette().color(QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == highlight) ++count;
    return count > place.width() * place.height() / 2;
}

void tapAlt(QWidget *widget) {
    // A real Alt tap reports Alt as held on the press and no modifier on the release, and the test
    // sends the events the same way.
    QTest::keyPress(widget, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(widget, Qt::Key_Alt, Qt::NoModifier);
}

// Alt reaches the frame's menu, with the reached item drawn highlighted,
// in the frame and from a calculator window that covers the frame; the
// arrow keys move along the bar and Enter chooses.
TEST_F(CalculatorWindows, AltReachesTheFrameMenuHighlighted) {
    // Cases: from the frame, Alt and then Return opens the mass window. From the mass window, one
    // Right press reaches the second item and opens the area window. From the area window, Return
    // on the first item brings up the mass window.
    FrameWindow *frame = app_.frame();
    QMenuBar *bar = frame->menuBar();
    const QList<QAction *> items = bar->actions();
    struct Case {
        const char *from; // a calculator window opened first, or nullptr
        int rights;       // Right presses on the bar
        const char *opened;
    } cases[] = {
        {nullptr, 0, "main"},
        {"m_质量计算", 1, "mianji"},
        {"m_面积计算", 0, "main"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from ? c.from : "frame");
        QWidget *window = frame;
        if (c.from) {
            choose(c.from);
            window = QString(c.from) == "m_质量计算" ? app_.massWindow() : app_.areaWindow();
        }
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // Keys go to the control that has the focus, else to the window.
        tapAlt(QApplication::focusWidget() ? QApplication::focusWidget() : window);
        // Even from a calculator window, the tap activates the frame, which holds the bar.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        EXPECT_TRUE(bar->hasFocus());
        ASSERT_EQ(bar->activeAction(), items[0]);
        EXPECT_TRUE(drawnHighlighted(bar, items[0]));
        for (int i = 0; i < c.rights; ++i)
            QTest::keyClick(bar, Qt::Key_Right);
        // Each Right press moves the active item one place along the bar.
        ASSERT_EQ(bar->activeAction(), items[c.rights]);
        EXPECT_TRUE(drawnHighlighted(bar, items[c.rights]));
        // The third item is never reached in these cases, so it must not be drawn highlighted.
        EXPECT_FALSE(drawnHighlighted(bar, items[2]));
        // Return chooses the active item and leaves the bar with no active item.
        QTest::keyClick(bar, Qt::Key_Return);
        EXPECT_EQ(bar->activeAction(), nullptr);
        QWidget *opened = QString(c.opened) == "main" ? app_.massWindow() : app_.areaWindow();
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(opened));
    }
}

// Alt used with another key, here Alt+Down that opens a material list, is no
// tap: the frame's menu stays where it is.
TEST_F(CalculatorWindows, AltWithAnotherKeyLeavesTheMenuAlone) {
    // Alt is pressed, Alt+Down opens the list, then Alt is released. With another key between
    // press and release, the bar must stay inactive and the calculator window active.
    choose("m_质量计算");
    QWidget *window = app_.massWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *list = child<QComboBox>(window, "midu01");
    list->setFocus();
    QTest::keyPress(list, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(list->view()->isVisible());
    list->hidePopup();
    QTest::keyRelease(list, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(app_.frame()->menuBar()->activeAction(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), window);
}

// Switching pages keeps both typed and computed text. Closing the window discards it, and
// reopening starts on page 0 with empty boxes.
TEST_F(CalculatorWindows, PagesKeepContentsAndReopeningStartsEmpty) {
    choose("m_面积计算");
    QWidget *window = app_.areaWindow();
    auto *sphere = child<QWidget>(window, "tabpage_8");
    showPage(window, "tabpage_8");
    // sq takes typing; the calculation then overwrites the typed text with the result for diameter
    // 10.
    child<QLineEdit>(sphere, "sq")->setText("typed");
    QTest::keyClicks(child<QLineEdit>(sphere, "qd"), "10");
    QTest::mouseClick(child<QPushButton>(sphere, "cb_14"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(sphere, "sq")->text(), "0.0314"); // typed text replaced

    showPage(window, "tabpage_5");
    showPage(window, "tabpage_8");
    EXPECT_EQ(child<QLineEdit>(sphere, "qd")->text(), "10");
    EXPECT_EQ(child<QLineEdit>(sphere, "sq")->text(), "0.0314");

    // Closing the window makes the accessor report null.
    window->close();
    EXPECT_EQ(app_.areaWindow(), nullptr);
    choose("m_面积计算");
    QWidget *reopened = app_.areaWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(child<QTabWidget>(reopened, "tab_1")->currentIndex(), 0);
    EXPECT_TRUE(child<QLineEdit>(reopened, "qd")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(reopened, "sq")->text().isEmpty());
}

} // namespace
} // namespace vorn::calc

// Sets the offscreen platform before QApplication is built, since the platform is chosen at
// construction; a value already in the environment is kept.
int main(int argc, char **argv) {
    // Test discovery runs this program too, before any environment is set.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and may strip its own options first, so InitGoogleTest
    // sees only what remains.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
