/*
 * Turns the image of a logger into labels and tables: identity, recording state and control jobs
 * on one page, a header copied from it, tables of the analog and digital inputs, an overview with
 * a column per probe channel, and the log text. TLoggerPage decides what is shown in which
 * recording state; TOverviewHeader copies its labels, so the logger page must be brought up to
 * date first. Tables and overview columns work in two steps: building lays out rows or panels,
 * updating writes the current values into them. When the number of inputs or their settings
 * change, the building step has to run again.
 */
#include "programs/multilogger/StatusPages.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/ProbePages.h"
#include "views/KVGridCtrl_MDLV2.h"
#include "views/KVModulePictures.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace MultiV2 {

namespace {

// Raw analog values from here up are not converted; UpdateGridAI shows "-" for them.
constexpr int32_t kNoValue = 65520;
// Pixels added to the measured text width, so that text does not touch the cell borders.
constexpr int kCellPadding = 12;
// Plain text, so that markup characters in names from the logger or the recording are shown
// literally.
QLabel *Value(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Creates the item on first use and afterwards changes its text alone, so a font set on the cell
// survives. The flags leave out editing, which makes the cells read-only; the table owns the
// items.
void SetCell(QTableWidget &g, int row, int col, const QString &text) {
    auto *it = g.item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        g.setItem(row, col, it);
    }
    it->setText(text);
}

// The captions are ordinary cells in row 0, as the table's own headers are hidden. The row count
// therefore includes the caption row, callers pass channels + 1, and channel data begins in row 1.
// There must be at least as many widths as captions.
void Header(QTableWidget &g, const QStringList &captions, const QList<int> &widths, int rows) {
    // Drops the old items too, so that cells of an earlier logger do not show through where the
    // new rows leave gaps.
    g.clear();
    g.setColumnCount(int(captions.size()));
    g.setRowCount(rows);
    g.horizontalHeader()->hide();
    g.verticalHeader()->hide();
    for (int c = 0; c < captions.size(); ++c) {
        SetCell(g, 0, c, captions[c]);
        QFont f = g.font();
        f.setBold(true);
        g.item(0, c)->setFont(f);
        // At least as wide as the caption in bold, so that no heading is cut.
        g.setColumnWidth(c, std::max(widths[c], QFontMetrics(f).horizontalAdvance(captions[c]) + kCellPadding));
    }
}

// Widens the columns to what the rows hold once they are filled; never
// narrower than before.
void FitColumns(QTableWidget &g) {
    for (int c = 0; c < g.columnCount(); ++c) {
        int w = g.columnWidth(c);
        // Row 0 is left out because Header has already measured the captions in their bold font.
        for (int r = 1; r < g.rowCount(); ++r)
            if (const QTableWidgetItem *it = g.item(r, c))
                w = std::max(w, g.fontMetrics().horizontalAdvance(it->text()) + kCellPadding);
        g.setColumnWidth(c, w);
    }
}

// Limits the decimals from the image to 0 to 9, so a setting of 12 gives nine places. With one
// decimal, 21.456 becomes "21.5".
QString Fixed(double v, int prec) { return QString::number(v, 'f', std::clamp(prec, 0, 9)); }

} // namespace

// The first colour is for the text, the second for the background; ShowRecordingStatus unpacks
// them in that order. States 4 and 5, the two in which a next measurement is shown, are blue and
// green.
std::pair<QColor, QColor> StatusColours(int aRecStatus) {
    switch (aRecStatus) {
    case 0: return {Qt::gray, QColor(192, 192, 192)};
    case 1:
    case 7: return {Qt::black, Qt::red};
    case 2:
    case 3:
    case 6: return {Qt::black, Qt::yellow};
    case 4: return {Qt::white, Qt::blue};
    case 5: return {Qt::black, QColor(0, 255, 0)};
    default: return {Qt::black, Qt::black};
    }
}

