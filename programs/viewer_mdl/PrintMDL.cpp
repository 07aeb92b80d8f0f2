/*
 * Prints the logger's event list as a paged table with five columns. PrintReport opens the
 * document, derives rows per page and page count from the printable height, and draws heading,
 * page number and column titles anew on each page. ReportRow turns one log item into its cells and
 * leaves the last one to ReportActionText, which picks the wording by the kind of entry. Times
 * pass through Shown, so they follow the target's UTC setting.
 */
#include "programs/viewer_mdl/PrintMDL.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVFileDecl.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVIDString.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"
#include "views/KVGraphPaint.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStringDecoder>

#include <algorithm>

namespace Viewer::MDL {

namespace {

constexpr int kReportTop = 200, kReportRow = 40, kReportReserve = 250;
constexpr uint32_t kTimeFlag = 0x80000000u;

QString L(const char *de, const char *en) { return LangText(QString::fromUtf8(de), QString::fromUtf8(en)); }

// Through the print component, which scales the point size to the device.
void SetFont(TKVPrint &p, int points, bool bold) {
    // Starts from the print component's current font, so only weight and size change and the
    // family stays.
    QFont f = p.Font();
    f.setBold(bold);
    f.setPointSize(points);
    p.SetFont(f);
}

// Clears the top bit before converting, so 0x80000010 is treated as 0x10. UTC targets are shown in
// local time, others as recorded.
TDateTime Shown(const TKVTarget_MDLV2 &t, uint32_t aTime) {
    aTime &= ~kTimeFlag;
    return t.IsUTC() ? DevTimeUTCToLocal(aTime) : DevTimeToDateTime(aTime);
}

} // namespace

// A height of 1000 gives (1000 - 250) / 40 = 18 rows. The lower limit of 1 keeps a very small page
// from giving zero or negative rows.
int ReportRowsPerPage(int h) { return std::max(1, (h - kReportReserve) / kReportRow); }
// Rounds up: 40 items at 18 rows give 2 full pages plus one for the remaining 4. An empty list
// gives 0 pages.
int ReportPageCount(int n, int r) { return n <= 0 || r <= 0 ? 0 : n / r + (n % r > 0 ? 1 : 0); }

QString ReportActionText(const TKVFileLOGItem &aItem, const TKVTarget_MDLV2 &t) {
    // The second time of an interval change lies at bytes 9..12; a table
    // change keeps it at bytes 8..11, after its one-byte action code.
    const uint32_t second = uint32_t(aItem.What() == 5 ? aItem.TimeMDL() : aItem.ActionTime());
    // A second time of zero counts as not set, and the entry's own time is shown in its place.
    const QString when =
        kvplatform::FormatDateTime(QStringLiteral("dd.mm.yy, hh:nn:ss"), Shown(t, second ? second : aItem.Time()));
    switch (aItem.What()) {
    case 0: return LogActionToTextMDL(aItem.ActionMDL());
    case 1: return LogIntervalToStrMDL(aItem.ActionMDL(), aItem.ActionParam(), when);
    case 2: {
        // Bytes 7..30, as the logger wrote them; zero bytes are padding.
        QByteArray text(reinterpret_cast<const char *>(aItem.raw.data()) + 7, 24);
        text.replace('\0', QByteArray());
        return QStringDecoder("windows-1252").decode(text);
    }
    case 5: return LogMesTableToStrMDL(aItem.ActionMDL(), when, aItem.TextMDL().remove(QChar(0)));
    default: return L("unbekannte Aktion", "unknown action");
    }
}

// Returns the cells in the order of the column titles in PrintReport, which indexes both lists
// with the same column number. Numbering starts at 1.
QStringList ReportRow(int aIndex, const TKVFileLOGItem &aItem, const TKVTarget_MDLV2 &t) {
    const TDateTime shown = Shown(t, aItem.Time());
    return {QString::number(aIndex + 1), kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy"), shown),
            kvplatform::FormatDateTime(QStringLiteral("hh:nn:ss"), shown), WordToUserID(aItem.User()),
            ReportActionText(aItem, t)};
}

// If the document cannot be opened, nothing is printed and EndDoc is not called. An empty list
// still opens and closes a document, but draws nothing.
void PrintReport(TKVPrint &p, const std::vector<TKVFileLOGItem> &aItems, const TKVTarget_MDLV2 &t,
                 const QString &aHeading) {
    const int items = int(aItems.size());
    if (!p.BeginDoc())
        return;
    // The printable height is known once the document is open.
    const int R = ReportRowsPerPage(p.PrintHeight());
    const int P = ReportPageCount(items, R);
    QPainter *c = p.Canvas();
    // The time, identifier and action columns stand a little further right
    // than 300, 500 and 600: a 10-point date is wider than 200 units.
    const int xs[] = {0, 100, 330, 520, 620};
    const QStringList head = {L("Nr.", "No."), L("Datum", "Date"), L("Uhrzeit", "Time"), QStringLiteral("ID"),
                              L("Aktion", "Action")};
    if (c) {
        KVGraphDeclKVL::SetGraphFont(*c, QFontDatabase::families());
        p.SelectFont(c->font());
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        for (int k = 0; k < P; ++k) {
            SetFont(p, 16, true);
            kvviews::TextOutTop(*c, 0, 0, L("Protokoll der Aufzeichnung", "Report of the recording"));
            SetFont(p, 10, false);
            kvviews::TextOutTop(*c, 0, 60, aHeading);
            SetFont(p, 10, true);
            kvviews::TextOutTop(*c, 0, 100, L("Seite", "Page") + QLatin1Char(' ') + QString::number(k + 1));
            for (int col = 0; col < 5; ++col)
                kvviews::TextOutTop(*c, xs[col], 150, head[col]);
            SetFont(p, 10, false);
            // With 18 rows per page and 25 items, the second page (k = 1) covers items 18 to 24.
            for (int i = k * R; i < std::min(items, k * R + R); ++i) {
                const QStringList row = ReportRow(i, aItems[size_t(i)], t);
                // The row position restarts on each page: item 20 is the third row of the second
                // page, at 200 + 40 * 2 = 280.
                const int y = kReportTop + kReportRow * (i - k * R);
                for (int col = 0; col < 5; ++col)
                    kvviews::TextOutTop(*c, xs[col], y, row[col]);
            }
            // Only between pages, so no blank sheet follows the last one.
            if (k < P - 1)
                p.NewPage();
        }
    }
    p.EndDoc();
}

} // namespace Viewer::MDL
