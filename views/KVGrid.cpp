/*
 * Shows a recording's measurements and its log as two tables. The measurement grid computes each
 * cell on demand: CellText fetches the raw record through Buffer, a cache of one block of the
 * file, lets the target decode it and formats it as the column's entry in PadList says. Its Init
 * needs fTarget and fFileDTA set beforehand, and until it has run only the headers have text. The
 * log grid holds ready texts instead: its Init creates the columns and empty rows, and
 * DrawValuesFromFileV6 fills them afterwards. Both grids share the helpers for row height, shown
 * time and column width.
 */
#include "views/KVGrid.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"
#include "device/KVIDString.h"
#include "device/KVOutputSet.h"
#include "device/KVParamSet.h"
#include "device/KVSectionTOC.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <cmath>

namespace {

// The top bit of a measurement record's time flags a log entry and the lower 31 bits hold the
// time: 0x80000064 is a log entry at time 100.
constexpr uint32_t kTimeMask = 0x7FFFFFFFu;
constexpr uint32_t kLogFlag = 0x80000000u;
constexpr int kHeaderHeight = 42;
constexpr int kValuePrecision = 12; // significant digits of value cells
// Preset as the kind of a log item before the log is searched; if it is still there afterwards,
// the action and user cells stay empty.
constexpr uint8_t kLogKindNotFound = 255;
constexpr double kPi = 3.14159265358979323846;

QString TxtNo() { return LangText("Nr.", "No."); }
QString TxtDate() { return LangText("Datum", "Date"); }
QString TxtTime() { return LangText("Uhrzeit", "Time"); }
QString TxtTimeSince() { return LangText("Zeit seit", "Time since"); }
QString TxtFirstMeas() { return LangText("erster Ms.", "first meas."); }
QString TxtTimeDiff1() { return LangText("Zeit-", "Time"); }
QString TxtTimeDiff2() { return LangText("differenz", "difference"); }
QString TxtTimeDigital() { return LangText("Zeit", "Time"); }
QString TxtAction() { return LangText("Aktion", "Action"); }
QString TxtEntry() { return LangText("Eintrag", "Entry"); }

// Puts the bytes together lowest first, so neither the machine's byte order nor the alignment of p
// matters: 01 02 00 00 gives 513.
uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The date-time value a table shows for a device time: local time of the
// instant for a device recording in UTC (unless the user wants UTC), each
// record with its own offset.
double ShownDateTime(const TKVTarget *t, bool timeAsUTC, uint32_t devTime) {
    // The log flag has to go before the conversion, or it would add 2^31 to the time.
    devTime &= kTimeMask;
    if (t && t->IsUTC() && !timeAsUTC)
        return DevTimeUTCToLocal(devTime);
    return DevTimeToDateTime(devTime);
}

constexpr int kSampleRows = 64; // first and last rows measured for a column's width

// Rows of both grids: one height, from the grid's font.
void SetGridRowHeight(QTableView *v) {
    constexpr int kMinRowHeight = 18;
    constexpr int kRowPadding = 4;
    // A font height of 16 gives rows of 20 pixels; a height of 12 would give 16 and is raised to
    // 18.
    const int h = std::max(kMinRowHeight, v->fontMetrics().height() + kRowPadding);
    v->verticalHeader()->setMinimumSectionSize(h);
    v->verticalHeader()->setDefaultSectionSize(h);
}

// Height the header needs for the lines of its text.
int HeaderHeightHint(const QHeaderView *h, const QString &text) {
    // Two line breaks make three lines, and an empty text still counts as one line.
    const int lines = int(text.count(u'\n')) + 1;
    constexpr int kHeaderPadding = 6;
    return lines * h->fontMetrics().lineSpacing() + kHeaderPadding;
}

// Width the cells of the given rows and the extra texts need in the grid's
// font, with the margins the grid draws around a cell's text.
int ContentWidth(QTableView *v, int aCol, const std::vector<int> &aRows, const QStringList &aExtra) {
    // The delegate is asked for sizes outside of painting, so the option it would otherwise get
    // from the view is built here with the grid's own font.
    QStyleOptionViewItem opt;
    opt.initFrom(v);
    opt.font = v->font();
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.widget = v;
    opt.features = QStyleOptionViewItem::HasDisplay;
    int w = 0;
    QAbstractItemModel *m = v->model();
    for (int r : aRows)
        if (r >= 0 && r < m->rowCount())
            w = std::max(w, v->itemDelegate()->sizeHint(opt, m->index(r, aCol)).width());
    const QStyle *style = v->style();
    // The extra texts are measured without the delegate, so the margin on both sides of a cell's
    // text is added by hand: a focus frame margin of 2 gives 6 pixels.
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    for (const QString &text : aExtra)
        w = std::max(w, opt.fontMetrics.horizontalAdvance(text) + margins);
    // The grid line takes a pixel of the cell.
    return w + (v->showGrid() ? 1 : 0);
}

} // namespace