// Creates empty labels and the control grid; the Show methods fill them later. The two overview
// headers of the program read these labels directly, so a label removed here must be removed there
// as well.
TLoggerPage::TLoggerPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabRecord"));
    auto *lay = new QVBoxLayout(this);
    Sub = new QTabWidget(this);
    // Created without a parent, because addTab at the end makes it a page of Sub. The same goes
    // for TabRecCtrl.
    TabStatus = new QWidget;
    auto *sl = new QVBoxLayout(TabStatus);
    auto *ident = new QFormLayout;
    LabelTabMainTypeID = Value(TabStatus, "LabelTabMainTypeID");
    LabelTabMDLSerID = Value(TabStatus, "LabelTabMDLSerID");
    LabelTabMdlIDName = Value(TabStatus, "LabelTabMdlIDName");
    LabelTabMainWinConID = Value(TabStatus, "LabelTabMainWinConID");
    LabelTabMainVersion = Value(TabStatus, "LabelTabMainVersion");
    LabelTabMainOS = Value(TabStatus, "LabelTabMainOS");
    PanelTabMDLStatus = Value(TabStatus, "PanelTabMDLStatus");
    // A label does not paint its background by default; without this the state colour would be
    // missing.
    PanelTabMDLStatus->setAutoFillBackground(true);
    PanelTabMDLStatus->setAlignment(Qt::AlignCenter);
    PanelTabMDLStatus->setMinimumWidth(200);
    PanelTabMDLStatus->setMaximumWidth(320); // a status, not a bar across the page
    ident->addRow(LangText("Typ:", "Type:"), LabelTabMainTypeID);
    ident->addRow(LangText("Seriennummer:", "Serial number:"), LabelTabMDLSerID);
    ident->addRow(LangText("Name:", "Name:"), LabelTabMdlIDName);
    ident->addRow(LangText("Verbindungs-ID:", "Connection id:"), LabelTabMainWinConID);
    ident->addRow(LangText("Firmware:", "Firmware:"), LabelTabMainVersion);
    ident->addRow(LangText("Betriebssystem:", "Operating system:"), LabelTabMainOS);
    ident->addRow(LangText("Status:", "Status:"), PanelTabMDLStatus);
    LabelTabMDLSystime = Value(TabStatus, "LabelTabMDLSystime");
    LabelTabMDLCountdown = Value(TabStatus, "LabelTabMDLCountdown");
    ident->addRow(LangText("Logger-Zeit:", "Logger time:"), LabelTabMDLSystime);
    ident->addRow(LangText("Nächste Messung in:", "Next measurement in:"), LabelTabMDLCountdown);
    sl->addLayout(ident);
    GroupRecData = new QGroupBox(LangText("Aufzeichnung", "Recording"), TabStatus);
    GroupRecData->setObjectName(QStringLiteral("GroupRecData"));
    auto *rec = new QFormLayout(GroupRecData);
    LabelUser = Value(GroupRecData, "LabelUser");
    LabelTabMdlRecName = Value(GroupRecData, "LabelTabMdlRecName");
    LabelTabMdlTSName = Value(GroupRecData, "LabelTabMdlTSName");
    LabelTabMdlMPName = Value(GroupRecData, "LabelTabMdlMPName");
    LabelTabMdlRecNo = Value(GroupRecData, "LabelTabMdlRecNo");
    LabelTimeFirst = Value(GroupRecData, "LabelTimeFirst");
    LabelTimeLast = Value(GroupRecData, "LabelTimeLast");
    LabelTimeNext = Value(GroupRecData, "LabelTimeNext");
    LabelTabMDLNumOfRec = Value(GroupRecData, "LabelTabMDLNumOfRec");
    LabelTabMdlCtrlType = Value(GroupRecData, "LabelTabMdlCtrlType");
    LabelTabMDLCtrl = Value(GroupRecData, "LabelTabMDLCtrl");
    rec->addRow(LangText("Benutzer:", "User:"), LabelUser);
    rec->addRow(LangText("Aufzeichnung:", "Recording:"), LabelTabMdlRecName);
    rec->addRow(LangText("Messfeld:", "Measuring field:"), LabelTabMdlTSName);
    rec->addRow(LangText("Messstelle:", "Measuring point:"), LabelTabMdlMPName);
    // The empty caption keeps the internal number in the value column, below the names it belongs
    // to.
    rec->addRow(QString(), LabelTabMdlRecNo);
    rec->addRow(LangText("Erste Messung:", "First measurement:"), LabelTimeFirst);
    rec->addRow(LangText("Letzte Messung:", "Last measurement:"), LabelTimeLast);
    rec->addRow(LangText("Nächste Messung:", "Next measurement:"), LabelTimeNext);
    rec->addRow(LangText("Anzahl Messungen:", "Number of records:"), LabelTabMDLNumOfRec);
    rec->addRow(LangText("Steuerung:", "Control:"), LabelTabMdlCtrlType);
    rec->addRow(QString(), LabelTabMDLCtrl);
    sl->addWidget(GroupRecData);
    sl->addStretch(1);
    TabRecCtrl = new QWidget;
    TabRecCtrl->setObjectName(QStringLiteral("TabRecCtrl"));
    auto *cl = new QVBoxLayout(TabRecCtrl);
    auto *counts = new QFormLayout;
    LabelCtrlMax = Value(TabRecCtrl, "LabelCtrlMax");
    LabelCtrlFree = Value(TabRecCtrl, "LabelCtrlFree");
    LabelControlNext = Value(TabRecCtrl, "LabelControlNext");
    counts->addRow(LangText("Aufträge maximal:", "Jobs at most:"), LabelCtrlMax);
    counts->addRow(LangText("Aufträge frei:", "Jobs free:"), LabelCtrlFree);
    counts->addRow(LangText("Nächste Messung:", "Next measurement:"), LabelControlNext);
    LabelCtrlSystime = Value(TabRecCtrl, "LabelCtrlSystime");
    counts->addRow(LangText("Logger-Zeit:", "Logger time:"), LabelCtrlSystime);
    GridCtrl = new TKVGridCtrl_MDLV2(TabRecCtrl);
    GridCtrl->setObjectName(QStringLiteral("GridCtrl"));
    // Interval, table, two spare places, the running job.
    for (const char *icon : {"check-val", "opt-val", "options", "options", "read"})
        CtrlImages.push_back(ToolIcon(QString::fromLatin1(icon), kIconGroupBlue));
    // The grid is given a pointer to the list, not a copy, so CtrlImages has to exist as long as
    // the grid uses it. The icons are told apart by position, which is why the order above must
    // stay.
    GridCtrl->fImageList = &CtrlImages;
    cl->addLayout(counts);
    cl->addWidget(GridCtrl, 1);
    Sub->addTab(TabStatus, LangText("&1-Status", "&1-Status"));
    Sub->addTab(TabRecCtrl, LangText("&2-Steuerung", "&2-Control"));
    lay->addWidget(Sub);
}

