/*
 * Shows the control jobs of a logger recording in a table that sizes itself to the number of jobs.
 * Refresh sets the rows, asks Cell for the content of each cell and writes it with the colour from
 * StyleColor. Cell reads straight from fTarget, so Refresh has to be called again after the
 * target's data changes. Until fTarget and fImageList are both set, nothing is shown, captions
 * included.
 */
#include "views/KVGridCtrl_MDLV2.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"

#include <QHeaderView>
#include <algorithm>

namespace {

constexpr int32_t kCtrlInterval = 1;
constexpr int32_t kCtrlTable = 2;

// Red sits in the lowest byte: 0x008000 gives red 0, green 128, blue 0. QColor's own integer
// constructor expects red in the high byte, hence the split.
QColor FromBGR(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

} // namespace

TKVGridCtrl_MDLV2::TKVGridCtrl_MDLV2(QWidget *parent) : QTableWidget(parent) {
    setColumnCount(4);
    setRowCount(2);
    const int widths[4] = {20, 300, 180, 180};
    for (int i = 0; i < 4; ++i)
        setColumnWidth(i, widths[i]);
    horizontalHeader()->hide(); // row 0 carries the captions
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
}

uint32_t TKVGridCtrl_MDLV2::StyleColor(TStyle aStyle) {
    switch (aStyle) {
    case TStyle::Finished: return 0x808080;
    case TStyle::Running: return 0x008000;
    default: return 0x000000;
    }
}

TKVGridCtrl_MDLV2::TCell TKVGridCtrl_MDLV2::Cell(int ACol, int ARow) const {
    TCell cell;
    if (!fTarget || !fImageList || ARow < 0)
        return cell;
    if (ARow == 0) {
        if (ACol == 1)
            cell.text = LangText("Steuerungsaufträge", "Control jobs");
        else if (ACol == 2)
            cell.text = LangText("Von", "From");
        else if (ACol == 3)
            cell.text = LangText("Bis", "To");
        return cell;
    }
    const int j = ARow - 1;
    // A negative count becomes 0 and a count above the array size becomes that size, so j stays a
    // valid index below.
    const int n = std::clamp<int>(fTarget->READ.iNumOfCtrl, 0, int(fTarget->READ.CTRL.size()));
    if (j >= n)
        return cell;
    const TControlMDL &ctrl = fTarget->READ.CTRL[size_t(j)];
    const int active = fTarget->READ.iActiveCtrl;
    // Jobs before the active one count as finished: with iActiveCtrl 1, job 0 is finished, job 1
    // running and job 2 plain.
    cell.style = j < active ? TStyle::Finished : j == active ? TStyle::Running : TStyle::Plain;
    auto stamp = [&](uint32_t t) {
        static const QString kFmt = QStringLiteral("dd.mm.yyyy hh:mm:ss");
        return kvplatform::FormatDateTime(kFmt, fTarget->IsUTC() ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t));
    };
    switch (ACol) {
    case 0:
        if (j == active)
            cell.image = kImgRunning;
        break;
    case 1:
        if (ctrl.iOptions == kCtrlInterval) {
            cell.image = kImgInterval;
            cell.text = LangText("Messtakt: %1", "Measurement interval: %1").arg(SecondsToDurationStr(int32_t(ctrl.DELTA)));
        } else if (ctrl.iOptions == kCtrlTable) {
            cell.image = kImgTable;
            cell.text = LangText("Tabelle: ", "Table: ") + ctrl.Name;
        }
        break;
    case 2: cell.text = ctrl.StartIs == 0 ? LangText("sofort", "immediately") : stamp(ctrl.StartIs); break;
    case 3: cell.text = ctrl.StopIs == kCtrlNoStopMDL ? LangText("unbegrenzt", "unlimited") : stamp(ctrl.StopIs); break;
    default: break;
    }
    return cell;
}

void TKVGridCtrl_MDLV2::Refresh() {
    clearContents();
    if (!fTarget || !fImageList)
        return;
    // Three jobs give four rows, the first for the captions. A count of 0 still gives two rows,
    // the second one empty because Cell finds no job for it.
    setRowCount(std::clamp<int>(fTarget->READ.iNumOfCtrl, 1, int(fTarget->READ.CTRL.size())) + 1);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            const TCell cell = Cell(c, r);
            auto *it = new QTableWidgetItem(cell.text);
            if (cell.image >= 0 && cell.image < int(fImageList->size()))
                it->setIcon((*fImageList)[size_t(cell.image)]);
            QFont f = font();
            if (r == 0)
                f.setBold(true);
            f.setStrikeOut(r > 0 && cell.style == TStyle::Finished);
            it->setFont(f);
            // The caption row is coloured too; Cell leaves its style plain, so it comes out black.
            it->setForeground(FromBGR(StyleColor(cell.style)));
            setItem(r, c, it);
        }
}
