#pragma once
// The control-job grid of both device families: one row per job of a
// recording with its kind, start and stop; the running job is marked and
// green, finished ones are struck out in grey. Row 0 carries the captions.
// A family's policy names its target, how a job is read and the wording
// and row handling that differ:
//
//   using TTarget;                          the device image
//   static QString Interval();              "... %1" of a fixed interval
//   static QString JobName(const job &);    the table's name
//   static constexpr uint32_t kOpenEnd;     the stop time of a job without end
//   static constexpr bool kRowPerJob;       Refresh sizes the grid to the jobs
//                                           (else the owner sets the rows)
//   static constexpr int kInitialRows;
//   static constexpr bool kColourCaptions;  the caption row is written in the
//                                           plain style's colour too

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "platform/KVFormat.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

#include <algorithm>
#include <cstdint>
#include <vector>

template <class TPolicy> class TKVGridCtrlOf : public QTableWidget {
public:
    explicit TKVGridCtrlOf(QWidget *parent = nullptr) : QTableWidget(parent) {
        setColumnCount(4);
        setRowCount(TPolicy::kInitialRows);
        const int widths[4] = {20, 300, 180, 180};
        for (int i = 0; i < 4; ++i)
            setColumnWidth(i, widths[i]);
        horizontalHeader()->hide(); // row 0 carries the captions, as in the other grids
        verticalHeader()->hide();
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::NoSelection);
    }

    // Image indexes: fixed interval, measurement table, running-job marker.
    static constexpr int kImgInterval = 0;
    static constexpr int kImgTable = 1;
    static constexpr int kImgRunning = 4;

    typename TPolicy::TTarget *fTarget = nullptr;
    std::vector<QIcon> *fImageList = nullptr; // not owned
    bool fDrawAll = false;

    // What a cell shows: its text, its image (-1 none) and how it is written.
    enum class TStyle { Plain, Finished, Running };
    struct TCell {
        QString text;
        int image = -1;
        TStyle style = TStyle::Plain;
    };

    // Text colour of a style, 0x00BBGGRR.
    static uint32_t StyleColor(TStyle aStyle) {
        switch (aStyle) {
        case TStyle::Finished: return 0x808080;
        case TStyle::Running: return 0x008000;
        default: return 0x000000;
        }
    }

    // Without a target or images a cell shows nothing, not even a caption.
    TCell Cell(int ACol, int ARow) const {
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
        const int n = std::clamp<int>(fTarget->READ.iNumOfCtrl, 0, int(fTarget->READ.CTRL.size()));
        if (j >= n)
            return cell;
        const auto &ctrl = fTarget->READ.CTRL[size_t(j)];
        const int active = fTarget->READ.iActiveCtrl;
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
            if (ctrl.iOptions == kKindInterval) {
                cell.image = kImgInterval;
                cell.text = TPolicy::Interval().arg(SecondsToDurationStr(int32_t(ctrl.DELTA)));
            } else if (ctrl.iOptions == kKindTable) {
                cell.image = kImgTable;
                cell.text = LangText("Tabelle: ", "Table: ") + TPolicy::JobName(ctrl);
            }
            break;
        case 2: cell.text = ctrl.StartIs == 0 ? LangText("sofort", "immediately") : stamp(ctrl.StartIs); break;
        case 3:
            cell.text = ctrl.StopIs == TPolicy::kOpenEnd ? LangText("unbegrenzt", "unlimited") : stamp(ctrl.StopIs);
            break;
        default: break;
        }
        return cell;
    }

    // Fills every cell from the target (with the policy's kRowPerJob one
    // row per job and the caption row first).
    void Refresh() {
        clearContents();
        if (!fTarget || !fImageList)
            return;
        if constexpr (TPolicy::kRowPerJob)
            setRowCount(std::clamp<int>(fTarget->READ.iNumOfCtrl, 1, int(fTarget->READ.CTRL.size())) + 1);
        for (int r = 0; r < rowCount(); ++r) {
            for (int c = 0; c < columnCount(); ++c) {
                const TCell cell = Cell(c, r);
                auto *it = new QTableWidgetItem(cell.text);
                if (cell.image >= 0 && cell.image < int(fImageList->size()))
                    it->setIcon((*fImageList)[size_t(cell.image)]);
                QFont f = font();
                f.setBold(r == 0);
                f.setStrikeOut(r > 0 && cell.style == TStyle::Finished);
                it->setFont(f);
                if (r > 0 || TPolicy::kColourCaptions) {
                    const uint32_t bgr = StyleColor(cell.style);
                    it->setForeground(QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
                }
                setItem(r, c, it);
            }
        }
    }

private:
    // Kinds of a job: a fixed interval or a measurement table.
    static constexpr int kKindInterval = 1;
    static constexpr int kKindTable = 2;
};