// Formats the item's action time, or aShownTime when the action time comes out as 0. With
// aMaskActionTime the top bit is dropped, so -2147483548 (0x80000064) becomes 100; without it a
// negative action time counts as none. The measurement grid calls this unmasked, the log grid
// masked.
QString LogItemTimeText(const TKVFileLOGItem &aItem, uint32_t aShownTime, bool aMaskActionTime) {
    static const QString kFmt = QStringLiteral("dd.mm.yyyy, hh:mm:ss");
    const int32_t at = aItem.ActionTime();
    uint32_t t = 0;
    if (aMaskActionTime)
        t = uint32_t(at) & kTimeMask;
    else
        t = at < 0 ? 0 : uint32_t(at);
    return kvplatform::FormatDateTime(kFmt, DevTimeToDateTime(t != 0 ? t : aShownTime));
}

// ------------------------------------------------------------ record cache

bool TKVGridBuffer::Init(const QString &APathDTA, uint32_t ARecSize) {
    fPath = APathDTA;
    fRecSize = ARecSize;
    // Loading from record 0 at once lets the result tell whether the file can be read; an empty
    // file counts as success with no records.
    return FillBuffer(0);
}

bool TKVGridBuffer::FillBuffer(uint32_t AIndex) {
    fBuf.fill(0);
    fNumOfRec = 0;
    // An empty range, first above last, which stays in place when one of the early returns below
    // is taken.
    fFirst = 2147483647;
    fLast = 0;
    // A size of 0 would divide by zero below, and a record larger than the block would never fit.
    if (fRecSize == 0 || fRecSize > kBufferSize)
        return false;
    QFile f(fPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ++LoadCount;
    // The offset is computed in 64 bits, because index times record size can exceed 32 bits in a
    // long recording.
    if (!f.seek(qint64(AIndex) * fRecSize))
        return false;
    // Only whole records are requested: a block of 1000 bytes would take 83 records of 12 bytes,
    // that is 996 bytes.
    const qint64 want = qint64(kBufferSize / fRecSize) * fRecSize;
    const qint64 got = f.read(reinterpret_cast<char *>(fBuf.data()), want);
    if (got < 0)
        return false;
    // The division drops a record that is cut off at the end of the file. fLast is one past the
    // last cached record.
    fNumOfRec = uint32_t(got / fRecSize);
    fFirst = AIndex;
    fLast = AIndex + fNumOfRec;
    return true;
}

const uint8_t *TKVGridBuffer::GetData(uint32_t AIndex) const {
    const int64_t d = int64_t(AIndex) - int64_t(fFirst);
    // The index must lie in the cached range, which FetchRecord checks before it calls this. An
    // index ahead of the block is clamped to its first record.
    return fBuf.data() + (d < 0 ? 0 : d) * fRecSize;
}

// ------------------------------------------------------------ measurement grid

class TKVGridDTAModel : public QAbstractTableModel {
public:
    explicit TKVGridDTAModel(TKVGridDTA *g) : QAbstractTableModel(g), g_(g) {}
    // Grid row 0 is the header, which a Qt model does not count among its rows: a RowCount of 11
    // means 10 model rows, and model row 0 is grid row 1. A valid parent has no rows, as table
    // cells have no children.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : std::max(0, g_->RowCount() - 1); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : g_->ColCount(); }
    QVariant data(const QModelIndex &i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid())
            return {};
        return g_->CellText(i.column(), i.row() + 1);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return g_->CellText(s, 0);
    }
    // The grid changes its columns, settings and row count without telling the model, so the whole
    // model is reset to make the view ask for everything again.
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TKVGridDTA *g_;
};

