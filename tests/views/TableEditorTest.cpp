// The measurement table editors: the entry dialog's fields and checks, the
// table editor's rows, sums, buttons, reordering and its OK and Cancel, and
// the grid of a folder's tables.

#include "views/KVCtrlTableDlg.h"
#include "views/KVCtrlTableItemDlg.h"
#include "views/KVCtrlTablesGrid.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "device/KVCtrl.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using limnoro::test::WhenModal;

namespace {

// Drives the table dialogs as a user would and compares texts, button states and the resulting
// entries. The fixture fixes the interface language to English, since captions and messages are
// compared literally, and puts the old one back afterwards. Dialogs are either shown without
// blocking and inspected directly, or run modally; in that case the reaction is queued with
// WhenModal before the call that blocks. The interval and limit checks need no dialog and run
// outside the fixture.
class TableEditor : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
    }
    // The language is a global, so a test that switches to German would change the texts of later
    // tests without this. It runs even when an ASSERT ends the test early.
    void TearDown() override { CachedLanguage = saved_; }

    // The long name is the same for every table built here; tests that care about it overwrite it.
    static TKVCtrlTable Table(std::initializer_list<TKVCtrlTableItem> items, const QString &name = "T1") {
        TKVCtrlTable t;
        for (const auto &i : items)
            t.AddItem(i);
        t.sName = name;
        t.sNameLong = "Pumping test";
        return t;
    }
    static QString Message(QWidget *box) {
        auto *l = box->findChild<QLabel *>("Message");
        // A box without the label gives an empty text, so the test fails on the comparison instead
        // of on a null pointer.
        return l ? l->text() : QString();
    }
    static void Click(QWidget *parent, const char *name) {
        auto *b = parent->findChild<QPushButton *>(name);
        // ASSERT leaves this helper, not the calling test, but the failure is still recorded.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void Type(QAbstractSpinBox *e, const QString &text) {
        e->setFocus();
        // Selecting the old text makes the keystrokes replace it; otherwise they would be inserted
        // into the prefilled number. Typing also passes through the field's own input handling,
        // which setting a value would bypass.
        e->selectAll();
        QTest::keyClicks(e, text);
    }

private:
    int saved_ = 0;
};

// The texts of one data row of the editor grid.
std::vector<QString> RowTexts(const TKVCtrlStringGrid *g, int row) {
    std::vector<QString> r;
    // Cells takes the column first, then the row, and row 0 holds the headings.
    for (int c = 0; c < g->columnCount(); ++c)
        r.push_back(g->Cells(c, row));
    return r;
}

} // namespace

TEST(TableEntryChecks, IntervalSplitsIntoTheLargestWholeUnit) {
    // The unit must divide the interval without remainder: 5400 s is 1.5 hours and therefore shows
    // as 90 minutes, 61 s stays in seconds. Zero is divisible by everything but is kept in
    // seconds.
    const struct {
        uint32_t delta, number;
        int unit;
    } cases[] = {
        {604800, 7, cduDays}, // a week is shown in days
        {1209600, 14, cduDays}, {86400, 1, cduDays},  {5400, 90, cduMinutes}, {7200, 2, cduHours},
        {61, 61, cduSeconds},   {15, 15, cduSeconds}, {0, 0, cduSeconds},
    };
    for (const auto &c : cases) {
        // Start values that no case expects, so an output left unwritten is noticed.
        uint32_t number = 99;
        int unit = -1;
        CtrlDeltaToFields(c.delta, number, unit);
        EXPECT_EQ(number, c.number) << c.delta;
        EXPECT_EQ(unit, c.unit) << c.delta;
        // Converting back must give the exact interval, as the dialog stores seconds but edits
        // number and unit.
        EXPECT_EQ(CtrlFieldsToDelta(number, unit), c.delta);
    }
}

