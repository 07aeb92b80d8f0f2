/*
 * Edits a measurement table on a working copy. SetData only notes the table, showEvent copies its
 * entries into fWork, and the buttons and row dragging change fWork and call DrawTable, which
 * rebuilds the grid and both sums. OnOK alone writes entries and names back. Grid rows run one
 * ahead of the entries: entry 0 stands in row 1, so each handler subtracts 1 from the row before
 * it touches fWork.
 */
#include "views/KVCtrlTableDlg.h"

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "views/KVCtrlTableItemDlg.h"
#include "views/KVCtrlTablesGrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// The entry dialog opens this far right of and below the pressed button's
// bottom-left corner.
constexpr int kItemDlgOffset = 5;
// Prefill of the entry dialog for an empty table.
constexpr uint32_t kNewItemCount = 1;
constexpr uint32_t kNewItemDelta = 15;
constexpr int kGridMinHeight = 220;
constexpr int kPanelMinWidth = 180;

QString TxtCaptionFile() { return LangText("Messtabelle: ", "Measurement table: "); }
QString TxtCaptionNew() { return LangText("Neue Messtabelle", "New measurement table"); }
QString TxtRunTime() { return LangText("Laufzeit ", "Run time "); }
QString TxtMeasurements() { return LangText(" Messungen", " measurements"); }
QString TxtReallyCancel() {
    return LangText("Bearbeitung wirklich abbrechen und Tabelle nicht speichern ?",
                    "Really cancel editing and not save the table?");
}
QString TxtNoName() {
    return LangText(QString::fromUtf8("Sie haben keinen Namen für die Tabelle eingegeben !"),
                    "You have not entered a name for the table!");
}
QString TxtNoEntries() {
    return LangText(QString::fromUtf8("Die Tabelle hat keine Einträge !"), "The table has no entries!");
}

QLabel *Panel(QWidget *parent, const QString &name) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMargin(3);
    l->setMinimumWidth(kPanelMinWidth);
    return l;
}

} // namespace

TKVCtrlTableDlgForm::TKVCtrlTableDlgForm(QWidget *owner) : TKVDialogForm(owner) {
    setObjectName(QStringLiteral("KVCtrlTableDlgForm"));
    setWindowTitle(TxtCaptionNew());

    EditName = new QLineEdit(this);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(kCtrlTableNameLen);
    EditNameLong = new QLineEdit(this);
    EditNameLong->setObjectName(QStringLiteral("EditNameLong"));
    EditNameLong->setMaxLength(kCtrlTableNameLongLen);
    auto *labelName = new QLabel(LangText("&Tabelle/Name", "&Table/name"), this);
    labelName->setBuddy(EditName);
    auto *labelInfo = new QLabel(QStringLiteral("&Information"), this);
    labelInfo->setBuddy(EditNameLong);

    Grid = new TKVCtrlStringGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setMinimumHeight(kGridMinHeight);
    // Mouse events of a Qt item view arrive at its viewport, not at the view, so the filter for
    // row dragging has to sit there.
    Grid->viewport()->installEventFilter(this);

    PanelTimeSum = Panel(this, QStringLiteral("PanelTimeSum"));
    PanelCountSum = Panel(this, QStringLiteral("PanelCountSum"));

    PanelBtn = new QWidget(this);
    PanelBtn->setObjectName(QStringLiteral("PanelBtn"));
    auto mk = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, PanelBtn);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, and a focused one would then answer the Enter
        // key; switched off, Enter stays with BtnOK.
        b->setAutoDefault(false);
        return b;
    };
    BtnEdit = mk(LangText("&Bearbeiten", "&Edit"), "BtnEdit");
    BtnDelete = mk(LangText(QString::fromUtf8("&Löschen"), "&Delete"), "BtnDelete");
    BtnNew = mk(LangText("&Neu", "&New"), "BtnNew");
    BtnCancel = mk(LangText("Abbruch", "Cancel"), "BtnCancel");
    BtnOK = mk(QStringLiteral("OK"), "BtnOK");
    BtnOK->setDefault(true);
    connect(BtnNew, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { OnOK(); });

    // One entry dialog serves both New and Edit; RunItemDlg loads its values before each showing.
    fItemDlg = new TKVCtrlTableItemDlgForm(this);

    auto *names = new QGridLayout;
    names->addWidget(labelName, 0, 0);
    names->addWidget(labelInfo, 0, 1);
    names->addWidget(EditName, 1, 0);
    names->addWidget(EditNameLong, 1, 1);
    names->setColumnStretch(0, 1);
    names->setColumnStretch(1, 3);

    auto *sums = new QHBoxLayout;
    sums->addWidget(PanelTimeSum, 1);
    sums->addWidget(PanelCountSum, 1);

    auto *btns = new QHBoxLayout(PanelBtn);
    btns->setContentsMargins(0, 0, 0, 0);
    btns->addWidget(BtnEdit);
    btns->addWidget(BtnDelete);
    btns->addWidget(BtnNew);
    btns->addStretch();
    btns->addWidget(BtnCancel);
    btns->addWidget(BtnOK);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(names);
    outer->addWidget(Grid, 1);
    outer->addLayout(sums);
    outer->addSpacing(4);
    outer->addWidget(PanelBtn);

    Grid->SetColumns({100, 40, 80, 160}, {LangText("Startzeit", "Start time"), LangText("Anzahl", "Count"),
                                          LangText("Messintervall", "Measurement interval"),
                                          LangText("= Messdauer", "= Measurement duration")});
    // The titles' row and one entry row, the same minimum that DrawTable keeps for an empty table.
    Grid->SetRowCount(2);
    Grid->setMinimumWidth(Grid->FullWidth());
}

