/*
 * Fills a string grid with one row per control table, showing its names, its file, and the count
 * and run time summed over its items. The base grid converts between a numbering whose row 0 is
 * the header and the widget's own rows, which start below it. A refill sets the row count first,
 * then writes the cells, then widens the columns; cells written outside the current size are
 * dropped.
 */
#include "views/KVCtrlTablesGrid.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVCtrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace {

constexpr int kDesignRowHeight = 16;
constexpr int kRowPadding = 4;     // above and below the text, so the design height never clips it
constexpr int kHeaderPadding = 16; // caption margin inside a header section
constexpr uint64_t kSecondsPerDay = 86400;
constexpr int kUnitIdDays = 248;

QStringList Headers() {
    return {QStringLiteral("Name"), LangText("Beschreibung", "Description"), LangText("Anz.", "Cnt."),
            LangText("Dauer", "Duration"), LangText("Datei", "File")};
}

} // namespace

// Seconds that fit an int32_t go straight to SecondsToDurationStr; larger values are split first,
// so the cast never wraps. For example, 2147483648 s becomes 24855 days with 11648 s left over.
QString CtrlDurationText(uint64_t aSeconds) {
    if (aSeconds <= uint64_t(INT32_MAX))
        return SecondsToDurationStr(int32_t(aSeconds));
    const uint64_t days = aSeconds / kSecondsPerDay;
    const int32_t rest = int32_t(aSeconds % kSecondsPerDay);
    QString s = QStringLiteral("%1 %2 ").arg(days).arg(UnitIDToSymbol(kUnitIdDays));
    if (rest > 0)
        s += SecondsToDurationStr(rest);
    return s;
}

TKVCtrlStringGrid::TKVCtrlStringGrid(QWidget *parent) : QTableWidget(parent) {
    verticalHeader()->hide(); // no fixed column
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The taller of the two wins: a 15 pixel font gives rows of 19, a 10 pixel font keeps 16.
    verticalHeader()->setDefaultSectionSize(std::max(kDesignRowHeight, fontMetrics().height() + kRowPadding));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(false);
}

void TKVCtrlStringGrid::SetColumns(const std::vector<int> &aWidths, const QStringList &aHeaders) {
    setColumnCount(int(aWidths.size()));
    setHorizontalHeaderLabels(aHeaders);
    const QFontMetrics fm(horizontalHeader()->font());
    for (int i = 0; i < int(aWidths.size()); ++i) {
        // A column without a header text counts as caption width 0 and keeps its design width.
        // With a caption of 20 pixels, a design width of 30 grows to 36.
        const int caption = i < aHeaders.size() ? fm.horizontalAdvance(aHeaders[i]) + kHeaderPadding : 0;
        setColumnWidth(i, std::max(aWidths[size_t(i)], caption));
    }
}

void TKVCtrlStringGrid::FitColumns() {
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, std::max(columnWidth(c), sizeHintForColumn(c)));
}

int TKVCtrlStringGrid::FullWidth() const {
    // Room for the vertical scroll bar is counted even while it is hidden, so its appearance
    // covers no column.
    int w = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        w += columnWidth(c);
    return w;
}

QString TKVCtrlStringGrid::Cells(int aCol, int aRow) const {
    if (aRow == 0) {
        const QTableWidgetItem *h = horizontalHeaderItem(aCol);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem *it = item(aRow - 1, aCol);
    return it ? it->text() : QString();
}

void TKVCtrlStringGrid::SetCells(int aCol, int aRow, const QString &aText) {
    // aRow equal to rowCount() is still valid, being the last data row after the shift by one. Row
    // 0 is refused, so header texts change only through the header labels.
    if (aRow <= 0 || aRow > rowCount() || aCol < 0 || aCol >= columnCount())
        return;
    QTableWidgetItem *it = item(aRow - 1, aCol);
    // A cell has no item until it is first written; setItem hands the new one to the table, which
    // deletes it.
    if (!it) {
        it = new QTableWidgetItem;
        setItem(aRow - 1, aCol, it);
    }
    it->setText(aText);
}

int TKVCtrlStringGrid::Row() const {
    const int r = currentRow();
    return r >= 0 ? r + 1 : 0;
}

void TKVCtrlStringGrid::SetRow(int aRow) {
    // Without a current cell currentColumn() is -1, which would make the index invalid, so column
    // 0 is taken.
    if (aRow >= 1 && aRow <= rowCount())
        setCurrentCell(aRow - 1, std::max(currentColumn(), 0));
}

int TKVCtrlStringGrid::RowAt(const QPoint &aViewportPos) const {
    const int r = rowAt(aViewportPos.y());
    return r >= 0 ? r + 1 : 0;
}

QPoint TKVCtrlStringGrid::RowCentre(int aRow) const {
    return {columnWidth(0) / 2, rowViewportPosition(aRow - 1) + rowHeight(aRow - 1) / 2};
}

TKVCtrlTablesGrid::TKVCtrlTablesGrid(QWidget *parent) : TKVCtrlStringGrid(parent) {
    setObjectName(QStringLiteral("KVCtrlTablesGrid"));
    SetColumns({80, 150, 30, 100, 250}, Headers());
}

void TKVCtrlTablesGrid::DrawList(const TKVCtrlTableList *aList) {
    if (!aList)
        return;
    setHorizontalHeaderLabels(Headers()); // in the language of the moment
    clearContents();
    // One more for the header row: 3 tables ask for 4 rows and get 3 widget rows. This must
    // precede SetCells, which ignores rows that do not exist yet.
    SetRowCount(int(aList->Tables.size()) + 1);
    int row = 1;
    for (const auto &t : aList->Tables) {
        uint64_t count = 0, time = 0;
        for (const TKVCtrlTableItem &it : t->Items) {
            count += it.ui32Count;
            // Widened before multiplying: 100000 steps of 86400 s are 8640000000 s, too many for
            // 32 bits.
            time += uint64_t(it.ui32Count) * it.ui32Delta;
        }
        SetCells(0, row, t->sName);
        SetCells(1, row, t->sNameLong);
        SetCells(2, row, QString::number(count));
        SetCells(3, row, CtrlDurationText(time));
        SetCells(4, row, t->sFileName);
        ++row;
    }
    FitColumns();
}