// Depends on the device data alone and not on the recording state, so it can run before a
// recording is known.
void TLoggerPage::ShowDeviceIdentity(const TKVTarget_MDLV2 &t) {
    LabelTabMainTypeID->setText(TypeIDToModelCode(t.MAIN.iTypeID));
    LabelTabMDLSerID->setText(QString::number(t.MAIN.iSerialID));
    LabelTabMdlIDName->setText(t.MAIN.sNameID);
    // Sixteen hexadecimal digits with leading zeros: 0x1A2B is shown as 0000000000001A2B. The
    // unsigned cast keeps a set top bit from being shown as a minus sign.
    LabelTabMainWinConID->setText(
        QStringLiteral("%1").arg(quint64(t.MAIN.i64WinConID), 16, 16, QLatin1Char('0')).toUpper());
    LabelTabMainVersion->setText(t.MAIN.sVersion);
    LabelTabMainOS->setText(t.MAIN.sOSVersion);
}

// Sets the state panel and the times; the names come from ShowRecordingNames and the control job
// from ShowControlState. Headers that mirror this page have to be refreshed after all three.
void TLoggerPage::ShowRecordingStatus(const TKVTarget_MDLV2 &t) {
    const int status = t.STATUS.iRecStatus;
    const auto [font, back] = StatusColours(status);
    // Starts from the panel's own palette so that its other colours stay. The text colour set here
    // also replaces the grey that MarkStatusOutdated may have left on the panel.
    QPalette p = PanelTabMDLStatus->palette();
    p.setColor(QPalette::WindowText, font);
    p.setColor(QPalette::Window, back);
    PanelTabMDLStatus->setPalette(p);
    PanelTabMDLStatus->setText(RecStatusToText(status));
    // From state 2 on there is recording data to show. Below that the whole group disappears, so
    // the first and last times need not be cleared.
    GroupRecData->setVisible(status >= 2);
    if (status >= 2) {
        // Zero gives an empty text, and so does a value with the top bit set, as it turns negative
        // in the signed comparison: 0xFFFFFFFF becomes -1.
        const auto time = [&t](uint32_t v) { return int32_t(v) <= 0 ? QString() : DevTimeLocalText(v, t.IsUTC()); };
        LabelTimeFirst->setText(time(t.TIME.First));
        LabelTimeLast->setText(time(t.TIME.Last));
    }
    // Only in states 4 and 5 are the next measurement and the record count shown; otherwise both
    // are emptied, although the group may still be visible.
    const bool running = status == 4 || status == 5;
    LabelTimeNext->setText(running ? DevTimeLocalText(t.TIME.Next, t.IsUTC()) : QString());
    // The control tab repeats the next measurement. Copying the finished text keeps both tabs
    // alike.
    LabelControlNext->setText(LabelTimeNext->text());
    LabelTabMDLNumOfRec->setText(running ? QString::number(t.READ.iNumOfRec) : QString());
}

// Uses the same limit of state 2 as ShowRecordingStatus. Here the texts are emptied as well,
// because the headers copy these labels and do not see that the group is hidden.
void TLoggerPage::ShowRecordingNames(const TKVTarget_MDLV2 &t) {
    const bool shown = t.STATUS.iRecStatus >= 2;
    GroupRecData->setVisible(shown);
    LabelUser->setText(shown ? t.READ.User : QString());
    LabelTabMdlRecName->setText(shown ? t.READ.Name : QString());
    LabelTabMdlTSName->setText(shown ? t.READ.TS_Name : QString());
    LabelTabMdlMPName->setText(shown ? t.READ.MP_Name : QString());
    LabelTabMdlRecNo->setText(
        shown ? LangText("Interne Nummer: ", "Internal number: ") + QString::number(t.READ.iRecCounter) : QString());
}

