// Datum, zero-value, clock and overwrite dialogs driven through Execute.

#include "base/KVDecl_MDLV2.h"
#include "base/KVDialogForm.h"
#include "base/KVEditComp.h"
#include "base/KVEditREL.h"
#include "base/KVEditRELBox.h"
#include "base/KVEditTOC.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVWarnOverwrite.h"
#include "base/KVWarnSystime.h"
#include "base/KVWarnSystimeDlg.h"
#include "base/KVWarnTOC.h"
#include "tests/base/ModalDriver.h"

#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using limnoro::test::WhenModal;

namespace {

// Drives the small modal dialogs as a user would and checks their texts, focus, results and
// returned values. Each test hands WhenModal the steps to carry out on the open dialog and then
// calls Execute, which does not return until those steps have closed it, so the steps must be
// handed over first. The fixture fixes language and locale for each test and puts both back
// afterwards. Clock texts are also checked without a dialog, and the last test checks where a
// dialog is placed on the screen.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        savedLocale_ = QLocale();
        // Typed numbers such as "12.75" need a decimal point, whatever the locale of the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        CachedLanguage = saved_;
        QLocale::setDefault(savedLocale_);
    }
    static void click(QWidget *dlg, const char *name) {
        // Buttons are found by object name, not by caption, so the same steps work in either
        // language. A missing button ends only this helper, not the calling test.
        auto *b = dlg->findChild<QPushButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    int saved_ = kLangUnknown;
    QLocale savedLocale_;
};