TKVGridDTA::TKVGridDTA(QWidget *parent) : QTableView(parent) {
    fModel = new TKVGridDTAModel(this);
    setModel(fModel);
    verticalHeader()->hide();
    horizontalHeader()->setMinimumHeight(kHeaderHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetGridRowHeight(this);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    Pad.NumOfItem = 0;
}

TKVGridDTA::~TKVGridDTA() = default;

void TKVGridDTA::Refresh() { fModel->reset(); }

void TKVGridDTA::Clear() {
    PadList.clear();
    Refresh();
}

// Base widths in pixels, which AdjustColWidths uses as a lower limit. An unknown column gives -1,
// so its caption and content alone decide.
int TKVGridDTA::ColumnWidth(const TKVPadListItem &c) {
    switch (c.iWhat) {
    case kColRow: return 50;
    case kColDate:
    case kColTime:
    case kColSeconds: return 64;
    case kColSinceFirst:
    case kColSincePrev: return 48;
    case kColValue: return c.pSensor && c.pSensor->IsAI() ? 86 : 72;
    case kColDigits: return 36;
    case kColAction: return 512;
    case kColUser: return 24;
    default: return -1;
    }
}

void TKVGridDTA::AdjustColWidths() {
    if (PadList.empty())
        return;
    // The reset comes first so that the header hints and cell sizes below are taken from the
    // present columns and rows.
    Refresh();
    SetGridRowHeight(this);
    // Rows that stand for the rest: the first and the last records (a
    // recording keeps the width of its dates and times), and the extreme
    // digits of each sensor for the value columns.
    std::vector<int> rows;
    const int records = RowCount() - 1;
    for (int r = 0; r < std::min(records, kSampleRows); ++r)
        rows.push_back(r);
    // Starting no earlier than kSampleRows keeps a row from being listed twice: with 100 records
    // this loop takes rows 64 to 99, with 1000 records rows 936 to 999.
    for (int r = std::max(kSampleRows, records - kSampleRows); r < records; ++r)
        rows.push_back(r);
    int headerHeight = kHeaderHeight;
    for (int i = 0; i < ColCount(); ++i) {
        const TKVPadListItem &c = *PadList[size_t(i)];
        int w = std::max(ColumnWidth(c), horizontalHeader()->sectionSizeHint(i));
        // One height serves the whole header, so the caption with the most lines decides, with
        // kHeaderHeight as the least.
        headerHeight = std::max(headerHeight, HeaderHeightHint(horizontalHeader(), CellText(i, 0)));
        QStringList extra;
        // These texts cover wide values in rows that were not sampled. They are formatted with the
        // first record time because a value can depend on the section found for its time.
        if (c.iWhat == kColValue && c.pSensor && bIsInit)
            for (uint16_t d : {c.pSensor->MIN.Value, c.pSensor->MAX.Value})
                extra << ValueText(c, fFileDTA ? fFileDTA->First() : 0, d);
        w = std::max(w, ContentWidth(this, i, rows, extra));
        setColumnWidth(i, w);
    }
    horizontalHeader()->setMinimumHeight(headerHeight);
}

// Ties the grid to its data file. Without a target or a data file the row count stays at 1, the
// header alone, and nothing else is touched.
void TKVGridDTA::Init() {
    fRowCount = 1;
    if (!fTarget || !fFileDTA)
        return;
    const uint32_t rs = fTarget->READ.iRecSizeWithT;
    fLastError.clear();
    // A file that does not exist is no error here; only one that exists but cannot be loaded sets
    // the error text.
    if (!Buffer.Init(fFileDTA->Path(), rs) && QFile::exists(fFileDTA->Path()))
        fLastError = LangText("Lesefehler: ", "Read error: ") + fFileDTA->Path();
    // Has to be set before the refresh and the width measurement, because CellText gives no record
    // texts while it is false.
    bIsInit = true;
    fFileDTA->Init(int32_t(rs));
    // One row more than there are records, for the header: 10 records make 11 rows.
    if (fFileDTA->NumOfRec() > 0)
        fRowCount = fFileDTA->NumOfRec() + 1;
    Refresh();
    // AdjustColWidths returns early when there are no columns, so the base height is restored here
    // for that case.
    horizontalHeader()->setMinimumHeight(kHeaderHeight);
    AdjustColWidths();
}

// Copies a record out of the cache, loading the block that starts at aIndex if the record is not
// there yet. The copy stays valid when a later fetch replaces the block.
bool TKVGridDTA::FetchRecord(uint32_t aIndex, std::vector<uint8_t> &aRecord) {
    if (!Buffer.IndexInBuffer(aIndex) && !Buffer.FillBuffer(aIndex))
        return false;
    // FillBuffer also succeeds when it reads no records, as at the end of the file, so the range
    // is checked once more.
    if (!Buffer.IndexInBuffer(aIndex))
        return false;
    const uint8_t *p = Buffer.GetData(aIndex);
    aRecord.assign(p, p + Buffer.fRecSize);
    return true;
}

QStringList TKVGridDTA::HeaderLines(const TKVPadListItem &c) const {
    // UTC is named only if the user asked for it and the device records in UTC, the same case in
    // which ShownDateTime leaves such a device's time unconverted.
    const bool utc = fTimeAsUTC && fTarget && fTarget->IsUTC();
    const QString unit = c.OUTPUT ? UnitIDToSymbol(c.OUTPUT->iUnitID) : QString();
    switch (c.iWhat) {
    case kColRow: return {TxtNo()};
    case kColDate: return utc ? QStringList{TxtDate(), QStringLiteral("UTC")} : QStringList{TxtDate()};
    case kColTime: return utc ? QStringList{TxtTime(), QStringLiteral("UTC")} : QStringList{TxtTime()};
    case kColSinceFirst: return {TxtTimeSince(), TxtFirstMeas(), unit};
    case kColSincePrev: return {TxtTimeDiff1(), TxtTimeDiff2(), unit};
    // The empty middle line keeps the last word on the third line, level with the units of the
    // value columns.
    case kColSeconds: return {TxtTimeDigital(), QString(), QStringLiteral("digital")};
    case kColValue: {
        const TSensor *s = c.pSensor;
        if (!s)
            return {};
        QString name;
        // An alias replaces the sensor's name altogether. Without one, an IsAI sensor gets its
        // channel counted from 1, so iSenChn 0 shows as 1.
        if (s->IsAlias())
            name = s->READ.ALIAS.sAlias;
        else if (s->IsAI())
            name = SensorIDToName(s->iSensorID) + " " + QString::number(c.iSenChn + 1);
        else
            name = SensorIDToName(s->iSensorID);
        QString mode = ModeIDToShortText(c.OUTPUT->iModeID, s->iSensorID);
        if (s->IsLF20())
            mode = QStringLiteral("(Ref. 20C) ") + mode;
        QString u = unit;
        // An alias unit counts for IsAI sensors only. A redox column names the sensor's own unit
        // because ValueText converts to that one and not to the column's.
        if (s->IsAI() && s->IsAliasUnit())
            u = s->READ.ALIAS.sAliasUnit;
        else if (s->iSensorID == kSenRedox)
            u = UnitIDToSymbol(s->iSensorUnitID);
        return {name, mode, u};
    }
    case kColDigits: return {QStringLiteral("[%1]").arg(c.iSenChn), QString(), QStringLiteral("digital")};
    case kColAction: return {TxtAction()};
    case kColUser: return {QStringLiteral("ID")};
    default: return {};
    }
}

// Turns the raw digits of a record into the text of a value column. The digits become a sensor
// value, then a base value; from there IsAI sensors are scaled to their alias range and others
// converted to a unit, and the column's mode is applied last. A dash stands for a value that
// cannot be given.
QString TKVGridDTA::ValueText(const TKVPadListItem &c, uint32_t aTime, uint16_t aDigits) {
    TSensor *s = c.pSensor;
    if (aDigits >= kNoValueDigits)
        return QStringLiteral("-");
    const uint8_t mode = c.OUTPUT->iModeID;
    const TParamSet &P = *c.PARAM;
    const double x = s->SensorValToBaseVal(s->iSensorUnitID, s->DigitValToSensorVal(aDigits));
    double v = 0;
    if (s->IsAI()) {
        v = s->UnitValToOptionValAI(mode, s->BaseValToAnalogVal(x, s->READ.ALIAS.dAliasMin, s->READ.ALIAS.dAliasMax),
                                    P.GetONE(), P.GetTWO());
        // Mode 0 is shown in spite of a parameter error; the other modes give a dash.
        if (s->bIsParamError && mode != 0)
            return QStringLiteral("-");
    } else {
        const uint8_t unit = s->iSensorID == kSenRedox ? s->iSensorUnitID : c.OUTPUT->iUnitID;
        v = s->BaseValToUnitVal(unit, s->UnitValToLF20Val(x));
        double one = P.GetONE(), two = P.GetTWO();
        // With sections in use, these modes take both parameters from the section found for the
        // record's time instead of the column's PARAM. They are converted to the column's unit
        // first, and a time without a section shows a dash.
        if ((mode == 2 || mode == 3 || mode == 4) && fTOCSection && fTOCSectionList) {
            const auto *sec = fTOCSectionList->FindSection(aTime & kTimeMask);
            if (!sec)
                return QStringLiteral("-");
            one = ValFromBaseUnit(c.OUTPUT->iUnitID, sec->ParamTOC);
            two = ValFromBaseUnit(c.OUTPUT->iUnitID, sec->ParamPUS);
        }
        v = s->UnitValToOptionVal(mode, v, one, two, P.GetROK(), P.GetGOK());
        // Dividing by the cosine corrects for the angle: 10 at 60 degrees becomes 20. Mode 4 and
        // angles of 0 or less are left alone.
        if (s->IsLevelSensor() && mode != 4 && P.GetAngle() > 0)
            v = v / std::cos(P.GetAngle() * kPi / 180.0);
    }
    return kvplatform::FloatToStrFixed(v, kValuePrecision, c.OUTPUT->iPrec);
}

QString TKVGridDTA::CellText(int ACol, int ARow) {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0)
        return {};
    const TKVPadListItem &c = *PadList[size_t(ACol)];
    // The header needs neither file nor target, so it is answered before those are checked.
    if (ARow == 0)
        return HeaderLines(c).join(QLatin1Char('\n'));
    if (!bIsInit || !fTarget || !fFileDTA || ARow >= fRowCount)
        return {};

    std::vector<uint8_t> bytes;
    // Row 1 has no record before it, so the first record time stands in, and its time difference
    // equals its time since the first measurement.
    uint32_t prevTime = fFileDTA->First();
    if (ARow >= 2) {
        // Grid row 1 is record 0, so the record before this one is ARow - 2. Fetching it first
        // helps the cache: a block loaded from there usually holds the next record too, while the
        // reverse order could load two blocks.
        if (!FetchRecord(uint32_t(ARow - 2), bytes))
            return {};
        prevTime = Le32(bytes.data());
    }
    if (!FetchRecord(uint32_t(ARow - 1), bytes))
        return {};
    TRecBuffer rec;
    fTarget->BinToRecBuffer(bytes.data(), int(bytes.size()), rec);
    const uint32_t t = rec.Time;

    TKVFileLOGItem item;
    item.SetWhat(kLogKindNotFound);
    const bool hasLog = (t & kLogFlag) != 0;
    // Only flagged records are looked up, so plain measurements cost no search in the log. The
    // flag is masked off to search by the bare time.
    if (hasLog && fFileLOG && fFileLOG->IsInitDone())
        fFileLOG->SeekItem(t & kTimeMask, item);

    switch (c.iWhat) {
    case kColRow: return QString::number(ARow);
    case kColDate:
    case kColTime: return kvplatform::FormatDateTime(c.sFormat, ShownDateTime(fTarget, fTimeAsUTC, t));
    case kColSinceFirst:
    case kColSincePrev: {
        // Both times are masked because either may carry the log flag: 0x80000064 after 90 gives
        // 10.
        const uint32_t secs = c.iWhat == kColSinceFirst ? (t & kTimeMask) - (fFileDTA->First() & kTimeMask)
                                                        : (t & kTimeMask) - (prevTime & kTimeMask);
        return kvplatform::FloatToStrFixed(ValFromBaseUnit(c.OUTPUT->iUnitID, double(secs)), kValuePrecision,
                                           c.OUTPUT->iPrec);
    }
    case kColSeconds: return QString::number(t & kTimeMask);
    // The record buffer holds the recorded sensors only, packed in sensor
    // order, so a value column reads its channel in the record (iRecChn),
    // not its sensor index: with a sensor left out of the recording the two
    // differ from that sensor on.
    case kColValue: {
        if (!c.pSensor || hasLog || c.iRecChn < 0 || c.iRecChn >= kMaxSensors)
            return {};
        return ValueText(c, t, rec.Value[c.iRecChn]);
    }
    case kColDigits:
        if (hasLog || c.iRecChn < 0 || c.iRecChn >= kMaxSensors)
            return {};
        // Four hex digits padded with zeros, so 255 shows as 00FF.
        return QStringLiteral("%1").arg(rec.Value[c.iRecChn], 4, 16, QLatin1Char('0')).toUpper();
    case kColAction: return hasLog ? GetLOGStr(item) : QString();
    case kColUser: return hasLog && item.What() != kLogKindNotFound ? WordToUserID(item.User()) : QString();
    default: return {};
    }
}