// Below state 2 the control tab is hidden and its texts emptied. From state 2 on the job grid is
// shown, and in state 5 with a valid active job also the kind of control.
void TLoggerPage::ShowControlState(TKVTarget_MDLV2 &t) {
    const int status = t.STATUS.iRecStatus;
    const int tab = Sub->indexOf(TabRecCtrl);
    if (status < 2) {
        // The tab is hidden, not removed, so it keeps its place and can simply be shown again.
        Sub->setTabVisible(tab, false);
        for (QLabel *l : {LabelTabMdlCtrlType, LabelTabMDLCtrl, LabelCtrlMax, LabelCtrlFree})
            l->clear();
        return;
    }
    // Only a control index inside the list names a control job.
    const bool active =
        t.READ.iActiveCtrl >= 0 && t.READ.iActiveCtrl < t.READ.iNumOfCtrl && t.READ.iActiveCtrl < kMaxCtrl_MDL;
    // The active index has been checked against both the job count and the array limit, so it can
    // be used as an index into CTRL here.
    if (status == 5 && active) {
        const TControlMDL &c = t.READ.CTRL[size_t(t.READ.iActiveCtrl)];
        // Option 2 is a measurement table, shown by its name; any other value is taken as an
        // interval, with DELTA in seconds shown as a duration.
        if (c.iOptions == 2) {
            LabelTabMdlCtrlType->setText(LangText("Messtabelle", "Measurement table"));
            LabelTabMDLCtrl->setText(c.Name);
        } else {
            LabelTabMdlCtrlType->setText(LangText("Messintervall", "Measurement interval"));
            LabelTabMDLCtrl->setText(SecondsToDurationStr(int32_t(c.DELTA)));
        }
    } else {
        LabelTabMdlCtrlType->clear();
        LabelTabMDLCtrl->clear();
    }
    Sub->setTabVisible(tab, true);
    // Has to come before Refresh, so that the grid draws the newly calculated times. This call
    // changes the target, which is why it is not passed as const.
    t.CalculateCtrlTimes();
    // The grid keeps the address of the target, which must therefore outlive the grid's use of it.
    GridCtrl->fTarget = &t;
    GridCtrl->Refresh();
    // With room for 20 jobs and 3 in the list, 17 are shown as free. Without an active job the
    // counts are emptied if the index is negative or the list is empty; an index beyond a filled
    // list, such as 5 with 3 jobs, leaves them as they were.
    if (active) {
        LabelCtrlMax->setText(QString::number(t.READ.MaxCtrl));
        LabelCtrlFree->setText(QString::number(t.READ.MaxCtrl - t.READ.iNumOfCtrl));
    } else if (t.READ.iActiveCtrl < 0 || t.READ.iNumOfCtrl <= 0) {
        LabelCtrlMax->clear();
        LabelCtrlFree->clear();
    }
}

// Greys the text and keeps the last known values readable. The background of the state panel
// stays, since only the text role of the palette changes.
void TLoggerPage::MarkStatusOutdated() {
    for (QLabel *l : {LabelUser, PanelTabMDLStatus, LabelTabMDLNumOfRec, LabelTimeFirst, LabelTimeLast, LabelTimeNext,
                      LabelControlNext}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(p);
    }
}

namespace {
// The tool tip repeats the text, so that a name too long for its column can still be read in full.
void Mirror(QLabel *aTo, const QLabel *aFrom) {
    aTo->setText(aFrom->text());
    aTo->setPalette(aFrom->palette());
    aTo->setToolTip(aFrom->text());
}
} // namespace

