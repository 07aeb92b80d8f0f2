// The message box: buttons, default and cancel buttons, results, titles in
// both languages, layout.

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVSystem.h"
#include "tests/base/ModalDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using limnoro::test::WhenModal;

namespace {

// The tests switch the language freely; the value from before is put back after each of them, also
// when an assertion has ended it early.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = CachedLanguage; }
    void TearDown() override { CachedLanguage = saved_; }
    int saved_ = kLangUnknown;
};

// Escape takes Cancel if it is shown, otherwise No, and a lone OK answers it too. Abort, Retry and
// Ignore offer no such way out, so Escape leaves that box open. Enter gives the result of the
// default button.
TEST_F(MessageBoxTest, DefaultAndEscapeFollowTheShownButtons) {
    CachedLanguage = kLangEnglish;
    struct Case {
        TMsgDlgButtons buttons;
        const char *defaultName;
        int escapeResult; // -1: Escape does nothing
        int enterResult;
    } const cases[] = {
        {{mbYes, mbNo}, "Yes", mrNo, mrYes},
        {{mbOK, mbCancel}, "OK", mrCancel, mrOk},
        {{mbAbort, mbRetry, mbIgnore}, "Retry", -1, mrRetry},
        {{mbOK}, "OK", mrOk, mrOk},
        {{mbYes, mbNo, mbCancel}, "Yes", mrCancel, mrYes},
        {{mbYes, mbAll, mbNo, mbCancel}, "Yes", mrCancel, mrYes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defaultName);
        // This form is only inspected and never shown; the runs below create their own boxes.
        // Buttons are found by object name.
        std::unique_ptr<TMessageForm> form(CreateMsgDialog("Question?", mtConfirmation, c.buttons));
        auto *def = form->findChild<QPushButton *>(c.defaultName);
        ASSERT_NE(def, nullptr);
        EXPECT_TRUE(def->isDefault());

        bool stayedOpen = false;
        // The action is registered before the box opens, because ShowMsgDlg blocks until the box
        // is closed. The driver's timer fires inside the box's own event loop.
        WhenModal([&](QWidget *m) {
            QTest::keyClick(m, Qt::Key_Escape);
            // A box that ignored Escape has to be closed here, or ShowMsgDlg would not return.
            if (m->isVisible()) {
                stayedOpen = true;
                m->close(); // the close box
            }
        });
        const int r = ShowMsgDlg("Question?", mtConfirmation, c.buttons);
        if (c.escapeResult < 0) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(r, mrCancel); // closing the box gives cancel without a cancel button
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(r, c.escapeResult);
        }
        WhenModal([](QWidget *m) { QTest::keyClick(m, Qt::Key_Return); });
        EXPECT_EQ(ShowMsgDlg("Question?", mtConfirmation, c.buttons), c.enterResult);
    }
}

