// Height, density and log-entry dialogs: what OK refuses, what the caller
// reads back, and the stored density.

#include "base/EditDensDlg.h"
#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/TxtInputDlg.h"
#include "tests/base/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using limnoro::test::WhenModal;

namespace {

// Interface language and default locale are process-wide state, and the expected captions,
// messages and typed numbers depend on them. The fixture pins both to English for each test and
// puts the former values back, so no test leaks its language into the next.
class ValueInputDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        // A default-constructed QLocale is a copy of the current default, so it must be taken
        // before the next line replaces that default.
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        CachedLanguage = saved_;
        QLocale::setDefault(savedLocale_);
    }
    int saved_ = kLangUnknown;
    QLocale savedLocale_;
};

// Types `text` into the shown dialog's field and presses OK. A message box
// that comes up is read into `message` and closed; the result is whether
// the dialog closed with OK, and `focusBack` whether a refusal put the focus
// back on the field.
int TypeAndOK(TKVEditValueDlgForm &dlg, const QString &text, QString &message, bool &focusBack) {
    // The message is built up with += below, so it must start empty even when a caller passes the
    // same string again.
    message.clear();
    focusBack = false;
    dlg.show();
    dlg.activateWindow();
    dlg.Edit->setFocus();
    dlg.Edit->selectAll();
    // Clearing first makes the empty-text case test an empty field: typing "" sends no keys and
    // would leave a preset value in place.
    dlg.Edit->del();
    QTest::keyClicks(dlg.Edit, text);
    // Runs only inside the message box's own loop; stopped once OK returns.
    QTimer box;
    box.setInterval(50);
    QObject::connect(&box, &QTimer::timeout, [&] {
        // The timer can fire with no modal window up, or with the dialog itself as the modal one.
        // Neither is a message box, so the handler waits for its next turn.
        QWidget *m = QApplication::activeModalWidget();
        if (!m || m == &dlg)
            return;
        for (auto *l : m->findChildren<QLabel *>())
            message += l->text();
        // Stopped before the box closes, or another tick could read the same labels into the
        // message twice.
        box.stop();
        // Return is sent from the box's event loop after this handler has ended. With the box as
        // context object, the call is dropped if the box is gone by then.
        QTimer::singleShot(0, m, [m] { QTest::keyClick(m, Qt::Key_Return); });
    });
    box.start();
    // On a refusal this click comes back once the message box has been closed, so the message is
    // complete on the next line.
    QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
    box.stop();
    // The dialog was opened with show() and not run modally, so staying visible is the sign of a
    // refusal.
    const bool closed = !dlg.isVisible();
    if (!closed) {
        focusBack = dlg.focusWidget() == dlg.Edit;
        dlg.hide();
        // Stands for "not accepted" here, although nobody pressed Cancel; the callers compare the
        // result with mrOk.
        return mrCancel;
    }
    return dlg.result();
}

TEST_F(ValueInputDialogs, HeightsRefuseEmptyAndNegativeAndKeepTheDialogOpen) {
    // Factories let both dialog types run through the same cases by their common base, with a
    // fresh dialog for each of the eight runs.
    const std::function<std::unique_ptr<TKVEditValueDlgForm>()> makers[] = {
        [] { return std::make_unique<TEditROKDlgForm>(); }, [] { return std::make_unique<TEditGOKDlgForm>(); }};
    // Zero is the lowest height taken, and -0.01 lies just below it. The value column counts for
    // accepted rows only.
    const struct {
        const char *text;
        bool accepted;
        double value;
    } cases[] = {{"", false, 0}, {"-0.01", false, 0}, {"0", true, 0}, {"312.45", true, 312.45}};
    for (const auto &make : makers)
        for (const auto &c : cases) {
            auto dlg = make();
            QString msg;
            bool focusBack = false;
            const int r = TypeAndOK(*dlg, QString::fromLatin1(c.text), msg, focusBack);
            EXPECT_EQ(r == mrOk, c.accepted) << c.text;
            if (c.accepted) {
                EXPECT_DOUBLE_EQ(dlg->Value(), c.value);
                EXPECT_TRUE(msg.isEmpty());
            } else {
                EXPECT_TRUE(msg.contains("Invalid input!")) << msg.toStdString();
                EXPECT_TRUE(focusBack) << c.text;
            }
        }
}

TEST_F(ValueInputDialogs, CallerReadsThePresetHeightFromItsNamedField) {
    TEditROKDlgForm rok;
    TEditGOKDlgForm gok;
    rok.EditROK->SetFloat(101.5);
    gok.EditGOK->SetFloat(99.25);
    // Lookup by object name must give the same widget as the member, so a value set through one is
    // read through the other.
    EXPECT_EQ(rok.findChild<TKVEdit *>("EditROK"), rok.EditROK);
    EXPECT_EQ(gok.findChild<TKVEdit *>("EditGOK"), gok.EditGOK);
    EXPECT_DOUBLE_EQ(rok.EditROK->ValueFloat(), 101.5);
    EXPECT_DOUBLE_EQ(gok.Value(), 99.25);
}

// The density dialog takes exactly what a stored density keeps, so an entry
// is never replaced by the default behind the user's back.
TEST_F(ValueInputDialogs, DensityDialogTakesWhatTheStoredDensityKeeps) {
    // Both limits are exclusive: 100 is refused and 100.001 taken, 9999.999 is taken and 10000
    // refused. StoredDensityTest uses the same edges for the stored number.
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {{"", false},     {"1", false},       {"100", false},   {"100.001", true},
                 {"999.8", true}, {"9999.999", true}, {"10000", false}, {"100000", false}};
    for (const auto &c : cases) {
        TEditDensDlgForm dlg;
        QString msg;
        bool focusBack = false;
        EXPECT_EQ(TypeAndOK(dlg, QString::fromLatin1(c.text), msg, focusBack) == mrOk, c.accepted) << c.text;
        // A message must appear exactly when the entry is refused; a silent refusal fails here as
        // well.
        EXPECT_EQ(msg.isEmpty(), c.accepted) << c.text;
    }
}