// The grid has seven columns: the logger in column 0 and three pairs of caption and value in
// columns 1 to 6. Row 0 holds the status, rows 1 to 3 the recording.
TOverviewHeader::TOverviewHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PanelTabHPCHeader"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(1);
    // Left: the logger, its serial number large, its name below.
    auto *logger = new QLabel(LangText("Datenlogger", "Data logger"), this);
    LabelTabHPCSerID = Value(this, "LabelTabHPCSerID");
    QFont big = LabelTabHPCSerID->font();
    big.setPointSize(20);
    big.setBold(true);
    LabelTabHPCSerID->setFont(big);
    LabelTabHPCNameID2 = Value(this, "LabelTabHPCNameID2");
    grid->addWidget(logger, 0, 0);
    // The large serial number spans rows 1 and 2, so that its height does not stretch a single row
    // of the recording beside it.
    grid->addWidget(LabelTabHPCSerID, 1, 0, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(LabelTabHPCNameID2, 3, 0);
    // Right: the status across, then the recording in three pairs a row.
    PanelTabHPCStatus = Value(this, "PanelTabHPCStatus");
    PanelTabHPCStatus->setAutoFillBackground(true);
    PanelTabHPCStatus->setAlignment(Qt::AlignCenter);
    PanelTabHPCStatus->setMinimumWidth(200);
    QFont bold = PanelTabHPCStatus->font();
    bold.setBold(true);
    PanelTabHPCStatus->setFont(bold);
    grid->addWidget(PanelTabHPCStatus, 0, 1, 1, 6);
    LabelTabHPCRecName = Value(this, "LabelTabHPCRecName");
    LabelTabHPCTSName = Value(this, "LabelTabHPCTSName");
    LabelTabHPCMPName = Value(this, "LabelTabHPCMPName");
    LabelTabHPCRecNo = Value(this, "LabelTabHPCRecNo");
    LabelTabHPCNext = Value(this, "LabelTabHPCNext");
    LabelTabHPCNumOfRec = Value(this, "LabelTabHPCNumOfRec");
    LabelTabHPCCtrltype = Value(this, "LabelTabHPCCtrltype");
    LabelTabHPCCtrl = Value(this, "LabelTabHPCCtrl");
    // An entry without a label leaves its place free. The one in the last row is taken afterwards
    // by the internal number, two columns wide; the one in the middle row stays blank.
    const std::pair<QString, QLabel *> cells[3][3] = {
        {{LangText("Aufzeichnung:", "Recording:"), LabelTabHPCRecName},
         {LangText("Messfeld:", "Measuring field:"), LabelTabHPCTSName},
         {LangText("Messstelle:", "Measuring point:"), LabelTabHPCMPName}},
        {{LangText("Nächste Messung:", "Next measurement:"), LabelTabHPCNext},
         {LangText("Anzahl Messungen:", "Number of records:"), LabelTabHPCNumOfRec},
         {QString(), nullptr}},
        {{LangText("Steuerung:", "Control:"), LabelTabHPCCtrltype},
         {QString(), LabelTabHPCCtrl},
         {QString(), nullptr}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (!cells[r][c].second)
                continue;
            auto *caption = new QLabel(cells[r][c].first, this);
            caption->setFont(bold);
            // The offsets skip the status row and the logger column: the measuring point (r 0, c
            // 2) lands in row 1, columns 5 and 6.
            grid->addWidget(caption, r + 1, 1 + 2 * c);
            grid->addWidget(cells[r][c].second, r + 1, 2 + 2 * c);
        }
    // The internal number under the measuring point, over caption and value.
    grid->addWidget(LabelTabHPCRecNo, 3, 5, 1, 2);
    // The three value columns share the spare width 2 : 2 : 1, while the captions keep the width
    // they need.
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(4, 2);
    grid->setColumnStretch(6, 1);
}

// Copies text and colours as they stand, so it has to be called again after each change of the
// logger page.
void TOverviewHeader::ShowFrom(const TLoggerPage &l) {
    Mirror(LabelTabHPCSerID, l.LabelTabMDLSerID);
    Mirror(LabelTabHPCNameID2, l.LabelTabMdlIDName);
    Mirror(PanelTabHPCStatus, l.PanelTabMDLStatus);
    Mirror(LabelTabHPCRecName, l.LabelTabMdlRecName);
    Mirror(LabelTabHPCTSName, l.LabelTabMdlTSName);
    Mirror(LabelTabHPCMPName, l.LabelTabMdlMPName);
    Mirror(LabelTabHPCRecNo, l.LabelTabMdlRecNo);
    Mirror(LabelTabHPCNext, l.LabelTimeNext);
    Mirror(LabelTabHPCNumOfRec, l.LabelTabMDLNumOfRec);
    Mirror(LabelTabHPCCtrltype, l.LabelTabMdlCtrlType);
    Mirror(LabelTabHPCCtrl, l.LabelTabMDLCtrl);
}

// Besides the texts, the palettes go back to the inherited ones, so that the state colour of the
// last logger does not remain on an empty header.
void TOverviewHeader::Clear() {
    for (QLabel *x : {PanelTabHPCStatus, LabelTabHPCSerID, LabelTabHPCNameID2, LabelTabHPCNext, LabelTabHPCNumOfRec,
                      LabelTabHPCRecName, LabelTabHPCTSName, LabelTabHPCMPName, LabelTabHPCRecNo, LabelTabHPCCtrltype,
                      LabelTabHPCCtrl}) {
        x->clear();
        x->setPalette(QPalette());
    }
}

// Fills what stays fixed between measurements. Columns 3, 9 and 10 are left to UpdateGridAI, and
// column 7 is a narrow gap. Analog channels are numbered from 0, unlike the digital ones.
void BuildGridAI(QTableWidget &g, const TKVTarget_MDLV2 &t) {
    Header(g,
           {LangText("Kan.", "Ch."), LangText("Aufz.", "Rec."), QStringLiteral("Sensor"),
            LangText("Messwert", "Measured value"), LangText("Einheit", "Unit"), LangText("von", "from"),
            LangText("bis", "to"), QString(), LangText("Typ", "Type"), LangText("Rohwert", "Raw value"),
            QStringLiteral("Digital"), QStringLiteral("Digits"), QStringLiteral("RangeMin"), QStringLiteral("RangeMax"),
            QStringLiteral("Median")},
           {30, 30, 150, 60, 60, 60, 60, 5, 50, 50, 50, 50, 55, 55, 55}, t.NumAI() + 1);
    // Bit 0 of the options decides whether the median column is filled at all. With it set, 0 is
    // shown as off and any other value as its number.
    const bool median = t.STATUS.iOptions & 1;
    for (int i = 0; i < t.NumAI(); ++i) {
        const TSenMDL &s = t.AI[size_t(i)];
        const int r = i + 1;
        SetCell(g, r, 0, QString::number(i));
        SetCell(g, r, 1, s.IsRec ? LangText("JA", "YES") : LangText("NEIN", "NO"));
        SetCell(g, r, 2, s.READ.sAlias);
        SetCell(g, r, 4, s.READ.sAliasUnit);
        SetCell(g, r, 5, QString::asprintf("%.2f", s.READ.dRangeMin));
        SetCell(g, r, 6, QString::asprintf("%.2f", s.READ.dRangeMax));
        SetCell(g, r, 8, SensorIDToSignalName(s.SensorID));
        SetCell(g, r, 11, QString::number(s.Digits));
        SetCell(g, r, 12, QString::number(s.RangeMin));
        SetCell(g, r, 13, QString::number(s.RangeMax));
        SetCell(g, r, 14,
                !median               ? QString()
                : s.READ.iMedian == 0 ? LangText("AUS", "OFF")
                                      : QString::number(s.READ.iMedian));
    }
    FitColumns(g);
}

// Needs a grid laid out by BuildGridAI. The check against the row count keeps it inside a grid
// that was built for fewer inputs.
void UpdateGridAI(QTableWidget &g, const TKVTarget_MDLV2 &t) {
    for (int i = 0; i < t.NumAI() && i + 1 < g.rowCount(); ++i) {
        const TSenMDL &s = t.AI[size_t(i)];
        const int r = i + 1;
        // A raw value of 65535, for instance, puts "-" into all three value columns, so that no
        // figure of the previous measurement stays behind.
        if (s.ValueDig >= kNoValue) {
            for (int c : {3, 9, 10})
                SetCell(g, r, c, QStringLiteral("-"));
            continue;
        }
        // The same raw value is shown in three stages: the final value in the channel's unit, the
        // sensor value before that, and the raw number. The first two use the channel's number of
        // decimals.
        SetCell(g, r, 3, Fixed(s.DigVal2EndVal(0, 0, s.ValueDig), s.READ.iPrec));
        SetCell(g, r, 9, Fixed(s.DigVal2SenVal(s.ValueDig), s.READ.iPrec));
        SetCell(g, r, 10, QString::number(s.ValueDig));
    }
    // Columns grow with longer values and do not shrink again, which keeps the table from jumping
    // at each measurement.
    FitColumns(g);
}

// Digital channels are numbered from 1, so here the number equals the row.
void BuildGridDI(QTableWidget &g, const TKVTarget_MDLV2 &t) {
    Header(g,
           {LangText("Kan.", "Ch."), LangText("Aufz.", "Rec."), LangText("Beschreibung", "Description"),
            LangText("Zustand", "State"), QString()},
           {30, 30, 150, 60, 60}, t.NumDI() + 1);
    for (int i = 0; i < t.NumDI(); ++i) {
        const TSenMDL &s = t.DI[size_t(i)];
        SetCell(g, i + 1, 0, QString::number(i + 1));
        SetCell(g, i + 1, 1, s.IsRec ? LangText("JA", "YES") : LangText("NEIN", "NO"));
        SetCell(g, i + 1, 2, s.READ.sAlias);
        // Not the actual state: the longer of the two texts is put in so that FitColumns makes the
        // column wide enough for either. With "open" and "closed" it is "closed". UpdateGridDI
        // writes the real state and does not fit the columns again.
        SetCell(g, i + 1, 3, s.READ.sAliasON.size() > s.READ.sAliasOFF.size() ? s.READ.sAliasON : s.READ.sAliasOFF);
    }
    FitColumns(g);
}

void UpdateGridDI(QTableWidget &g, const TKVTarget_MDLV2 &t) {
    for (int i = 0; i < t.NumDI() && i + 1 < g.rowCount(); ++i) {
        const TSenMDL &s = t.DI[size_t(i)];
        // Exactly 1 counts as on; any other value shows the text for off.
        SetCell(g, i + 1, 3, s.ValueDig == 1 ? s.READ.sAliasON : s.READ.sAliasOFF);
    }
}

namespace {
// Fixed width in pixels of each probe column, whatever the probe in it contains.
constexpr int kOverviewColumnWidth = 198;
// Width of the overview's first column (summary, clock, analog inputs).
constexpr int kOverviewFirstColumn = 176;

// A plain child widget does not fill its background by itself, so the colour needs the fill flag
// as well.
void GreyBackground(QWidget *w) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    w->setPalette(pal);
}
} // namespace