TEST_F(DialogTest, RestWaterLevelNote) {
    const struct {
        int lang;
        const char *caption, *enter;
    } langs[] = {{kLangEnglish, "Warning", "&Enter"}, {kLangGerman, "Achtung", "&Eingeben"}};
    for (const auto &l : langs) {
        CachedLanguage = l.lang;
        TKVWarnTOC w;
        WhenModal([&](QWidget *m) {
            EXPECT_EQ(m->windowTitle(), l.caption);
            auto *enter = m->findChild<QPushButton *>("BtnEnter");
            EXPECT_EQ(enter->text(), l.enter);
            EXPECT_TRUE(enter->isDefault());
            // The key goes to the dialog, not to the button, so it reaches Enter only because that
            // is the default button.
            QTest::keyClick(m, Qt::Key_Return);
        });
        EXPECT_TRUE(w.Execute());
    }
    TKVWarnTOC w;
    // Escape and the Cancel button must both make Execute return false.
    WhenModal([](QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_FALSE(w.Execute());
    WhenModal([](QWidget *m) { click(m, "BtnCancel"); });
    EXPECT_FALSE(w.Execute());
}

TEST_F(DialogTest, DatumDialogOpensWithZeroAndRefusesAnEmptiedField) {
    TKVEditTOC toc;
    WhenModal([](QWidget *m) {
        auto *e = m->findChild<TKVEdit *>("EditTOC");
        EXPECT_EQ(e->text(), "0");
        EXPECT_TRUE(e->hasFocus());
        // Selects the "0" so that typing replaces it; otherwise the digits would be added to it.
        e->selectAll();
        QTest::keyClicks(e, "12.75");
        QTest::keyClick(e, Qt::Key_Return);
    });
    EXPECT_TRUE(toc.Execute());
    EXPECT_DOUBLE_EQ(toc.Value, 12.75);

    // Again: the field starts at 0, not at the last value. Emptied after a
    // number was typed, OK is refused with the invalid-input box.
    bool refused = false;
    WhenModal([&](QWidget *m) {
        auto *e = m->findChild<TKVEdit *>("EditTOC");
        EXPECT_EQ(e->text(), "0");
        e->selectAll();
        QTest::keyClicks(e, "3.5");
        // Cleared only after a number was typed, so an OK that still used the 3.5 entered earlier
        // would be noticed.
        e->clear();
        // Arranged before OK is clicked, because the error box opens inside that click and blocks
        // it until the box is closed.
        WhenModal([&](QWidget *box) {
            EXPECT_EQ(box->findChild<QLabel *>("Message")->text(), "Invalid input");
            EXPECT_EQ(box->windowTitle(), "Error");
            refused = true;
            QTest::keyClick(box, Qt::Key_Return);
            // The datum dialog is still open; cancel it.
            QTimer::singleShot(0, m, [m] {
                // Queued on the event loop, so it runs after the box's own steps are done. That
                // the dialog is still visible shows that OK was refused.
                EXPECT_TRUE(m->isVisible());
                click(m, "BtnCancel");
            });
        });
        click(m, "BtnOK");
    });
    EXPECT_FALSE(toc.Execute());
    // Cancel alone would also make Execute return false, so this proves that the error box really
    // appeared.
    EXPECT_TRUE(refused);
    EXPECT_FALSE(NumberInputGiven(""));
    // A sign or a point without any digit is a number only half typed and counts as no input.
    EXPECT_FALSE(NumberInputGiven("-"));
    EXPECT_FALSE(NumberInputGiven("."));
    EXPECT_TRUE(NumberInputGiven("-0.5"));
}

TEST_F(DialogTest, ZeroValueDialog) {
    // The alias replaces the unit only if the channel is flagged isAI and the alias is not empty.
    // With unit 2 and alias "l/s" the flag alone decides between "l/s" and the unit's symbol.
    struct Case {
        uint8_t sensor, unit;
        bool isAI;
        const char *alias;
        QString expectedUnit;
    } const cases[] = {
        {1, 1, false, "", UnitIDToSymbol(1)},
        {1, 1, true, "", UnitIDToSymbol(1)},
        {5, 2, true, "l/s", "l/s"},
        {5, 2, false, "l/s", UnitIDToSymbol(2)},
    };
    for (const auto &c : cases) {
        TKVEditREL rel;
        // The value goes both ways: it fills the field when the dialog opens, and OK writes the
        // typed number back into it.
        double value = 1.5;
        WhenModal([&](QWidget *m) {
            EXPECT_EQ(m->windowTitle(), SensorIDToName(c.sensor));
            EXPECT_EQ(m->findChild<QLabel *>("LabelUnit")->text(), c.expectedUnit);
            auto *e = m->findChild<TKVEdit *>("EditREL");
            EXPECT_EQ(e->text(), "1.5");
            e->selectAll();
            QTest::keyClicks(e, "-0.25");
            click(m, "BtnOK");
        });
        EXPECT_TRUE(rel.Execute(c.sensor, c.unit, c.isAI, QString::fromLatin1(c.alias), value));
        EXPECT_DOUBLE_EQ(value, -0.25);
    }

    // Empty field: OK shows the error and the dialog stays; Cancel gives False.
    TKVEditREL rel;
    double value = 2.0;
    int errors = 0;
    WhenModal([&](QWidget *m) {
        m->findChild<TKVEdit *>("EditREL")->clear();
        WhenModal([&](QWidget *box) {
            ++errors;
            EXPECT_EQ(box->findChild<QLabel *>("Message")->text(), "Invalid input");
            QTest::keyClick(box, Qt::Key_Return);
            // Queued so that Escape reaches the dialog only once the box's steps are finished;
            // sent at once, it would arrive while the box is still being handled.
            QTimer::singleShot(0, m, [m] {
                EXPECT_TRUE(m->isVisible());
                QTest::keyClick(m, Qt::Key_Escape);
            });
        });
        click(m, "BtnOK");
    });
    EXPECT_FALSE(rel.Execute(1, 1, false, "", value));
    // Exactly one box: leaving by Escape does not check the empty field again.
    EXPECT_EQ(errors, 1);
}

TEST(ClockWarning, ZoneLineShowsHoursAndMinutes) {
    const struct {
        int offset;
        const char *text;
    } cases[] = {
        {0, "UTC"},
        {3600, "UTC + 1"},
        {7200, "UTC + 2"},
        {-5 * 3600, "UTC - 5"},
        {5 * 3600 + 1800, "UTC + 5:30"},    // India: not "UTC + 6"
        {-(3 * 3600 + 1800), "UTC - 3:30"}, // Newfoundland: not "UTC - 4"
        {5 * 3600 + 2700, "UTC + 5:45"},    // Nepal
        {14 * 3600, "UTC + 14"},
    };
    // Minutes are shown only when there are any, and the sign stands for the whole offset: -12600
    // s is 3 h 30 min behind, so "UTC - 3:30" and not a value rounded to the hour.
    for (const auto &c : cases)
        EXPECT_EQ(UtcOffsetText(c.offset), c.text) << c.offset;
    EXPECT_EQ(SystimeText(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9))), "05.03.2026  07:08:09");
}

