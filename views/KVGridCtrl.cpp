/*
 * Fills a four-column table with the control jobs of a recording: a marker for the running job,
 * then kind, start and stop. Cell works out the text, image and style of one cell without touching
 * the widget, and Refresh turns that result into table items. Both need fTarget and fImageList set
 * first; without them Cell gives an empty cell and Refresh leaves the table cleared. Refresh fills
 * just the rows that exist, so the owner sets the row count, jobs plus one for the captions,
 * before calling it.
 */
#include "views/KVGridCtrl.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <QHeaderView>

namespace {

constexpr uint32_t kOpenEnd = 2147483647u;
constexpr uint8_t kCtrlInterval = 1;
constexpr uint8_t kCtrlTable = 2;

QString TxtJobs() { return LangText("Steuerungsaufträge", "Control jobs"); }
QString TxtFrom() { return LangText("Von", "From"); }
QString TxtTo() { return LangText("Bis", "To"); }
QString TxtInterval() { return LangText("Fester Takt: %1", "Fixed interval: %1"); }
QString TxtTable() { return LangText("Tabelle: ", "Table: "); }
QString TxtImmediately() { return LangText("sofort", "immediately"); }
QString TxtUnlimited() { return LangText("unbegrenzt", "unlimited"); }

} // namespace

TKVGridCTRL::TKVGridCTRL(QWidget *parent) : QTableWidget(parent) {
    setColumnCount(4);
    setRowCount(1);
    const int widths[4] = {20, 300, 180, 180};
    for (int i = 0; i < 4; ++i)
        setColumnWidth(i, widths[i]);
    horizontalHeader()->hide(); // row 0 carries the captions, as in the other grids
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
}

TKVGridCTRL::TCell TKVGridCTRL::Cell(int ACol, int ARow) const {
    TCell cell;
    if (!fTarget || !fImageList)
        return cell;
    if (ARow == 0) {
        if (ACol == 1)
            cell.text = TxtJobs();
        else if (ACol == 2)
            cell.text = TxtFrom();
        else if (ACol == 3)
            cell.text = TxtTo();
        return cell;
    }
    const int j = ARow - 1;
    // The count stored in the recording is capped by the size of CTRL, so a larger count cannot
    // index past the array. Rows beyond the last job stay empty.
    const int n = std::min<int>(fTarget->READ.iNumOfCtrl, int(fTarget->READ.CTRL.size()));
    if (j >= n)
        return cell;
    const TCtrl &ctrl = fTarget->READ.CTRL[size_t(j)];
    const int active = fTarget->READ.iActiveCtrl;
    // With iActiveCtrl 2, jobs 0 and 1 are finished, job 2 is running and job 3 is plain. A
    // negative iActiveCtrl leaves all jobs plain.
    cell.style = j < active ? TStyle::Finished : j == active ? TStyle::Running : TStyle::Plain;
    auto shown = [&](uint32_t t) {
        return fTarget->IsUTC() ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t);
    };
    static const QString kFmt = QStringLiteral("dd.mm.yyyy hh:mm:ss");
    switch (ACol) {
    case 0:
        if (j == active)
            cell.image = kImgRunning;
        break;
    case 1:
        if (ctrl.iOptions == kCtrlInterval) {
            cell.image = kImgInterval;
            cell.text = TxtInterval().arg(SecondsToDurationStr(int32_t(ctrl.DELTA)));
        } else if (ctrl.iOptions == kCtrlTable) {
            cell.image = kImgTable;
            cell.text = TxtTable() + ctrl.sName;
        }
        break;
    case 2: cell.text = ctrl.StartIs == 0 ? TxtImmediately() : kvplatform::FormatDateTime(kFmt, shown(ctrl.StartIs)); break;
    case 3: cell.text = ctrl.StopIs == kOpenEnd ? TxtUnlimited() : kvplatform::FormatDateTime(kFmt, shown(ctrl.StopIs)); break;
    default: break;
    }
    return cell;
}

void TKVGridCTRL::Refresh() {
    // Clearing comes before the check, so a grid that has lost its target does not keep showing
    // old jobs. The row count is not changed.
    clearContents();
    if (!fTarget || !fImageList)
        return;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const TCell cell = Cell(c, r);
            auto *it = new QTableWidgetItem(cell.text);
            // An image of -1 means none, and an index past the end of the owner's list just leaves
            // the cell without an icon.
            if (cell.image >= 0 && cell.image < int(fImageList->size()))
                it->setIcon((*fImageList)[size_t(cell.image)]);
            QFont f = font();
            if (r > 0) {
                if (cell.style == TStyle::Finished) {
                    f.setStrikeOut(true);
                    it->setForeground(QColor(0x80, 0x80, 0x80));
                } else if (cell.style == TStyle::Running) {
                    it->setForeground(QColor(0x00, 0x80, 0x00));
                } else {
                    it->setForeground(Qt::black);
                }
            } else {
                f.setBold(true);
            }
            it->setFont(f);
            // The table takes ownership of the item and deletes the one it replaces.
            setItem(r, c, it);
        }
    }
}