// Only the pointer is kept, so the table must outlive the editor's use of it. Call this before
// showing, since showEvent does the copying.
void TKVCtrlTableDlgForm::SetData(TKVCtrlTable *aTable, const QString &aFilename) {
    pTable = aTable;
    sFileName = aFilename;
}

void TKVCtrlTableDlgForm::showEvent(QShowEvent *e) {
    TKVDialogForm::showEvent(e);
    // Starting from a fresh table drops whatever an earlier, cancelled showing left behind. The
    // names are not part of the working copy; until OK they live in the two edit fields.
    fWork = TKVCtrlTable();
    if (pTable)
        fWork.Items = pTable->Items;
    EditName->setText(pTable ? pTable->sName : QString());
    EditNameLong->setText(pTable ? pTable->sNameLong : QString());
    setWindowTitle(sFileName.isEmpty() ? TxtCaptionNew() : TxtCaptionFile() + sFileName);
    bDoChange = false;
    EditName->setFocus();
    DrawTable();
    // DrawTable keeps the row of the previous showing, so the first entry is selected after it.
    Grid->SetRow(1);
}

// Has to follow each change of fWork, as start times depend on all entries before them. With
// entries 4 x 15 s and 2 x 60 s, the rows start at 0 and 60 s and last 60 and 120 s; the sums are
// 180 s and 6 measurements.
void TKVCtrlTableDlgForm::DrawTable() {
    const int n = fWork.GetNumOfItems();
    // Read before the row count changes, because shrinking the grid can move the selection.
    const int keep = Grid->Row();
    Grid->SetRowCount(std::max(n + 1, 2));
    // Row 1 remains when the last entry is deleted and the loop below then writes nothing, so its
    // old text is blanked here.
    for (int c = 0; c < Grid->columnCount(); ++c)
        Grid->SetCells(c, 1, QString());
    uint64_t start = 0, count = 0;
    for (int i = 0; i < n; ++i) {
        const TKVCtrlTableItem &it = fWork.Items[size_t(i)];
        // Widened before multiplying: 43200 measurements at 14 days (1209600 s) give 52254720000
        // s, far more than 32 bits hold.
        const uint64_t duration = uint64_t(it.ui32Count) * it.ui32Delta;
        Grid->SetCells(0, i + 1, QStringLiteral("+ ") + CtrlDurationText(start));
        Grid->SetCells(1, i + 1, QString::number(it.ui32Count));
        Grid->SetCells(2, i + 1, CtrlDurationText(it.ui32Delta));
        Grid->SetCells(3, i + 1, CtrlDurationText(duration));
        start += duration;
        count += it.ui32Count;
    }
    Grid->FitColumns();
    Grid->setMinimumWidth(std::max(Grid->minimumWidth(), Grid->FullWidth()));
    PanelTimeSum->setText(TxtRunTime() + CtrlDurationText(start));
    PanelCountSum->setText(QString::number(count) + TxtMeasurements());
    BtnNew->setEnabled(true);
    BtnEdit->setEnabled(n > 0);
    BtnDelete->setEnabled(n > 0);
    // Keeps the selection on an existing entry: after deleting the last of three, row 3 becomes
    // row 2. An empty table selects its blank row 1.
    Grid->SetRow(std::clamp(keep, 1, std::max(n, 1)));
}