TEST_F(DialogTest, ClockWarningResultsAndTimes) {
    // No gives the same result as Cancel and Escape, so callers can tell only Yes from everything
    // else.
    const struct {
        const char *button; // null: Escape
        int result;
    } cases[] = {{"BtnYes", mrYes}, {"BtnNo", mrCancel}, {"BtnCancel", mrCancel}, {nullptr, mrCancel}};
    for (const auto &c : cases) {
        TKVWarnSystime w;
        WhenModal([&](QWidget *m) {
            const QDateTime now = QDateTime::currentDateTime();
            const auto local =
                QDateTime::fromString(m->findChild<QLabel *>("LabelLocalTime")->text(), "dd.MM.yyyy  HH:mm:ss");
            const auto utc = QDateTime::fromString(m->findChild<QLabel *>("LabelUTC")->text(), "dd.MM.yyyy  HH:mm:ss");
            ASSERT_TRUE(local.isValid() && utc.isValid());
            // The label was filled a little before this clock reading, so a few seconds'
            // difference is allowed.
            EXPECT_LE(std::abs(local.secsTo(now)), 5);
            // Both texts are read back as local times, so their distance is the plain difference
            // between the two clocks shown: 7200 s in a zone two hours ahead of UTC.
            EXPECT_EQ(utc.secsTo(local), QTimeZone::systemTimeZone().offsetFromUtc(now));
            EXPECT_EQ(m->findChild<QLabel *>("LabelZone")->text(),
                      UtcOffsetText(QTimeZone::systemTimeZone().offsetFromUtc(now)));
            if (c.button)
                click(m, c.button);
            else
                QTest::keyClick(m, Qt::Key_Escape);
        });
        EXPECT_EQ(w.Execute(), c.result) << (c.button ? c.button : "Escape");
    }
}

TEST_F(DialogTest, OverwriteQuestion) {
    const struct {
        const char *button;
        int result;
    } cases[] = {{"BtnYes", 6}, {"BtnAll", 12}, {"BtnNo", 7}, {"BtnCancel", 2}, {nullptr, 2}};
    for (const auto &c : cases) {
        TKVWarnOverwrite w;
        // The angle brackets are deliberate: a label that guesses its format could take "<export>"
        // for a tag and hide it. Plain text shows the path as it is.
        w.DstPath = "/data/P001/<export>.txt";
        WhenModal([&](QWidget *m) {
            auto *path = m->findChild<QLabel *>("LabelPath");
            EXPECT_EQ(path->text(), "/data/P001/<export>.txt");
            EXPECT_EQ(path->textFormat(), Qt::PlainText);
            // Focus on Yes means that Return alone overwrites the file, which the German round
            // below confirms with result 6.
            EXPECT_TRUE(m->findChild<QPushButton *>("BtnYes")->hasFocus());
            if (c.button)
                click(m, c.button);
            else
                QTest::keyClick(m, Qt::Key_Escape);
        });
        EXPECT_EQ(w.Execute(), c.result);
    }
    CachedLanguage = kLangGerman;
    TKVWarnOverwrite w;
    WhenModal([](QWidget *m) {
        EXPECT_EQ(m->findChild<QPushButton *>("BtnAll")->text(), "&Alle");
        QTest::keyClick(m, Qt::Key_Return);
    });
    EXPECT_EQ(w.Execute(), 6);
}

} // namespace

// A dialog taller than the room above and below a low main window at the top
// of the screen opens whole on the screen, not with its title above the edge.
TEST(DialogPlacement, CentredOnTheMainWindowButWholeOnTheScreen) {
    QMainWindow main;
    const QRect area = main.screen()->availableGeometry();
    // The window's middle is only about 60 pixels below the top of the usable area, so a dialog
    // 500 pixels tall centred on it would begin some 190 pixels above the edge.
    main.setGeometry(area.left() + 10, area.top(), 400, 120);
    main.show();
    QDialog dlg;
    // Kept shorter than the usable area, so that a position showing the whole dialog exists at
    // all.
    dlg.resize(300, std::min(area.height() - 20, 500));
    CentreOnMainWindow(&dlg);
    EXPECT_GE(dlg.y(), area.top());
    // QRect's bottom() is the last row inside the area, hence the + 1 when compared with y plus
    // height.
    EXPECT_LE(dlg.y() + dlg.height(), area.bottom() + 1);
    // Only the vertical position has to give way; sideways the dialog stays centred on the window,
    // frame included.
    EXPECT_NEAR(dlg.x() + dlg.width() / 2, main.frameGeometry().center().x(), 2);
}