TEST(TableEntryChecks, CountAndIntervalLimits) {
    const struct {
        uint64_t count;
        bool ok;
    } counts[] = {{0, false}, {1, true}, {43200, true}, {43201, false}, {999999999, false}};
    for (const auto &c : counts)
        EXPECT_EQ(CtrlCountValid(c.count), c.ok) << c.count;

    // The same limit at its edge in each unit: 14 days are 336 hours, 20160 minutes or 1209600
    // seconds, and one step more is refused. Zero is refused in whatever unit it is given.
    const struct {
        uint64_t number;
        int unit;
        bool ok;
    } intervals[] = {
        {1, cduSeconds, true},        {0, cduSeconds, false}, {0, cduDays, false},
        {14, cduDays, true},          {15, cduDays, false},   {1209600, cduSeconds, true},
        {1209601, cduSeconds, false}, // 14 days and a second
        {336, cduHours, true},        {337, cduHours, false}, {20160, cduMinutes, true},
        {999999999, cduDays, false}, // far beyond 32 bits: no wrap-around into the range
    };
    for (const auto &c : intervals)
        EXPECT_EQ(CtrlIntervalValid(c.number, c.unit), c.ok) << c.number << " unit " << c.unit;
}

TEST_F(TableEditor, EntryDialogShowsTheIntervalInItsUnit) {
    const struct {
        uint32_t count, delta;
        const char *countText, *deltaText;
        int unit;
    } cases[] = {
        {5, 604800, "5", "7", cduDays},
        {12, 5400, "12", "90", cduMinutes},
        {0, 15, "1", "15", cduSeconds},           // a count of 0 opens as 1
        {3, 1209601, "3", "1209601", cduSeconds}, // beyond the arrows' range, shown as it is
    };
    for (const auto &c : cases) {
        TKVCtrlTableItemDlgForm dlg;
        dlg.ui32Count = c.count;
        dlg.ui32Delta = c.delta;
        // The numbers are set after construction, so the fields can take them over no earlier than
        // here; set them before showing the dialog.
        dlg.show();
        EXPECT_EQ(dlg.EditCount->text(), c.countText);
        EXPECT_EQ(dlg.EditDelta->text(), c.deltaText);
        EXPECT_TRUE(dlg.UnitButtons[c.unit]->isChecked()) << c.delta;
        EXPECT_EQ(dlg.windowTitle(), "Measurement point entry");
        dlg.hide();
    }
}

TEST_F(TableEditor, EntryDialogArrowsStayInTheirRange) {
    TKVCtrlTableItemDlgForm dlg;
    // Above the 43200 that OK accepts. The arrows have limits of their own and the check on OK is
    // separate from them.
    dlg.ui32Count = 100000;
    dlg.ui32Delta = 86400 - 1;
    dlg.show();
    dlg.EditCount->stepBy(5);
    EXPECT_EQ(dlg.EditCount->value(), 100000);
    dlg.EditDelta->stepBy(3);
    // 86399 + 3 would be 86402 and stops at 86400. The step down from there would give -13600 and
    // stops at 0, a value the arrows reach although OK refuses it.
    EXPECT_EQ(dlg.EditDelta->value(), 86400);
    dlg.EditDelta->stepBy(-100000);
    EXPECT_EQ(dlg.EditDelta->value(), 0);
}