// Builds the frame once, with a place for each of the kChannels channels, whether or not a probe
// is connected. The contents are put in and taken out later by RebuildChannel and RebuildAI.
TOverviewPage::TOverviewPage(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("TabHPCScroll"));
    // The contents follow the size of the window and scroll once the window is smaller than they
    // need.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *overview = new QWidget;
    overview->setObjectName(QStringLiteral("TabHPC"));
    auto *outer = new QVBoxLayout(overview);
    outer->setContentsMargins(4, 4, 4, 4);
    Header = new TOverviewHeader(overview);
    outer->addWidget(Header);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    outer->addLayout(row, 1);

    auto *first = new QWidget(overview);
    first->setObjectName(QStringLiteral("PanelAutoInfo"));
    first->setFixedWidth(kOverviewFirstColumn);
    auto *info = new QVBoxLayout(first);
    info->setContentsMargins(0, 0, 0, 0);
    row->addWidget(first);
    LabelTabHPCSystime = new QLabel(first);
    LabelTabHPCSystime->setObjectName(QStringLiteral("LabelTabHPCSystime"));
    LabelTabHPCCountdown = new QLabel(first);
    LabelTabHPCCountdown->setObjectName(QStringLiteral("LabelTabHPCCountdown"));
    for (QLabel *l : {LabelTabHPCSystime, LabelTabHPCCountdown})
        l->setStyleSheet(QStringLiteral("font-weight: bold"));
    info->addWidget(new QLabel(LangText("Logger-Zeit:", "Logger time:"), first));
    info->addWidget(LabelTabHPCSystime);
    info->addWidget(new QLabel(LangText("Nächste Messung in:", "Next measurement in:"), first));
    info->addWidget(LabelTabHPCCountdown);
    info->addSpacing(6);
    auto *aiCaption = new QLabel(LangText("Analoge Eingänge", "Analog inputs"), first);
    aiCaption->setObjectName(QStringLiteral("LabelAutoAICaption"));
    PanelAutoAI = new QWidget(first);
    PanelAutoAI->setObjectName(QStringLiteral("PanelAutoAI"));
    GreyBackground(PanelAutoAI);
    info->addWidget(aiCaption);
    info->addWidget(PanelAutoAI, 1);
    // Hidden until RebuildAI finds analog inputs to show.
    aiCaption->hide();
    PanelAutoAI->hide();
    // Takes the free height while the analog panel is hidden, so that the clock stays at the top.
    info->addStretch(0);

    for (int n = 0; n < kChannels; ++n) {
        auto *col = new QVBoxLayout;
        QLabel *name = Names[size_t(n)] = new QLabel(overview);
        name->setTextFormat(Qt::PlainText);
        name->setObjectName(QStringLiteral("LabelAutoPB%1Name").arg(n));
        name->setStyleSheet(QStringLiteral("font-weight: bold"));
        QWidget *column = Columns[size_t(n)] = new QWidget(overview);
        column->setObjectName(QStringLiteral("PanelAutoPB%1Main").arg(n));
        column->setFixedWidth(kOverviewColumnWidth);
        GreyBackground(column);
        // Shown from 1, while object names and array indexes count from 0: "Channel 1" is the
        // column PanelAutoPB0Main.
        col->addWidget(new QLabel(LangText("Kanal %1", "Channel %1").arg(n + 1), overview));
        col->addWidget(name);
        auto *head = new QFormLayout;
        head->setHorizontalSpacing(4);
        head->setVerticalSpacing(0);
        // Adds a captioned value to this channel's header. Its object name is made of channel and
        // part, for example LabelAutoPB2ROK.
        const auto add = [&](const QString &aCaption, const char *aPart) {
            auto *l = new QLabel(overview);
            l->setObjectName(QStringLiteral("LabelAutoPB%1%2").arg(n).arg(QLatin1String(aPart)));
            l->setTextFormat(Qt::PlainText);
            head->addRow(aCaption, l);
            return l;
        };
        ROK[size_t(n)] = add(QStringLiteral("ROK:"), "ROK");
        GOK[size_t(n)] = add(QStringLiteral("GOK:"), "GOK");
        Dens[size_t(n)] = add(LangText("Dichte:", "Density:"), "Dens");
        TOCDef[size_t(n)] = add(LangText("Bezug:", "Datum:"), "TOCDef");
        col->addLayout(head);
        col->addWidget(column, 1);
        row->addLayout(col);
    }
    // The columns have fixed widths; the stretch at the end keeps them together on the left of a
    // wide window.
    row->addStretch(1);
    // Done last, because a scroll area expects the layout of its widget to be set already. The
    // scroll area then owns the contents.
    setWidget(overview);
}