// Values travel through the entry dialog's public fields. On any result but mrOk aItem stays
// untouched, so callers can pass in a copy and drop it.
bool TKVCtrlTableDlgForm::RunItemDlg(QPushButton *aButton, TKVCtrlTableItem &aItem) {
    fItemDlg->ui32Count = aItem.ui32Count;
    fItemDlg->ui32Delta = aItem.ui32Delta;
    const QPoint at = aButton->mapToGlobal(QPoint(0, aButton->height())) + QPoint(kItemDlgOffset, kItemDlgOffset);
    if (fItemDlg->ShowModalAt(at) != mrOk)
        return false;
    aItem.ui32Count = fItemDlg->ui32Count;
    aItem.ui32Delta = fItemDlg->ui32Delta;
    return true;
}

void TKVCtrlTableDlgForm::OnNew() {
    TKVCtrlTableItem item{kNewItemCount, kNewItemDelta};
    // A new entry is prefilled from the selected one; the constants above serve only an empty
    // table.
    if (fWork.GetNumOfItems() > 0)
        fWork.GetItem(Grid->Row() - 1, item);
    if (!RunItemDlg(BtnNew, item))
        return;
    fWork.AddItem(item);
    DrawTable();
}

void TKVCtrlTableDlgForm::OnEdit() {
    const int index = Grid->Row() - 1;
    TKVCtrlTableItem item;
    // Leaving on a failed GetItem also protects the direct index into Items further down.
    if (!fWork.GetItem(index, item))
        return;
    if (RunItemDlg(BtnEdit, item))
        fWork.Items[size_t(index)] = item;
    DrawTable();
}

void TKVCtrlTableDlgForm::OnDelete() {
    fWork.DeleteItem(Grid->Row() - 1);
    DrawTable();
}

// A failed check returns with the dialog still open and the caller's table unchanged. Both checks
// therefore stand before the first write. Without a table from SetData the dialog still ends with
// mrOk, and the entries can be read through WorkTable.
void TKVCtrlTableDlgForm::OnOK() {
    if (EditName->text().isEmpty()) {
        ShowMsgDlg(TxtNoName(), mtError, {mbOK});
        return;
    }
    if (fWork.GetNumOfItems() == 0) {
        ShowMsgDlg(TxtNoEntries(), mtError, {mbOK});
        return;
    }
    if (pTable) {
        pTable->Items = fWork.Items;
        pTable->sName = EditName->text();
        pTable->sNameLong = EditNameLong->text();
    }
    done(mrOk);
}

// In a QDialog the Escape key and closing the window also come through here, so they get the same
// question as BtnCancel. It depends on the number of entries, not on whether something was edited;
// an empty table closes at once. OnOK calls done directly and so never asks.
void TKVCtrlTableDlgForm::reject() {
    if (fWork.GetNumOfItems() > 0 && ShowMsgDlg(TxtReallyCancel(), mtConfirmation, {mbYes, mbNo, mbCancel}) != mrYes)
        return;
    done(mrCancel);
}

// Exchanges two entries by dragging: the press notes the start row, the release swaps it with the
// row under the mouse. Pressing on row 1 and releasing on row 3 swaps entries 0 and 2, while entry
// 1 keeps its place.
bool TKVCtrlTableDlgForm::eventFilter(QObject *o, QEvent *e) {
    if (o == Grid->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            if (me->button() == Qt::LeftButton) {
                i32From = Grid->RowAt(me->position().toPoint());
                // Row 0 holds the titles and cannot be dragged; a press there, or one that yields
                // a negative row, starts nothing.
                bDoChange = i32From > 0;
                if (bDoChange)
                    Grid->viewport()->setCursor(Qt::DragMoveCursor);
            }
        } else if (e->type() == QEvent::MouseButtonRelease && bDoChange) {
            auto *me = static_cast<QMouseEvent *>(e);
            bDoChange = false;
            Grid->viewport()->setCursor(Qt::ArrowCursor);
            const int to = Grid->RowAt(me->position().toPoint());
            const int n = fWork.GetNumOfItems();
            // Both rows are checked against the entry count, not the grid's rows: an empty table
            // still has a blank row 1 where a drag can start. Releasing on the start row is a
            // plain click.
            if (to != i32From && to >= 1 && to <= n && i32From >= 1 && i32From <= n) {
                std::swap(fWork.Items[size_t(i32From - 1)], fWork.Items[size_t(to - 1)]);
                DrawTable();
                // DrawTable restores the row selected before, so the selection is moved to the
                // dragged entry afterwards.
                Grid->SetRow(to);
            }
        }
    }
    // Press and release are not swallowed here but go on to the base class, even after a swap.
    return TKVDialogForm::eventFilter(o, e);
}
