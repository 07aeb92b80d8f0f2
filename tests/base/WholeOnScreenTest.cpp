// Windows open whole on their screen: too large ones are made smaller (down
// to their minimum), placed ones that reach over an edge are moved back, and
// the program-wide guard also catches a window that sizes itself right after
// it was shown.

#include "base/KVDialogForm.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QRect freeArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

bool inside(const QWidget &aWindow) {
    const QRect area = freeArea();
    return aWindow.geometry().left() >= area.left() && aWindow.geometry().top() >= area.top() &&
           aWindow.geometry().right() <= area.right() && aWindow.geometry().bottom() <= area.bottom();
}

} // namespace

TEST(WholeOnScreen, LargeWindowsShrinkToTheScreenAndPlacedOnesMoveBackOntoIt) {
    const QRect area = freeArea();
    struct Case {
        const char *what;
        QSize size;
        QPoint at; // (-1, -1): not placed by the program
        QSize minimum;
    };
    const Case cases[] = {
        {"wider and higher than the screen", area.size() + QSize(400, 300), {-1, -1}, {}},
        {"higher only", QSize(300, area.height() + 200), {-1, -1}, {}},
        {"placed over the bottom right corner", QSize(300, 200), area.bottomRight() - QPoint(100, 50), {}},
        {"placed left of and above the screen", QSize(300, 200), area.topLeft() - QPoint(250, 150), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QMainWindow w;
        w.resize(c.size);
        if (c.at.x() != -1)
            w.move(c.at);
        FitOnScreen(&w);
        EXPECT_LE(w.width(), area.width());
        EXPECT_LE(w.height(), area.height());
        if (c.at.x() != -1) {
            EXPECT_EQ(w.size(), c.size) << "a window that fits keeps its size";
            EXPECT_TRUE(area.contains(w.frameGeometry().topLeft()));
            EXPECT_LE(w.geometry().right(), area.right());
            EXPECT_LE(w.geometry().bottom(), area.bottom());
        }
    }

    // A window that fits and was not placed is left to the window manager.
    QMainWindow fits;
    fits.resize(320, 240);
    FitOnScreen(&fits);
    EXPECT_EQ(fits.size(), QSize(320, 240));
    EXPECT_FALSE(fits.testAttribute(Qt::WA_Moved));

    // No window becomes smaller than its minimum size.
    QDialog rigid;
    rigid.setMinimumSize(area.width() + 50, 100);
    rigid.resize(area.width() + 50, area.height() + 100);
    FitOnScreen(&rigid);
    EXPECT_EQ(rigid.width(), area.width() + 50);
    EXPECT_LE(rigid.height(), area.height());
}

TEST(WholeOnScreen, TheProgramWideGuardFitsWindowsThatSizeThemselvesAfterShow) {
    KeepWindowsWholeOnScreen(*qApp);
    KeepWindowsWholeOnScreen(*qApp); // a second call adds no second guard
    const QRect area = freeArea();

    QMainWindow main;
    main.resize(area.width() * 2, area.height() * 2);
    main.show();
    EXPECT_TRUE(inside(main)) << "fitted when shown";
    // The viewers show their window first and then set their default size.
    main.resize(area.width() + 300, area.height() + 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inside(main); }, 30000));
    EXPECT_TRUE(inside(main)) << "fitted once more after the show's events";

    // Dialogs too, each time they are shown.
    QDialog dlg;
    dlg.resize(200, 100);
    dlg.show();
    dlg.hide();
    dlg.resize(200, area.height() + 400);
    dlg.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return inside(dlg); }, 30000));
    EXPECT_TRUE(inside(dlg));
}