// The results are written as numbers, not as the mr constants, so a changed constant is noticed by
// this test.
TEST_F(MessageBoxTest, EveryButtonReturnsItsModalResult) {
    const struct {
        TMsgDlgBtn kind;
        const char *name;
        int result;
    } cases[] = {
        {mbYes, "Yes", 6},
        {mbNo, "No", 7},
        {mbOK, "OK", 1},
        {mbCancel, "Cancel", 2},
        {mbAbort, "Abort", 3},
        {mbRetry, "Retry", 4},
        {mbIgnore, "Ignore", 5},
        {mbAll, "All", 12},
        {mbNoToAll, "NoToAll", 13},
        {mbYesToAll, "YesToAll", 14},
    };
    for (const auto &c : cases) {
        WhenModal([&](QWidget *m) {
            auto *b = m->findChild<QPushButton *>(c.name);
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        // Help is shown beside each button, so there are two buttons to choose from and the result
        // must come from the one clicked.
        EXPECT_EQ(ShowMsgDlg("Pick", mtInformation, {c.kind, mbHelp}), c.result) << c.name;
    }
    // Help neither has a result nor closes the box.
    WhenModal([](QWidget *m) {
        // Help is pressed first and the box must still be visible; the OK that follows ends it and
        // supplies the result.
        QTest::mouseClick(m->findChild<QPushButton *>("Help"), Qt::LeftButton);
        EXPECT_TRUE(m->isVisible());
        QTest::mouseClick(m->findChild<QPushButton *>("OK"), Qt::LeftButton);
    });
    EXPECT_EQ(ShowMsgDlg("Pick", mtInformation, {mbOK, mbHelp}), mrOk);
    // Enter presses the button that has the focus, as on every desktop.
    WhenModal([](QWidget *m) {
        // Yes is the default button of this pair, so mrNo proves that the focus takes precedence.
        // The key goes to the focused widget and not to the box, as a real key press would.
        m->findChild<QPushButton *>("No")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ShowMsgDlg("Pick", mtConfirmation, {mbYes, mbNo}), mrNo);
}

// The object names stay "Yes" and "No" in both languages, and only the captions change. Code that
// looks up a button should therefore use the name. The ampersand marks the shortcut letter, which
// differs between the languages.
TEST_F(MessageBoxTest, TitlesAndCaptionsInBothLanguages) {
    const struct {
        int lang;
        const char *title, *yes, *no;
    } cases[] = {
        {kLangEnglish, "Confirmation", "&Yes", "&No"},
        {kLangGerman, "Bestätigung", "&Ja", "&Nein"},
    };
    for (const auto &c : cases) {
        CachedLanguage = c.lang;
        std::unique_ptr<TMessageForm> f(CreateMsgDialog("Sure?", mtConfirmation, {mbYes, mbNo}));
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(f->findChild<QPushButton *>("Yes")->text(), QString::fromUtf8(c.yes));
        EXPECT_EQ(f->findChild<QPushButton *>("No")->text(), QString::fromUtf8(c.no));
        EXPECT_NE(f->findChild<QLabel *>("Image"), nullptr);
    }
    // Title and caption are looked up at the time of the call, so a change of CachedLanguage takes
    // effect at once.
    CachedLanguage = kLangGerman;
    EXPECT_EQ(MsgDlgTitle(mtWarning), "Achtung");
    EXPECT_EQ(MsgDlgTitle(mtError), "Fehler");
    EXPECT_EQ(MsgDlgTitle(mtInformation), "Information");
    EXPECT_EQ(MsgDlgButtonCaption(mbAbort), "Abbrechen");
    // A number outside the known kinds gives empty text rather than an error or a read past a
    // table.
    EXPECT_EQ(MsgDlgTitle(99), "");
    EXPECT_EQ(MsgDlgButtonCaption(-1), "");
    CachedLanguage = kLangEnglish;
    EXPECT_EQ(MsgDlgButtonCaption(mbAbort), "Abort");
    EXPECT_EQ(MsgDlgButtonCaption(mbNoToAll), "No to all");
}

TEST_F(MessageBoxTest, CustomBoxHasTheApplicationTitleAndNoIcon) {
    // A custom box has no title of its own kind and takes the application's display name, which
    // therefore has to be set before the box is created.
    QApplication::setApplicationDisplayName("Limnoro Test");
    std::unique_ptr<TMessageForm> f(CreateMsgDialog("Plain", mtCustom, {mbOK}));
    EXPECT_EQ(f->windowTitle(), "Limnoro Test");
    EXPECT_EQ(f->findChild<QLabel *>("Image"), nullptr);
    const auto *msg = f->findChild<QLabel *>("Message");
    ASSERT_NE(msg, nullptr);
    EXPECT_LT(msg->x(), 20); // no room kept for an icon
}

// A text of 60 * 12 = 720 characters cannot fit on one line within half the screen width, so the
// label has to wrap and the box has to grow downwards.
TEST_F(MessageBoxTest, LayoutWrapsLongTextsAndSharesTheWidestButtonWidth) {
    CachedLanguage = kLangEnglish;
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += "measurement ";
    std::unique_ptr<TMessageForm> f(CreateMsgDialog(longText, mtWarning, {mbYes, mbNoToAll, mbCancel}));
    const auto *msg = f->findChild<QLabel *>("Message");
    const auto *image = f->findChild<QLabel *>("Image");
    // Both labels are used through their pointers below, so the test stops here if one is absent.
    ASSERT_TRUE(msg && image);
    const int halfScreen = QGuiApplication::primaryScreen()->availableGeometry().width() / 2;
    EXPECT_LE(msg->width(), halfScreen);
    // More than three line heights show that the text was really wrapped and not cut off at the
    // limit.
    EXPECT_GT(msg->height(), 3 * msg->fontMetrics().height());
    EXPECT_GT(msg->x(), image->x() + image->width()); // text right of the icon
    const auto buttons = f->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 3);
    // The buttons share one width, start below the text and end inside the box, so a long text
    // cannot push them out of view.
    for (const auto *b : buttons) {
        EXPECT_EQ(b->width(), buttons[0]->width());
        EXPECT_GE(b->y(), msg->y() + msg->height());
        EXPECT_LE(b->y() + b->height(), f->height());
    }
    // The shared width follows the longest caption, "No to all", with at least 8 pixels to spare,
    // although Yes would need far less.
    EXPECT_GE(buttons[0]->width(), f->fontMetrics().horizontalAdvance("No to all") + 8);
    // The row is centred.
    const int left = buttons[0]->x();
    // The first and the last child found are taken as the left and right ends of the row. An odd
    // remainder cannot be halved evenly: 101 free pixels give 50 and 51, hence the tolerance of 1.
    const int right = f->width() - (buttons[2]->x() + buttons[2]->width());
    EXPECT_LE(std::abs(left - right), 1);
}

// A coordinate that is given is used as it stands, while -1 centres the box along that axis only.
TEST_F(MessageBoxTest, PositionRule) {
    WhenModal([](QWidget *m) {
        EXPECT_EQ(m->pos(), QPoint(40, 30));
        m->close();
    });
    EXPECT_EQ(ShowMsgDlgPosHelp("Here", mtInformation, {mbOK}, "", 40, 30), mrCancel);
    WhenModal([](QWidget *m) {
        const QRect s = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(m->x(), 40);
        // The centre is taken within the usable screen area. With a top of 0, a height of 1040 and
        // a box of 140 the expected y is (1040 - 140) / 2 = 450; the tolerance covers rounding.
        EXPECT_NEAR(m->y(), s.top() + (s.height() - m->height()) / 2, 1);
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMsgDlgPosHelp("Here", mtInformation, {mbOK}, "", 40, -1), mrOk);
}

// The first argument becomes the first line of the message, not the window title. The window title
// still follows the message type, here "Error".
TEST_F(MessageBoxTest, TaskDialogShowsTitleAndMessage) {
    CachedLanguage = kLangEnglish;
    // The action fills this while TaskMsgDlg is running, so the text outlives the box and can be
    // compared after it has closed.
    QString shown;
    WhenModal([&](QWidget *m) {
        shown = m->findChild<QLabel *>("Message")->text();
        EXPECT_EQ(m->windowTitle(), "Error");
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_EQ(TaskMsgDlg("Invalid input", "Field is empty", mtError, 0, {mbOK}), mrOk);
    EXPECT_EQ(shown, "Invalid input\r\nField is empty");
    WhenModal([&](QWidget *m) {
        shown = m->findChild<QLabel *>("Message")->text();
        QTest::keyClick(m, Qt::Key_Return);
    });
    // With an empty first argument the line break is left out too, so the message does not begin
    // with an empty line.
    TaskMsgDlg("", "Only the message", mtWarning, 0, {mbOK});
    EXPECT_EQ(shown, "Only the message");
}

} // namespace