QString TKVGridDTA::GetLOGStr(const TKVFileLOGItem &AItemLOG) const {
    // Kinds from 5 up have no text here, which includes kLogKindNotFound.
    if (AItemLOG.What() >= 5 || !fTarget)
        return {};
    return LogItemToStr(AItemLOG, *fTarget, LogItemTimeText(AItemLOG, AItemLOG.Time(), false));
}

// Runs through all columns without stopping, so the last match counts if there are several; -1
// means there is none.
int TKVGridDTA::FindIndexOfPrsSensor() const {
    int found = -1;
    for (int i = 0; i < ColCount(); ++i)
        if (PadList[size_t(i)]->pSensor && PadList[size_t(i)]->pSensor->IsPrsSensor())
            found = i;
    return found;
}

// Changes one column, the one FindIndexOfPrsSensor picks, whereas SetAIModeID changes each column
// that matches.
void TKVGridDTA::SetPrsModeID(uint8_t aModeID) {
    const int i = FindIndexOfPrsSensor();
    if (i >= 0)
        PadList[size_t(i)]->OUTPUT->iModeID = aModeID;
    Refresh();
}

void TKVGridDTA::SetAIModeID(uint8_t aModeID) {
    for (auto &c : PadList)
        if (c->pSensor && c->pSensor->IsAI_asAbstich())
            c->OUTPUT->iModeID = aModeID;
    Refresh();
}

