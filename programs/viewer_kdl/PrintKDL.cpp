#include "programs/viewer_kdl/PrintKDL.h"

#include "base/KVPad.h"
#include "base/KVPrinter.h"
#include "device/KVGraphDeclKVL.h"
#include "programs/viewer_kdl/OptionsTabDlg.h"
#include "programs/viewer_kdl/Strings.h"
#include "views/KVGraphPaint.h"
#include "views/KVGrid.h"
#include "views/KVPrintDlg.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace Viewer::KDL {

namespace {

constexpr int kTableTop = 130, kTableRow = 25, kTableReserve = 150;
constexpr int kLogTop = 200, kLogRow = 40, kLogReserve = 250;

// Through the print component, which scales the point size to the device.
void SetFont(TKVPrint &p, int points, bool bold) {
    QFont f = p.Font();
    f.setBold(bold);
    f.setPointSize(points);
    p.SetFont(f);
}

// The printable height the next document will have (the component knows it
// only once a document is open).
int NextPrintHeight(const TKVPrint &p) {
    return TKVPrint::ComputeLayout(p.DeviceCaps(), p.Scaling(), p.MarginLeft(), p.MarginTop(), p.MarginRight(),
                                   p.MarginBottom())
        .PrintHeight;
}

} // namespace

int TableRowsPerPage(int h) { return std::max(1, (h - kTableReserve) / kTableRow); }
int LogRowsPerPage(int h) { return std::max(1, (h - kLogReserve) / kLogRow); }
int PageCount(int n, int r) { return n <= 0 ? 0 : n / r + (n % r > 0 ? 1 : 0); }

int TableColumnWidth(int k) {
    switch (k) {
    case kColIndex: return 100;
    case kColDate:
    case kColTime: return 150;
    case kColTimeOffs:
    case kColTimeDiff: return 120;
    case 36: return 150;
    case kColValue: return 200;
    case kColRaw: return 100;
    case kColLogUser: return 50;
    default: return 0; // the log text takes the rest of the line
    }
}

void PrintTable(TKVPrint &p, TKVGridDTA &g, const QString &aHeading, bool (*aAsk)(int)) {
    const int records = std::max(0, g.RowCount() - 1);
    const int R = TableRowsPerPage(NextPrintHeight(p));
    const int P = PageCount(records, R);
    if (P >= 10 && aAsk && !aAsk(P))
        return;
    if (!p.BeginDoc()) {
        ShowPrintError(p);
        return;
    }
    QPainter *c = p.Canvas();
    if (c) {
        KVGraphDeclKVL::SetGraphFont(*c, QFontDatabase::families());
        p.SelectFont(c->font());
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        // Each column is as wide as its kind asks, or as its widest heading
        // line or value plus a gap, so that neighbouring headings never run
        // together. The log text (width 0) takes the rest of the line.
        std::vector<int> widths(size_t(std::max(0, g.ColCount())));
        {
            SetFont(p, 8, false);
            const QFontMetrics plain = c->fontMetrics();
            const int gap = plain.horizontalAdvance(QStringLiteral("MM"));
            for (int col = 0; col < g.ColCount(); ++col) {
                int w = TableColumnWidth(g.PadList[size_t(col)]->iWhat);
                if (w > 0) {
                    const QStringList lines = g.CellText(col, 0).split(QLatin1Char('\n'));
                    for (int l = 0; l < std::min<int>(3, int(lines.size())); ++l)
                        w = std::max(w, plain.horizontalAdvance(lines[l]) + gap);
                    for (int i = 1; i <= records; ++i)
                        w = std::max(w, plain.horizontalAdvance(g.CellText(col, i).trimmed()) + gap);
                }
                widths[size_t(col)] = w;
            }
        }
        for (int k = 0; k < P; ++k) {
            SetFont(p, 10, true);
            kvviews::TextOutTop(*c, 0, 0, aHeading);
            kvviews::TextOutTop(*c, 0, p.PrintHeight() - 25, Strings::PageOf(k + 1, P));
            SetFont(p, 8, false);
            int x = 0;
            for (int col = 0; col < g.ColCount(); ++col) {
                const QStringList lines = g.CellText(col, 0).split(QLatin1Char('\n'));
                for (int l = 0; l < std::min<int>(3, int(lines.size())); ++l)
                    kvviews::TextOutTop(*c, x, 40 + 25 * l, lines[l]);
                x += widths[size_t(col)];
            }
            int y = kTableTop;
            for (int i = k * R; i < std::min(records, k * R + R); ++i) {
                x = 0;
                for (int col = 0; col < g.ColCount(); ++col) {
                    kvviews::TextOutTop(*c, x, y, g.CellText(col, i + 1).trimmed());
                    x += widths[size_t(col)];
                }
                y += kTableRow;
            }
            if (k < P - 1)
                p.NewPage();
        }
    }
    if (!p.EndDoc())
        ShowPrintError(p);
}

void PrintLog(TKVPrint &p, const TKVGridLOG &g, bool aAdmin, const QString &aHeading) {
    const int items = g.rowCount();
    const int R = LogRowsPerPage(NextPrintHeight(p));
    const int P = PageCount(items, R);
    if (!p.BeginDoc()) {
        ShowPrintError(p);
        return;
    }
    QPainter *c = p.Canvas();
    // Columns of the log grid: number, (time digits for administrators),
    // date, time, user id, entry.
    const int skip = aAdmin ? 1 : 0;
    int xs[] = {0, 100, 300, 500, 600};
    if (c) {
        KVGraphDeclKVL::SetGraphFont(*c, QFontDatabase::families());
        p.SelectFont(c->font());
        c->setPen(QPen(Qt::black, 1));
        // A column starts where the widest text of the one before it ends
        // (headings bold, entries plain) plus a gap, and never left of its
        // usual place: a date and a time never run together, whatever the
        // printer's font.
        int widths[5] = {};
        for (const bool bold : {true, false}) {
            SetFont(p, 10, bold);
            const QFontMetrics fm = c->fontMetrics();
            for (int i = bold ? 0 : 1; i <= (bold ? 0 : items); ++i)
                for (int col = 0; col < 4; ++col)
                    widths[col] = std::max(widths[col], fm.horizontalAdvance(g.Cells(col == 0 ? 0 : col + skip, i)));
        }
        const int gap = c->fontMetrics().horizontalAdvance(QStringLiteral("MM"));
        for (int col = 1; col < 5; ++col)
            xs[col] = std::max(xs[col], xs[col - 1] + widths[col - 1] + gap);
        for (int k = 0; k < P; ++k) {
            SetFont(p, 16, true);
            kvviews::TextOutTop(*c, 0, 0, Strings::LogHeading());
            SetFont(p, 10, false);
            kvviews::TextOutTop(*c, 0, 60, aHeading);
            SetFont(p, 10, true);
            kvviews::TextOutTop(*c, 0, 100, Strings::PageText() + QLatin1Char(' ') + QString::number(k + 1));
            for (int col = 0; col < 5; ++col)
                kvviews::TextOutTop(*c, xs[col], 150, g.Cells(col == 0 ? 0 : col + skip, 0));
            SetFont(p, 10, false);
            for (int i = k * R; i < std::min(items, k * R + R); ++i) {
                const int y = kLogTop + kLogRow * (i - k * R);
                for (int col = 0; col < 5; ++col)
                    kvviews::TextOutTop(*c, xs[col], y, g.Cells(col == 0 ? 0 : col + skip, i + 1));
            }
            if (k < P - 1)
                p.NewPage();
        }
    }
    if (!p.EndDoc())
        ShowPrintError(p);
}

} // namespace Viewer::KDL