// The stored number is the density times 1000, rounded: 1000.0004 becomes 1000000.4 and then
// 1000000, which still counts as kept. Out-of-range input gives 999800. Since 999.80 gives that
// number too, DensityKept is needed to tell a real entry from the fallback.
TEST(StoredDensityTest, RoundsToGramsPerCubicMetreThroughTheValidRange) {
    const struct {
        double kgPerM3;
        int32_t stored;
        bool kept;
    } cases[] = {{999.80, 999800, true},   {998.80, 998800, true}, {1000.0004, 1000000, true},
                 {100.001, 100001, true},  {100.0, 999800, false}, {9999.999, 9999999, true},
                 {10000.0, 999800, false}, {-5.0, 999800, false},  {1e12, 999800, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(StoredDensity(c.kgPerM3), c.stored) << c.kgPerM3;
        EXPECT_EQ(DensityKept(c.kgPerM3), c.kept) << c.kgPerM3;
    }
}

TEST_F(ValueInputDialogs, CaptionsAndTextsFollowTheLanguage) {
    const struct {
        int lang;
        const char *rok, *gok, *dens, *log, *cancel;
    } langs[] = {
        {kLangEnglish, "Top of casing", "Ground surface", "Density of the medium", "Log entry", "Cancel"},
        {kLangGerman, "Rohr-Oberkante", "Gelände-Oberkante", "Dichte des Mediums", "Protokolleintrag", "Abbruch"}};
    for (const auto &l : langs) {
        // Set before the dialogs are built, so their texts are made in this round's language.
        CachedLanguage = l.lang;
        TEditROKDlgForm rok;
        TEditGOKDlgForm gok;
        TEditDensDlgForm dens;
        TTxtInputDlgForm txt(QStringLiteral("prompt"));
        const std::pair<QDialog *, const char *> dialogs[] = {
            {&rok, l.rok}, {&gok, l.gok}, {&dens, l.dens}, {&txt, l.log}};
        for (const auto &[d, caption] : dialogs) {
            d->show();
            EXPECT_EQ(d->windowTitle(), QString::fromUtf8(caption));
            EXPECT_EQ(d->findChild<QPushButton *>("BtnCancel")->text(), QString::fromUtf8(l.cancel));
            d->hide();
        }
        // The default locale stays US English in both rounds, so the comma in "999,80" has to come
        // from the language setting.
        EXPECT_EQ(dens.LabelPrompt->text().endsWith(l.lang == kLangGerman ? "999,80 kg/m3." : "999.80 kg/m3."), true);
        EXPECT_EQ(txt.LabelPrompt->text(), "prompt");
    }
}

// Refused characters come back once each, in order of appearance: "Ω Ω ≈" gives "Ω≈". The euro
// sign and the ellipsis belong to the code page and pass. The wave is two UTF-16 units and must
// come back whole.
TEST(Windows1252Test, NamesTheCharactersTheCodePageCannotCarry) {
    const struct {
        const char *text;
        const char *refused;
    } cases[] = {{"Pumpe aus, Öl ß € …", ""}, {"Pegel → 3 m", "→"}, {"Ω Ω ≈", "Ω≈"}, {"Brunnen 🌊", "🌊"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(CharsOutsideWindows1252(QString::fromUtf8(c.text)), QString::fromUtf8(c.refused)) << c.text;
}

TEST_F(ValueInputDialogs, LogEntryTakesAtMost24CharactersAndRefusesWhatCannotBeSent) {
    TTxtInputDlgForm dlg(QStringLiteral("Please enter the text."));
    // Typing is capped at 24 characters.
    WhenModal([](QWidget *m) {
        auto *e = m->findChild<QLineEdit *>("EditTxt");
        EXPECT_TRUE(e->hasFocus());
        QTest::keyClicks(e, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        QTest::keyClick(e, Qt::Key_Return);
    });
    // ShowModal blocks until the dialog closes, so the key strokes have to be arranged beforehand.
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_EQ(dlg.EditTxt->text(), "ABCDEFGHIJKLMNOPQRSTUVWX");

    // A character outside Windows-1252 is named and the dialog stays open.
    QString message;
    // Starts false, so the test also fails if the step that sets it does not run.
    bool stillOpen = false;
    WhenModal([&](QWidget *m) {
        auto *e = m->findChild<QLineEdit *>("EditTxt");
        // Replaces the text left from the first round. At 11 characters it is well under the cap,
        // so only the arrow can cause the refusal.
        e->setText(QString::fromUtf8("Pegel → 3 m"));
        // Arranged before the click on OK, because that click does not return while the message
        // box is open.
        WhenModal([&, m](QWidget *box) {
            for (auto *l : box->findChildren<QLabel *>())
                message += l->text();
            QTest::keyClick(box, Qt::Key_Return);
            // Deferred until the box has handled its Return key; only then does visibility show
            // whether the dialog outlived the refusal. Closing it ends ShowModal with mrCancel.
            QTimer::singleShot(0, m, [&, m] {
                stillOpen = m->isVisible();
                m->close();
            });
        });
        QTest::mouseClick(m->findChild<QPushButton *>("BtnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(message.contains(QString::fromUtf8("→"))) << message.toStdString();
    EXPECT_TRUE(message.contains("cannot be stored"));
}

} // namespace