TEST_F(TableEditor, EntryDialogRefusesWhatIsOutOfRange) {
    const QString countMsg = "The count must be between 1 and 43200.";
    const QString deltaMsg = "The time interval must be between 1 second\r\nand 14 days.";
    const struct {
        const char *count, *delta;
        int unit;
        std::vector<QString> messages; // boxes in the order they appear
        // Read only when no message is expected; the zeros of the refused cases are fillers.
        uint32_t takenCount, takenDelta;
    } cases[] = {
        {"43200", "14", cduDays, {}, 43200, 1209600},
        {"1", "1", cduSeconds, {}, 1, 1},
        {"43201", "10", cduSeconds, {countMsg}, 0, 0},
        {"0", "10", cduSeconds, {countMsg}, 0, 0},
        {"10", "15", cduDays, {deltaMsg}, 0, 0},
        {"10", "0", cduMinutes, {deltaMsg}, 0, 0},
        {"0", "0", cduSeconds, {countMsg, deltaMsg}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.delta << " unit " << c.unit);
        TKVCtrlTableItemDlgForm dlg;
        // 7 and 60 match no accepted case, so finding them afterwards proves that the typed values
        // were not taken over.
        dlg.ui32Count = 7;
        dlg.ui32Delta = 60;
        std::vector<QString> seen;
        // Queued before ShowModalAt, because that call does not return until the dialog has
        // closed.
        WhenModal([&](QWidget *m) {
            auto *d = static_cast<TKVCtrlTableItemDlgForm *>(m);
            Type(d->EditCount, c.count);
            Type(d->EditDelta, c.delta);
            d->UnitButtons[c.unit]->setChecked(true);
            // Each refusal is an error box with OK; after the last one the
            // entry dialog is still open and is cancelled.
            std::function<void()> answer = [&seen, d, &answer, n = c.messages.size()] {
                if (seen.size() == n) {
                    // The click on OK is still being handled at this point, so Cancel waits for
                    // the next pass of an event loop.
                    QTimer::singleShot(0, d, [d] { QTest::mouseClick(d->BtnCancel, Qt::LeftButton); });
                    return;
                }
                // Handlers chain: each queues the next before its own box has fully returned. With
                // count and interval both 0, the second box opens right after the first closes,
                // and its handler is already waiting. Capturing answer by reference works because
                // the boxes run inside the click on OK below, while this function is still active.
                WhenModal([&seen, &answer](QWidget *box) {
                    seen.push_back(Message(box));
                    EXPECT_EQ(box->windowTitle(), "Error");
                    QTest::keyClick(box, Qt::Key_Return);
                    answer();
                });
            };
            if (!c.messages.empty())
                answer();
            // The handlers must be queued by now: this click returns only after the error boxes it
            // opens have been answered.
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        });
        const int r = dlg.ShowModalAt(QPoint(10, 10));
        EXPECT_EQ(seen, c.messages);
        if (c.messages.empty()) {
            EXPECT_EQ(r, mrOk);
            EXPECT_EQ(dlg.ui32Count, c.takenCount);
            EXPECT_EQ(dlg.ui32Delta, c.takenDelta);
        } else {
            EXPECT_EQ(r, mrCancel);
            EXPECT_EQ(dlg.ui32Count, 7u) << "a refused entry is not taken";
            EXPECT_EQ(dlg.ui32Delta, 60u);
        }
    }
}

TEST_F(TableEditor, RowsStartTimesAndSums) {
    // 10 × 60 s run for 10 minutes, which is where the second entry starts. Its 5 × 3600 s add 5
    // hours, giving 5 hours 10 minutes and 15 measurements.
    TKVCtrlTable t = Table({{10, 60}, {5, 3600}});
    TKVCtrlTableDlgForm dlg;
    dlg.SetData(&t, "pump.kvxtab.json");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Measurement table: pump.kvxtab.json");
    EXPECT_EQ(dlg.EditName->text(), "T1");
    EXPECT_EQ(dlg.EditNameLong->text(), "Pumping test");
    const TKVCtrlStringGrid *g = dlg.Grid;
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(RowTexts(g, 0),
              (std::vector<QString>{"Start time", "Count", "Measurement interval", "= Measurement duration"}));
    // The space after "min." and "hrs." belongs to the expected text, while "0 s" has none.
    EXPECT_EQ(RowTexts(g, 1), (std::vector<QString>{"+ 0 s", "10", "1 min. ", "10 min. "}));
    EXPECT_EQ(RowTexts(g, 2), (std::vector<QString>{"+ 10 min. ", "5", "1 hrs. ", "5 hrs. "}));
    EXPECT_EQ(dlg.PanelTimeSum->text(), "Run time 5 hrs. 10 min. ");
    EXPECT_EQ(dlg.PanelCountSum->text(), "15 measurements");
    const int widths[] = {100, 40, 80, 160};
    // Lower bounds only, as a wider font or text may stretch a column.
    for (int c = 0; c < 4; ++c)
        EXPECT_GE(g->columnWidth(c), widths[c]);
    EXPECT_TRUE(dlg.BtnEdit->isEnabled());
    EXPECT_TRUE(dlg.BtnDelete->isEnabled());

    // A table that runs longer than 2^31 seconds still shows its real run time.
    TKVCtrlTable longT = Table({{43200, 1209600}});
    TKVCtrlTableDlgForm dlg2;
    dlg2.SetData(&longT, "");
    dlg2.show();
    EXPECT_EQ(dlg2.windowTitle(), "New measurement table");
    EXPECT_EQ(dlg2.PanelTimeSum->text(), "Run time 604800 d. "); // 43200 × 14 days
    EXPECT_EQ(dlg2.Grid->Cells(3, 1), "604800 d. ");
}