void TOverviewPage::ShowChannelHeader(const TKVTarget_MDLV2 &t, int n) {
    if (n < 0 || n >= kChannels)
        return;
    // A slot counts as holding a probe if it has a type or at least one sensor. The test of the
    // slot count comes first and guards the access to PB.
    const bool probe = n < t.NumPB() && (t.PB[size_t(n)].iTypeID != 0 || t.PB[size_t(n)].NumOfSen > 0);
    // Without a probe an empty header is used, so the same lines below clear the labels of a probe
    // that was there before.
    const TProbeHeader h = probe ? ProbeHeaderTexts(t.PB[size_t(n)], true) : TProbeHeader{};
    Names[size_t(n)]->setText(probe ? t.PB[size_t(n)].READ.Name : QString());
    ROK[size_t(n)]->setText(h.ROK);
    GOK[size_t(n)]->setText(h.GOK);
    Dens[size_t(n)]->setText(h.Density);
    TOCDef[size_t(n)]->setText(h.TOCDef);
    TOCDef[size_t(n)]->setToolTip(h.TOCDef);
}

// Empties the column before looking at the slot count, so that a channel this logger does not have
// ends up blank. Otherwise the panels are built and filled at once, without waiting for the next
// UpdateChannels.
void TOverviewPage::RebuildChannel(TKVTarget_MDLV2 &t, int n) {
    if (n < 0 || n >= kChannels)
        return;
    ClearProbeColumn(Columns[size_t(n)]);
    Names[size_t(n)]->clear();
    ShowChannelHeader(t, n);
    if (n >= t.NumPB())
        return;
    TPbMDL &p = t.PB[size_t(n)];
    Names[size_t(n)]->setText(p.READ.Name);
    // The suffix identifies the panels of this channel. UpdateChannels forms the same one, and the
    // two must match for later values to reach the panels built here.
    const QString suffix = QStringLiteral("PBAUTO_%1_").arg(n);
    BuildProbeColumn(p, Columns[size_t(n)], suffix);
    UpdateProbeColumn(p, Columns[size_t(n)], suffix);
}