// Brings unit, precision and parameters of the value columns up to the sensors' present settings;
// the mode is kept. The parameters are loaded as base values first and converted afterwards,
// because ValueText combines them with values already in the column's unit.
void TKVGridDTA::UpdatePadListOUTPUTandPARAM() {
    for (auto &c : PadList) {
        TSensor *s = c->pSensor;
        if (!s)
            continue;
        c->OUTPUT->iUnitID = s->READ.OUTPUT.iUnitID;
        c->OUTPUT->iPrec = s->READ.OUTPUT.iPrec;
        c->PARAM->InitONEandTWO(s->READ.PARAM.dParamONEbase, s->READ.PARAM.dParamTWObase);
        c->PARAM->InitROKandGOK(s->READ.PARAM.dParamROKbase, s->READ.PARAM.dParamGOKbase);
        if (s->IsAI())
            c->PARAM->ConvertToAI();
        else
            c->PARAM->ConvertToUnitID(c->OUTPUT->iUnitID);
    }
    Refresh();
}

// Unlike UpdatePadListOUTPUTandPARAM this keeps the unit and precision of the column and fits the
// parameters to them. Loading the base values again each time means that no parameter is converted
// twice.
void TKVGridDTA::UpdatePadListOUTPUTandPARAMSelf() {
    for (auto &c : PadList) {
        TSensor *s = c->pSensor;
        if (!s)
            continue;
        c->PARAM->InitONEandTWO(s->READ.PARAM.dParamONEbase, s->READ.PARAM.dParamTWObase);
        c->PARAM->InitROKandGOK(s->READ.PARAM.dParamROKbase, s->READ.PARAM.dParamGOKbase);
        if (s->IsAI())
            c->PARAM->ConvertToAI();
        else
            c->PARAM->ConvertToUnitID(c->OUTPUT->iUnitID);
    }
    Refresh();
}