TEST_F(TableEditor, GermanTexts) {
    // Switched before either dialog is built, so that captions set on construction are German as
    // well.
    CachedLanguage = kLangGerman;
    TKVCtrlTable t = Table({{10, 60}});
    TKVCtrlTableDlgForm dlg;
    dlg.SetData(&t, "");
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Neue Messtabelle");
    EXPECT_EQ(dlg.Grid->Cells(0, 0), "Startzeit");
    EXPECT_EQ(dlg.Grid->Cells(3, 0), "= Messdauer");
    EXPECT_EQ(dlg.PanelTimeSum->text(), "Laufzeit 10 Min. ");
    EXPECT_EQ(dlg.PanelCountSum->text(), "10 Messungen");
    EXPECT_EQ(dlg.BtnDelete->text(), QString::fromUtf8("&Löschen"));
    TKVCtrlTableItemDlgForm item;
    EXPECT_EQ(item.windowTitle(), "Messstellen Eintrag");
    EXPECT_EQ(item.BtnOK->text(), "S&peichern");
}

TEST_F(TableEditor, NewEditAndDeleteWorkOnTheSelectedRow) {
    TKVCtrlTable t = Table({});
    TKVCtrlTableDlgForm dlg;
    dlg.SetData(&t, "");
    dlg.show();
    // The heading counts as a row, so 2 means heading plus one blank line. The number of rows
    // therefore does not tell whether the table has entries.
    EXPECT_EQ(dlg.Grid->RowCount(), 2) << "an empty table keeps one empty row";
    EXPECT_FALSE(dlg.BtnEdit->isEnabled());
    EXPECT_FALSE(dlg.BtnDelete->isEnabled());
    EXPECT_TRUE(dlg.BtnNew->isEnabled());

    // New on an empty table: prefilled with 1 × 15 s, opened below the button.
    QPoint shownAt;
    WhenModal([&](QWidget *m) {
        auto *d = static_cast<TKVCtrlTableItemDlgForm *>(m);
        shownAt = d->pos();
        EXPECT_EQ(d->EditCount->text(), "1");
        EXPECT_EQ(d->EditDelta->text(), "15");
        Type(d->EditCount, "20");
        Type(d->EditDelta, "30");
        d->UnitButtons[cduSeconds]->setChecked(true);
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    // Returns after the entry dialog has closed, so the checks below see its result.
    QTest::mouseClick(dlg.BtnNew, Qt::LeftButton);
    // Five pixels right of and below the button's lower left corner, in screen coordinates.
    EXPECT_EQ(shownAt, dlg.BtnNew->mapToGlobal(QPoint(0, dlg.BtnNew->height())) + QPoint(5, 5));
    ASSERT_EQ(dlg.WorkTable().Items.size(), 1u);
    EXPECT_EQ(dlg.WorkTable().Items[0], (TKVCtrlTableItem{20, 30}));
    EXPECT_TRUE(dlg.BtnEdit->isEnabled());

    // New again: prefilled with the selected entry, appended at the end.
    WhenModal([&](QWidget *m) {
        auto *d = static_cast<TKVCtrlTableItemDlgForm *>(m);
        EXPECT_EQ(d->EditCount->text(), "20");
        // The count is left untouched, so the 20 in the new entry must come from the prefilled
        // field. The interval of 2 with hours becomes 7200 s.
        Type(d->EditDelta, "2");
        d->UnitButtons[cduHours]->setChecked(true);
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    QTest::mouseClick(dlg.BtnNew, Qt::LeftButton);
    ASSERT_EQ(dlg.WorkTable().Items.size(), 2u);
    EXPECT_EQ(dlg.WorkTable().Items[1], (TKVCtrlTableItem{20, 7200}));
    // The first entry lasts 20 × 30 s = 600 s, so the second starts after 10 minutes.
    EXPECT_EQ(dlg.Grid->Cells(0, 2), "+ 10 min. ");

    // Edit the second row; a cancelled edit changes nothing.
    dlg.Grid->SetRow(2);
    WhenModal([&](QWidget *m) {
        auto *d = static_cast<TKVCtrlTableItemDlgForm *>(m);
        EXPECT_EQ(d->EditDelta->text(), "2");
        EXPECT_TRUE(d->UnitButtons[cduHours]->isChecked());
        Type(d->EditCount, "3");
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    QTest::mouseClick(dlg.BtnEdit, Qt::LeftButton);
    EXPECT_EQ(dlg.WorkTable().Items[1], (TKVCtrlTableItem{3, 7200}));
    WhenModal([&](QWidget *m) {
        auto *d = static_cast<TKVCtrlTableItemDlgForm *>(m);
        Type(d->EditCount, "999");
        QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(dlg.BtnEdit, Qt::LeftButton);
    EXPECT_EQ(dlg.WorkTable().Items[1], (TKVCtrlTableItem{3, 7200}));
    // 20 + 3: the confirmed edit counts, the cancelled 999 does not.
    EXPECT_EQ(dlg.PanelCountSum->text(), "23 measurements");

    // Delete the first row.
    dlg.Grid->SetRow(1);
    QTest::mouseClick(dlg.BtnDelete, Qt::LeftButton);
    ASSERT_EQ(dlg.WorkTable().Items.size(), 1u);
    EXPECT_EQ(dlg.WorkTable().Items[0], (TKVCtrlTableItem{3, 7200}));
    EXPECT_EQ(dlg.Grid->Cells(0, 1), "+ 0 s");
    // No row is chosen again: after a deletion the selection must rest on a remaining entry for
    // this click to work.
    QTest::mouseClick(dlg.BtnDelete, Qt::LeftButton);
    EXPECT_TRUE(dlg.WorkTable().Items.empty());
    EXPECT_FALSE(dlg.BtnDelete->isEnabled());
    EXPECT_EQ(dlg.PanelTimeSum->text(), "Run time 0 s");
    EXPECT_EQ(dlg.Grid->Cells(1, 1), "") << "the last row is emptied";
}

TEST_F(TableEditor, DraggingARowOntoAnotherExchangesTheTwo) {
    TKVCtrlTable t = Table({{10, 60}, {5, 3600}, {2, 86400}});
    TKVCtrlTableDlgForm dlg;
    dlg.SetData(&t, "x.kvxtab.json");
    // Leaves room below the last row, which the release near the bottom edge further down needs.
    dlg.resize(600, 400);
    dlg.show();
    QWidget *vp = dlg.Grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, dlg.Grid->RowCentre(3));
    EXPECT_TRUE(dlg.bDoChange);
    // The start of the drag is kept as a grid row, so the third entry is 3 and not 2.
    EXPECT_EQ(dlg.i32From, 3);
    EXPECT_EQ(vp->cursor().shape(), Qt::DragMoveCursor);
    // Crossing row 2 has no effect on the order; the row under the release decides.
    QTest::mouseMove(vp, dlg.Grid->RowCentre(2));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, dlg.Grid->RowCentre(1));
    EXPECT_FALSE(dlg.bDoChange);
    EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);
    const auto &items = dlg.WorkTable().Items;
    ASSERT_EQ(items.size(), 3u);
    // The two ends trade places and the middle entry stays. Moving the row instead would have
    // pushed 10 × 60 s to second place.
    EXPECT_EQ(items[0], (TKVCtrlTableItem{2, 86400}));
    EXPECT_EQ(items[1], (TKVCtrlTableItem{5, 3600}));
    EXPECT_EQ(items[2], (TKVCtrlTableItem{10, 60}));
    // Start times follow the new order.
    EXPECT_EQ(dlg.Grid->Cells(0, 1), "+ 0 s");
    EXPECT_EQ(dlg.Grid->Cells(0, 2), "+ 2 d. ");
    EXPECT_EQ(dlg.Grid->Cells(0, 3), "+ 2 d. 5 hrs. ");
    // The selection goes with the dragged entry to the row it was dropped on.
    EXPECT_EQ(dlg.Grid->Row(), 1);

    // A click without moving changes nothing.
    QTest::mouseClick(vp, Qt::LeftButton, {}, dlg.Grid->RowCentre(2));
    EXPECT_EQ(dlg.WorkTable().Items[1], (TKVCtrlTableItem{5, 3600}));
    // Releasing below the last row changes nothing either.
    QTest::mousePress(vp, Qt::LeftButton, {}, dlg.Grid->RowCentre(1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(5, vp->height() - 2));
    EXPECT_EQ(dlg.WorkTable().Items[0], (TKVCtrlTableItem{2, 86400}));
    EXPECT_TRUE(t.Items[0] == (TKVCtrlTableItem{10, 60})) << "the table itself waits for OK";
}

TEST_F(TableEditor, OkWritesEntriesAndNamesCancelLeavesTheTableAlone) {
    const TKVCtrlTable original = Table({{10, 60}, {5, 3600}});
    // None is for the case in which no question appears.
    enum Answer { Yes, No, None };
    const struct {
        const char *name;
        bool pressOk;
        Answer answer; // to the question on Cancel
        int result;    // -1: still open
    } cases[] = {
        {"OK", true, None, mrOk},
        {"Cancel, confirmed", false, Yes, mrCancel},
        {"Cancel, declined", false, No, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TKVCtrlTable t = original;
        // Values the editor has no fields for; they are set so that a write-back replacing the
        // whole table would be noticed.
        t.ui8Options = 2;
        t.sFileName = "a.kvxtab.json";
        auto dlg = std::make_unique<TKVCtrlTableDlgForm>();
        dlg->SetData(&t, t.sFileName);
        QString question;
        int result = -1;
        WhenModal([&](QWidget *m) {
            auto *d = static_cast<TKVCtrlTableDlgForm *>(m);
            // Row 1 is the first entry, so after the deletion {5, 3600} is what OK has to write.
            d->Grid->SetRow(1);
            QTest::mouseClick(d->BtnDelete, Qt::LeftButton);
            d->EditName->setText("Renamed");
            d->EditNameLong->setText("Other text");
            if (c.pressOk) {
                QTest::mouseClick(d->BtnOK, Qt::LeftButton);
                return;
            }
            // Queued before the click on Cancel, which blocks on the question.
            WhenModal([&, d](QWidget *box) {
                question = Message(box);
                Click(box, c.answer == Yes ? "Yes" : "No");
                if (c.answer != Yes)
                    QTimer::singleShot(0, d, [d] {
                        EXPECT_TRUE(d->isVisible());
                        // Declining leaves the editor running, so the test has to end it, or
                        // ShowModal would not return. 99 is none of the results expected of a
                        // button and so marks this way out.
                        d->done(99);
                    });
            });
            QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
        });
        // Everything queued above happens during this call.
        result = dlg->ShowModal();
        if (c.result >= 0)
            EXPECT_EQ(result, c.result);
        else
            EXPECT_EQ(result, 99) << "declining the question keeps the editor open";
        if (c.pressOk) {
            ASSERT_EQ(t.Items.size(), 1u);
            EXPECT_EQ(t.Items[0], (TKVCtrlTableItem{5, 3600}));
            EXPECT_EQ(t.sName, "Renamed");
            EXPECT_EQ(t.sNameLong, "Other text");
        } else {
            EXPECT_EQ(question, "Really cancel editing and not save the table?");
            EXPECT_EQ(t.Items, original.Items) << "a cancelled editor leaves the entries unchanged";
            EXPECT_EQ(t.sName, original.sName);
            EXPECT_EQ(t.sNameLong, original.sNameLong);
        }
        EXPECT_EQ(t.ui8Options, 2) << "options and file name are not the editor's";
        EXPECT_EQ(t.sFileName, "a.kvxtab.json");
    }
}

TEST_F(TableEditor, CancelWithoutEntriesAsksNothing) {
    // The table still has the name T1, so a name alone does not count as something to lose. Escape
    // must act like Cancel, and no answer is queued for a question.
    TKVCtrlTable t = Table({});
    TKVCtrlTableDlgForm dlg;
    dlg.SetData(&t, "");
    WhenModal([](QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST_F(TableEditor, OkIsRefusedWithoutNameOrEntries) {
    // Each case breaks one rule only, so the message shows which check refused it.
    const struct {
        const char *name;
        std::vector<TKVCtrlTableItem> items;
        QString message;
    } cases[] = {
        {"", {{1, 60}}, "You have not entered a name for the table!"},
        {"T", {}, "The table has no entries!"},
    };
    for (const auto &c : cases) {
        TKVCtrlTable t;
        t.Items = c.items;
        t.sName = c.name;
        TKVCtrlTableDlgForm dlg;
        dlg.SetData(&t, "");
        QString seen;
        WhenModal([&](QWidget *m) {
            auto *d = static_cast<TKVCtrlTableDlgForm *>(m);
            WhenModal([&, d](QWidget *box) {
                seen = Message(box);
                QTest::keyClick(box, Qt::Key_Return);
                // Runs once the message box has been dealt with: the editor must still be visible,
                // and 99 then ends it in place of a button.
                QTimer::singleShot(0, d, [d] {
                    EXPECT_TRUE(d->isVisible());
                    d->done(99);
                });
            });
            QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.ShowModal(), 99);
        EXPECT_EQ(seen, c.message);
        // A refused OK must not write the names back.
        EXPECT_EQ(t.sName, c.name);
    }
}

TEST_F(TableEditor, TablesGridListsEveryTableOfTheFolder) {
    limnoro::test::IsolatedHome home;
    TKVCtrlTable a = Table({{10, 60}, {5, 3600}}, "Pump");
    a.sNameLong = "Pumping test";
    ASSERT_TRUE(a.WriteToJSONFile(home.path("a.kvxtab.json")));
    // The counts add up to 43201, more than a single entry may have: that limit does not apply to
    // the sum. The last entry adds one second to the 604800 days.
    TKVCtrlTable b = Table({{43200, 1209600}, {1, 1}}, "Long");
    b.sNameLong = "";
    ASSERT_TRUE(b.WriteToJSONFile(home.path("b.kvxtab.json")));
    TKVCtrlTableList list;
    list.ReadFromDirectory(home.root() + "/");
    ASSERT_EQ(list.Tables.size(), 2u);
    // A folder's listing order is not relied on; sorting by file name fixes which table stands in
    // which row.
    std::sort(list.Tables.begin(), list.Tables.end(),
              [](const auto &x, const auto &y) { return x->sFileName < y->sFileName; });

    TKVCtrlTablesGrid g;
    g.DrawList(&list);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(RowTexts(&g, 0), (std::vector<QString>{"Name", "Description", "Cnt.", "Duration", "File"}));
    EXPECT_EQ(RowTexts(&g, 1),
              (std::vector<QString>{"Pump", "Pumping test", "15", "5 hrs. 10 min. ", "a.kvxtab.json"}));
    EXPECT_EQ(RowTexts(&g, 2), (std::vector<QString>{"Long", "", "43201", "604800 d. 1 s", "b.kvxtab.json"}));
    const int widths[] = {80, 150, 30, 100, 250};
    for (int c = 0; c < 5; ++c)
        EXPECT_GE(g.columnWidth(c), widths[c]);
    EXPECT_EQ(g.selectionBehavior(), QAbstractItemView::SelectRows);

    g.DrawList(nullptr);
    EXPECT_EQ(g.RowCount(), 3) << "no list: the grid stays as it was";
    EXPECT_EQ(g.Cells(0, 1), "Pump");

    CachedLanguage = kLangGerman;
    TKVCtrlTableList empty;
    // The grid was filled in English, so German headings show that they are rewritten with each
    // list drawn. An empty list leaves the heading alone, without the blank row that the editor
    // keeps.
    g.DrawList(&empty);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Cells(1, 0), "Beschreibung");
    EXPECT_EQ(g.Cells(4, 0), "Datei");
}