// Writes values into existing panels and builds none, so RebuildChannel must have run for a
// channel after its sensors changed. Channels beyond the logger's slots are passed over.
void TOverviewPage::UpdateChannels(TKVTarget_MDLV2 &t) {
    for (int n = 0; n < std::min(kChannels, t.NumPB()); ++n)
        UpdateProbeColumn(t.PB[size_t(n)], Columns[size_t(n)], QStringLiteral("PBAUTO_%1_").arg(n));
}

void TOverviewPage::ClearChannels() {
    for (int n = 0; n < kChannels; ++n) {
        ClearProbeColumn(Columns[size_t(n)]);
        Names[size_t(n)]->clear();
    }
}

// The old panels are removed in any case, so switching the display off, or a logger without analog
// inputs, leaves none behind.
void TOverviewPage::RebuildAI(const TKVTarget_MDLV2 &t, bool aShown) {
    const QString suffix = QString::fromLatin1(kSuffixOverviewAI);
    RemoveAIPanels(PanelAutoAI, suffix);
    const bool shown = aShown && t.NumAI() > 0;
    PanelAutoAI->setVisible(shown);
    // The caption has no member of its own and is found by name beside the panel; the name must
    // stay the same as in the constructor.
    if (QLabel *c = PanelAutoAI->parentWidget()->findChild<QLabel *>(QStringLiteral("LabelAutoAICaption")))
        c->setVisible(shown);
    if (!shown)
        return;
    // Creating comes first, as the update fills the panels made under the same suffix.
    CreateAIPanels(PanelAutoAI, t, suffix);
    UpdateAIPanels(PanelAutoAI, t, suffix);
}

// The warning stands above the text and is visible from the start; Load does not change it. Long
// log lines are not wrapped, so that each entry stays on one line.
TLoggerLogPage::TLoggerLogPage(QWidget *parent) : QWidget(parent) {
    auto *lay = new QVBoxLayout(this);
    LblLogOutdated = new QLabel(LangText("ACHTUNG: Die Logdatei ist möglicherweise veraltet, bitte aktualisieren !",
                                         "ATTENTION: The log file may be out of date, please refresh it!"),
                                this);
    LblLogOutdated->setObjectName(QStringLiteral("LabelLogOutdated"));
    LblLogOutdated->setStyleSheet(QStringLiteral("background: red; color: white; font-weight: bold; padding: 4px"));
    MemoMdlLog = new QPlainTextEdit(this);
    MemoMdlLog->setObjectName(QStringLiteral("MemoMdlLog"));
    MemoMdlLog->setReadOnly(true);
    MemoMdlLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(LblLogOutdated);
    lay->addWidget(MemoMdlLog, 1);
}

// The bytes are decoded as Windows-1252, where for example 0xFC is "ü". If the file cannot be
// opened, the text shown before stays.
void TLoggerLogPage::Load(const QString &aPath) {
    QFile f(aPath);
    if (f.open(QIODevice::ReadOnly))
        MemoMdlLog->setPlainText(QStringDecoder("windows-1252").decode(f.readAll()));
}

} // namespace MultiV2