// ------------------------------------------------------------ log grid

TKVGridLOG::TKVGridLOG(QWidget *parent) : QTableWidget(parent) {
    setColumnCount(1);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Prepares the table for the log file but leaves its cells empty. The columns listed here must
// keep the order in which DrawValuesFromFileV6 puts its texts, including the extra one for
// fIsAdmin.
void TKVGridLOG::Init() {
    setColumnCount(1);
    // Removing the rows first discards the texts of an earlier log.
    setRowCount(0);
    if (!fFileLOG)
        return;
    fFileLOG->Init(TKVFileLOGItem::kSize);
    // A log without entries hides the whole grid; the show below brings it back when a later Init
    // finds some.
    if (fFileLOG->NumOfRec() <= 0) {
        hide();
        return;
    }
    show();
    setRowCount(fFileLOG->NumOfRec());
    struct Col {
        QString caption;
        int width;
    };
    std::vector<Col> cols = {{TxtNo(), 50}};
    if (fIsAdmin)
        cols.push_back({QStringLiteral("T"), 64});
    cols.push_back({TxtDate(), 64});
    cols.push_back({TxtTime(), 64});
    cols.push_back({QStringLiteral("ID"), 24});
    cols.push_back({TxtEntry(), 512});
    setColumnCount(int(cols.size()));
    QStringList captions;
    // Kept as lower limits, because AdjustColWidths runs again once the cells have their texts.
    fGivenWidths.clear();
    for (int i = 0; i < int(cols.size()); ++i) {
        captions << cols[size_t(i)].caption;
        fGivenWidths.push_back(cols[size_t(i)].width);
    }
    setHorizontalHeaderLabels(captions);
    AdjustColWidths();
}

void TKVGridLOG::AdjustColWidths() {
    SetGridRowHeight(this);
    // Each row is measured here, not a sample as in the measurement grid, so the time this takes
    // grows with the log.
    std::vector<int> rows(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r)
        rows[size_t(r)] = r;
    for (int i = 0; i < columnCount(); ++i) {
        const int given = i < int(fGivenWidths.size()) ? fGivenWidths[size_t(i)] : 0;
        setColumnWidth(i, std::max({given, horizontalHeader()->sectionSizeHint(i), ContentWidth(this, i, rows, {})}));
    }
}

void TKVGridLOG::DrawValuesFromFileV6() {
    if (!fFileLOG)
        return;
    fFileLOG->Init(TKVFileLOGItem::kSize);
    // Rows exist only for the entries Init counted, so the smaller number limits the loop if the
    // file has changed in the meantime.
    const int n = std::min(fFileLOG->NumOfRec(), rowCount());
    for (int i = 0; i < n; ++i) {
        TKVFileLOGItem item;
        if (!fFileLOG->GetItem(i, item))
            break;
        int col = 0;
        // Fills the row from left to right; col counts along, so the optional column moves the
        // later ones by one. The table takes ownership of each new item.
        auto put = [&](const QString &s) { setItem(i, col++, new QTableWidgetItem(s)); };
        put(QString::number(i + 1));
        if (fIsAdmin)
            put(QString::number(item.Time()));
        const double shown = ShownDateTime(fTarget, fTimeAsUTC, item.Time());
        put(kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy"), shown));
        put(kvplatform::FormatDateTime(QStringLiteral("hh:mm:ss"), shown));
        put(WordToUserID(item.User()));
        // Stays as the entry's text when the kind is 5 or above or there is no target to describe
        // it.
        QString entry = QStringLiteral("ERROR");
        if (item.What() < 5 && fTarget) {
            // For a UTC device shown as local time, the shown value is turned back into a device
            // time, so that an entry without an action time of its own names the same time as the
            // columns beside it.
            const uint32_t shownDev =
                (fTarget->IsUTC() && !fTimeAsUTC) ? DateTimeToDevTime(shown) : item.Time() & kTimeMask;
            entry = LogItemToStr(item, *fTarget, LogItemTimeText(item, shownDev, true));
        }
        put(entry);
    }
    // Init measured empty cells, so the widths are taken again now that the texts are there.
    AdjustColWidths();
}

// Counts rows as the measurement grid does: row 0 is the caption and row 1 the first log entry. A
// cell that was never filled gives an empty text.
QString TKVGridLOG::Cells(int ACol, int ARow) const {
    if (ARow == 0) {
        const QTableWidgetItem *h = horizontalHeaderItem(ACol);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem *it = item(ARow - 1, ACol);
    return it ? it->text() : QString();
}
