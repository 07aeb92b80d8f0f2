/*
 * Shows a logger recording as two tables, one of measurements and one of log entries. The
 * measurement table keeps no cell texts: CellText fetches the record for a row through a window of
 * the data file, decodes it and formats the value as the column in Pad asks. Init opens the file
 * and sets the row count, while AssignPad sets the columns and their widths. The log table is
 * filled in two steps, Init for columns and rows and then DrawValuesFromFile for the cells;
 * EditorLines builds the same entries as plain text directly from the file. Both tables turn
 * device times into shown times through ShownDateTime.
 */
#include "views/KVGrid_MDLV2.h"

#include "views/KVCellTextModel.h"

#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"
#include "device/KVIDString.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"

#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <algorithm>

namespace {

constexpr uint32_t kTimeMask = 0x7FFFFFFFu;
// The top bit of a record's time is a flag, not part of the time. A record that has it set shows
// its time but no values.
constexpr uint32_t kMarkerFlag = 0x80000000u;
constexpr int kHeaderHeight = 42;
constexpr int kDiffPrecision = 12; // significant digits of time-difference cells

QString TxtNo() { return LangText("Nr.", "No."); }
QString TxtDate() { return LangText("Datum", "Date"); }
QString TxtTime() { return LangText("Uhrzeit", "Time"); }
QString TxtEntry() { return LangText("Eintrag", "Entry"); }

const QString &FmtDate() {
    static const QString f = QStringLiteral("dd.mm.yyyy");
    return f;
}
const QString &FmtTime() {
    static const QString f = QStringLiteral("hh:mm:ss");
    return f;
}
const QString &FmtStamp() {
    static const QString f = QStringLiteral("dd.mm.yyyy, hh:mm:ss");
    return f;
}

// The date-time value shown for a device time: a logger keeping UTC shows
// local time (unless the user asks for UTC), each instant with the offset
// in force at that instant.
double ShownDateTime(const TKVTarget_MDLV2 *t, bool timeAsUTC, uint32_t devTime) {
    // The flag bit has to go first, or the time of a marker record would come out 2147483648
    // seconds too late.
    devTime &= kTimeMask;
    if (t && t->IsUTC() && !timeAsUTC)
        return DevTimeUTCToLocal(devTime);
    return DevTimeToDateTime(devTime);
}

// Channels are counted from 0 inside and from 1 on screen: kind "AI" with index 0 reads "AI (1)".
QString ChannelLabel(const char *aKind, int32_t aIdx) {
    return QStringLiteral("%1 (%2)").arg(QLatin1String(aKind)).arg(aIdx + 1);
}

} // namespace

// ------------------------------------------------------------ record cache

uint32_t TKVGridBufferMDL::RecordsPerFill() const {
    if (iRecSize == 0)
        return 0;
    // The division drops a partial record at the end of the window. A record larger than
    // kBufferSize would give 0, so the result is raised to 1; Init makes Buf large enough for that
    // case.
    return std::max<uint32_t>(1, kBufferSize / iRecSize);
}

bool TKVGridBufferMDL::Init(const QString &APathDTA, uint32_t ARecSize) {
    Path = APathDTA;
    iRecSize = ARecSize;
    Buf.assign(std::max<size_t>(kBufferSize, ARecSize), 0);
    return FillBuffer(0);
}

bool TKVGridBufferMDL::FillBuffer(uint32_t AIndex) {
    // The window is emptied before anything can fail, so after an error GetData returns null
    // instead of records from an earlier window.
    std::fill(Buf.begin(), Buf.end(), uint8_t(0));
    NumOfRec = 0;
    First = 2147483647u;
    Last = 0;
    const uint32_t per = RecordsPerFill();
    // Stops a fill with a record size of 0, which would divide by zero further down, and one for
    // which Buf has not been sized by Init.
    if (per == 0 || size_t(per) * iRecSize > Buf.size())
        return false;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    ++LoadCount;
    // The offset is computed in 64 bits, so a high index times the record size does not overflow.
    if (!f.seek(qint64(AIndex) * iRecSize))
        return false;
    const qint64 got = f.read(reinterpret_cast<char *>(Buf.data()), qint64(per) * iRecSize);
    if (got < 0)
        return false;
    // Only whole records count: 50 bytes read at 20 bytes per record give 2, and the last 10 bytes
    // are ignored. Reading less than one record is still a success with NumOfRec 0, so callers
    // must check the index again.
    NumOfRec = uint32_t(got / iRecSize);
    First = AIndex;
    Last = AIndex + NumOfRec;
    return true;
}

const uint8_t *TKVGridBufferMDL::GetData(uint32_t AIndex) const {
    if (NumOfRec == 0 || AIndex >= Last)
        return nullptr;
    // The pointer returned leads into Buf and holds its record only until the next FillBuffer.
    const uint32_t d = AIndex < First ? 0 : AIndex - First;
    return Buf.data() + size_t(d) * iRecSize;
}

// ------------------------------------------------------------ measurement table

TKVGridDTA_MDLV2::TKVGridDTA_MDLV2(QWidget *parent) : QTableView(parent) {
    fModel = new TKVCellTextModel<TKVGridDTA_MDLV2>(this);
    setModel(fModel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setMinimumHeight(kHeaderHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TKVGridDTA_MDLV2::~TKVGridDTA_MDLV2() = default;

void TKVGridDTA_MDLV2::Refresh() { fModel->reset(); }

// Gives the base width in pixels for a column kind. AssignPad widens it where the font needs more
// and leaves columns with -1 at the width they have.
int TKVGridDTA_MDLV2::ColumnWidth(int32_t aWhat) {
    switch (aWhat) {
    case kColRowMDL: return 40;
    case kColDateMDL:
    case kColTimeMDL: return 80;
    case kColSinceFirstMDL:
    case kColSincePrevMDL: return 48;
    case kColSecondsMDL: return 64;
    case kColValueMDL: return 72;
    case kColDigitsMDL: return 36;
    case kColSpareWideMDL: return 320;
    case kColSpareMDL: return 24;
    default: return -1;
    }
}

void TKVGridDTA_MDLV2::AssignPad(const TKVPad_MDLV2 &APad) {
    Pad = APad;
    Pad.NumOfItem = APad.Count();
    // The view has to know the new columns before their header sections can be measured and sized
    // below.
    Refresh();
    // The widths are those of the column kinds, widened where this font
    // needs more room for the header or the longest text of the kind. The
    // header's lines are measured as the header draws them (its own font,
    // the style's section margins), so that a heading such as
    // "Temp. außen" is never cut to "Temp. außer".
    const QFontMetrics fm(font());
    QHeaderView *head = horizontalHeader();
    const QFontMetrics hfm(head->font());
    // Room for the style's margin on both sides plus 6 spare pixels.
    const int headPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head) + 6;
    int headLines = 1;
    for (int i = 0; i < ColCount(); ++i) {
        const TKVPadItemMDL &c = Pad.Items[size_t(i)];
        int w = ColumnWidth(c.What);
        if (w <= 0)
            continue;
        const QStringList heading = HeaderLines(c);
        headLines = std::max(headLines, int(heading.size()));
        for (const QString &t : heading)
            w = std::max(w, hfm.horizontalAdvance(t) + headPad);
        w = std::max(w, head->sectionSizeHint(i));
        // Sample texts stand for the longest cell of each kind, so sizing the columns reads no
        // records.
        QStringList texts;
        switch (c.What) {
        case kColRowMDL: texts << QStringLiteral("88888"); break;
        case kColDateMDL: texts << QStringLiteral("88.88.8888"); break;
        case kColTimeMDL: texts << QStringLiteral("88:88:88"); break;
        case kColSecondsMDL: texts << QStringLiteral("8888888888"); break;
        case kColSinceFirstMDL:
        case kColSincePrevMDL: texts << QStringLiteral("88888888.8"); break;
        case kColDigitsMDL: texts << QStringLiteral("DDDD"); break;
        // Two characters wider than the column's length, which counts as at least 4: a Len of 8 is
        // measured with ten digits, a Len of 2 with six.
        case kColValueMDL: texts << QString(std::max<int>(c.Len, 4) + 2, QLatin1Char('8')); break;
        default: break;
        }
        for (const QString &t : texts)
            w = std::max(w, fm.horizontalAdvance(t) + 10);
        setColumnWidth(i, w);
    }
    // Tall enough for the most lines a heading has.
    head->setMinimumHeight(std::max(kHeaderHeight, headLines * hfm.lineSpacing() + headPad));
}

void TKVGridDTA_MDLV2::Init() {
    // One row means the header alone; it stays so without a target, a file or records.
    fRowCount = 1;
    if (!fTarget || !fFileDTA)
        return;
    const int32_t rs = std::max(0, fTarget->READ.iRecSizeWithT);
    fLastError.clear();
    // A file that does not exist leaves the error text empty. Other failures set it, among them a
    // record size of 0 for a file that exists.
    if (!Buffer.Init(fFileDTA->Path(), uint32_t(rs)) && QFile::exists(fFileDTA->Path()))
        fLastError = LangText("Lesefehler: ", "Read error: ") + fFileDTA->Path();
    // Set even if the first read failed: CellText then tries the file again for each record it
    // needs and shows an empty cell if that fails too.
    IsInit = true;
    fFileDTA->Init(rs);
    if (rs > 0 && fFileDTA->NumOfRec() > 0)
        fRowCount = fFileDTA->NumOfRec() + 1;
    Refresh();
    // Run again with the present columns, as their widths and headings also depend on the sensors
    // and the target.
    AssignPad(Pad);
}

const uint8_t *TKVGridDTA_MDLV2::FetchRecord(uint32_t aIndex) {
    if (!Buffer.IndexInBuffer(aIndex) && !Buffer.FillBuffer(aIndex))
        return nullptr;
    // A fill can succeed and still not hold the record, for example at the end of a file that is
    // shorter than expected, so the index is checked once more.
    return Buffer.IndexInBuffer(aIndex) ? Buffer.GetData(aIndex) : nullptr;
}

QStringList TKVGridDTA_MDLV2::HeaderLines(const TKVPadItemMDL &c) const {
    const QString unit = UnitIDToSymbol(c.UnitID);
    // The extra "UTC" line appears just when UTC is really shown: the logger keeps UTC and the
    // user asked for it. Otherwise the column shows local or device time.
    const bool utc = fTimeAsUTC && fTarget && fTarget->IsUTC();
    switch (c.What) {
    case kColRowMDL: return {TxtNo()};
    case kColDateMDL: return utc ? QStringList{TxtDate(), QStringLiteral("UTC")} : QStringList{TxtDate()};
    case kColTimeMDL: return utc ? QStringList{TxtTime(), QStringLiteral("UTC")} : QStringList{TxtTime()};
    case kColSinceFirstMDL: return {LangText("Zeit seit", "Time since"), LangText("erster Ms.", "first meas."), unit};
    case kColSincePrevMDL: return {LangText("Zeit-", "Time"), LangText("differenz", "difference"), unit};
    case kColSecondsMDL: return {LangText("Zeit", "Time"), QStringLiteral("digital")};
    case kColValueMDL: {
        const TSenMDL *s = c.Sensor;
        if (!s)
            return {};
        if (c.Group == kGroupAI) {
            // Without an alias the input is shown in its own unit.
            const int32_t u = s->READ.iUnitID != 0 ? s->READ.iUnitID : s->UnitID;
            return {ChannelLabel("AI", c.GroupIdx), s->GetSensorStr(),
                    s->READ.sAlias.isEmpty() ? UnitIDToSymbol(u) : s->READ.sAliasUnit};
        }
        if (c.Group == kGroupDI)
            return {ChannelLabel("DI", c.GroupIdx), s->GetSensorStr()};
        const QString what = s->IsPrsSensor() ? ModeIDToShortText(c.ModeID, s->SensorID) : SensorIDToName(s->SensorID);
        return {fTarget ? fTarget->GetNameOfPBi8144(c.GroupIdx) : QString(), what, unit};
    }
    case kColDigitsMDL:
        if (c.Group == kGroupAI)
            return {ChannelLabel("AI", c.GroupIdx), QStringLiteral("digital")};
        if (c.Group == kGroupDI)
            return {ChannelLabel("DI", c.GroupIdx), QStringLiteral("digital")};
        return {fTarget ? fTarget->GetNameOfPBi8144(c.GroupIdx) : QString(), QStringLiteral("digital")};
    default: return {};
    }
}

// Turns a raw value into cell text. The caller must make sure that c.Sensor is set, as CellText
// does through hasValue. The order of the checks matters: a missing value shows "-" even for an
// admin, and an admin sees the raw number before any alias or conversion applies.
QString TKVGridDTA_MDLV2::ValueText(const TKVPadItemMDL &c, int32_t aValue) const {
    const TSenMDL *s = c.Sensor;
    if (aValue >= kNoValueMDL)
        return QStringLiteral("-");
    if (fIsAdmin)
        return QString::number(aValue);
    if (c.Group == kGroupDI) {
        // A digital input with a format string shows its number. Without one, 1 shows the ON alias
        // and any other value the OFF alias.
        if (!c.FormatStr.isEmpty())
            return QString::number(aValue);
        return aValue == 1 ? s->READ.sAliasON : s->READ.sAliasOFF;
    }
    if (s->IsNoValue(aValue))
        return QStringLiteral("-"); // a broken 4-20 mA loop has no value
    double v = 0;
    if (c.Group == kGroupAI) {
        v = s->DigVal2EndVal(0, 0, aValue);
    } else {
        double rok = 0, gok = 0;
        // Both stay 0 when the group index lies outside PB, so the conversion below still runs
        // without reading past the array.
        if (fTarget && c.GroupIdx >= 0 && c.GroupIdx < kMaxPB_MDL) {
            rok = fTarget->PB[size_t(c.GroupIdx)].READ.ROKInBaseUnit;
            gok = fTarget->PB[size_t(c.GroupIdx)].READ.GOKInBaseUnit;
        }
        // Shown in the column's unit, the one its header names.
        const double base = s->SenVal2BasVal(s->UnitID, s->DigVal2SenVal(aValue));
        // The raw value has gone to the sensor's unit and then to the base unit; here the column's
        // mode is applied to the base value, and the conversion to the display unit comes last.
        v = s->BasVal2EndVal(c.UnitID,
                             TSenMDL::BasVal2OptVal(c.ModeID, base, s->READ.dParam1, s->READ.dParam2, rok, gok));
    }
    return kvplatform::FloatToStrFixed(v, c.Len, c.Prec);
}

QString TKVGridDTA_MDLV2::CellText(int ACol, int ARow) {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0)
        return {};
    const TKVPadItemMDL &c = Pad.Items[size_t(ACol)];
    // Headings need no data, so they are available before Init; AssignPad can be called first.
    if (ARow == 0)
        return HeaderLines(c).join(QLatin1Char('\n'));
    if (!IsInit || !fTarget || !fFileDTA || ARow >= fRowCount)
        return {};

    // Only the time difference needs the previous record; row 1 counts from
    // the file's first time.
    uint32_t prevTime = fFileDTA->First();
    // Row r shows record r - 1, so its predecessor is record r - 2: row 5 shows record 4 and reads
    // the time of record 3.
    if (c.What == kColSincePrevMDL && ARow >= 2) {
        const uint8_t *p = FetchRecord(uint32_t(ARow - 2));
        if (!p)
            return {};
        // The time is copied out at once, because the next FetchRecord may reload the window and
        // overwrite the bytes p points to.
        prevTime = BufferToCardinal(p, 0);
    }
    const uint8_t *p = FetchRecord(uint32_t(ARow - 1));
    if (!p)
        return {};
    TValueRecMDL rec;
    fTarget->ByteArrToValueRec(p, int32_t(Buffer.iRecSize), rec);
    const uint32_t t = rec.Time;
    const bool marker = (t & kMarkerFlag) != 0;
    // ValueText and the digits column rely on this check: it keeps out marker records, columns
    // without a sensor and indexes outside rec.Value.
    const bool hasValue = !marker && c.Sensor && c.RecIdx >= 0 && c.RecIdx < kValueRecMDLValues;

    switch (c.What) {
    case kColRowMDL: return QString::number(ARow);
    // A column with a format of its own (the table options) uses it.
    case kColDateMDL:
        return kvplatform::FormatDateTime(c.FormatStr.isEmpty() ? FmtDate() : c.FormatStr,
                                          ShownDateTime(fTarget, fTimeAsUTC, t));
    case kColTimeMDL:
        return kvplatform::FormatDateTime(c.FormatStr.isEmpty() ? FmtTime() : c.FormatStr,
                                          ShownDateTime(fTarget, fTimeAsUTC, t));
    case kColSinceFirstMDL:
    case kColSincePrevMDL: {
        const uint32_t from = (c.What == kColSinceFirstMDL ? fFileDTA->First() : prevTime) & kTimeMask;
        // Both times are without the flag bit and are subtracted as signed 64-bit numbers. Times
        // 100 and 160 give 60 seconds; a clock that was set back gives a negative difference
        // instead of a huge one.
        const double secs = double(int64_t(t & kTimeMask) - int64_t(from));
        return kvplatform::FloatToStrFixed(ValFromBaseUnit(c.UnitID, secs), kDiffPrecision, c.Prec);
    }
    case kColSecondsMDL: return QString::number(t & kTimeMask);
    case kColValueMDL: return hasValue ? ValueText(c, rec.Value[c.RecIdx]) : QString();
    case kColDigitsMDL:
        if (!hasValue)
            return {};
        if (c.Group == kGroupDI)
            return QString::number(rec.Value[c.RecIdx]);
        // The low 16 bits as four upper-case hex digits: 255 shows "00FF" and -1 shows "FFFF".
        return QStringLiteral("%1").arg(rec.Value[c.RecIdx] & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
    default: return {};
    }
}

// ------------------------------------------------------------ log table

TKVGridLOG_MDLV2::TKVGridLOG_MDLV2(QWidget *parent) : QTableWidget(parent) {
    setColumnCount(1);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

double TKVGridLOG_MDLV2::Shown(uint32_t aDevTime) const { return ShownDateTime(fTarget, fTimeAsUTC, aDevTime); }

// Sets up columns and empty rows and has to run before DrawValuesFromFile, which fills no more
// rows than exist. An empty log hides the whole table, and a later Init with entries shows it
// again.
void TKVGridLOG_MDLV2::Init() {
    setColumnCount(1);
    // Dropping all rows also deletes the old items, so no text of an earlier log survives.
    setRowCount(0);
    if (!fFileLOG)
        return;
    fFileLOG->Init(TKVFileLOGItem::kSize);
    if (fFileLOG->NumOfRec() <= 0) {
        hide();
        return;
    }
    show();
    setRowCount(fFileLOG->NumOfRec());
    std::vector<std::pair<QString, int>> cols = {{TxtNo(), 40}};
    // DrawValuesFromFile writes its cells in this same order and tests fIsAdmin again. If the flag
    // changes, Init must run first, or the texts land under the wrong captions.
    if (fIsAdmin)
        cols.emplace_back(QStringLiteral("T"), 64);
    cols.emplace_back(TxtDate(), 80);
    cols.emplace_back(TxtTime(), 80);
    // Two characters of a user id ("##" for none) and the cell's margins:
    // 24 pixels cut them to an ellipsis.
    cols.emplace_back(QStringLiteral("ID"), std::max(24, fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12));
    cols.emplace_back(TxtEntry(), 320);
    setColumnCount(int(cols.size()));
    QStringList captions;
    for (int i = 0; i < int(cols.size()); ++i) {
        captions << cols[size_t(i)].first;
        setColumnWidth(i, cols[size_t(i)].second);
    }
    setHorizontalHeaderLabels(captions);
}

QString TKVGridLOG_MDLV2::EntryText(const TKVFileLOGItem &aItem) const {
    auto stamp = [&](int32_t aTime) {
        // A time of 0 or less counts as not set, and the item's own time is shown in its place.
        return kvplatform::FormatDateTime(FmtStamp(), Shown(aTime > 0 ? uint32_t(aTime) : aItem.Time()));
    };
    switch (aItem.What()) {
    case 0: return LogActionToTextMDL(aItem.ActionMDL());
    case 1: {
        // A code that does not fit in a byte is passed on as 0. A plain cast would keep the low
        // byte, so that 0x0101 would pass for code 1.
        const uint16_t code = aItem.Action();
        return LogIntervalToStrMDL(code > 0xFF ? 0 : uint8_t(code), aItem.ActionParam(), stamp(aItem.ActionTime()));
    }
    // Null characters in the stored text are taken out, since they would otherwise end up in the
    // cell.
    case 2: return aItem.Text().remove(QChar(0));
    case 5: return LogMesTableToStrMDL(aItem.ActionMDL(), stamp(aItem.TimeMDL()), aItem.TextMDL().remove(QChar(0)));
    default: return QStringLiteral("ERROR");
    }
}

void TKVGridLOG_MDLV2::DrawValuesFromFile() {
    if (!fFileLOG)
        return;
    fFileLOG->Init(TKVFileLOGItem::kSize);
    const int n = std::min(fFileLOG->NumOfRec(), rowCount());
    for (int i = 0; i < n; ++i) {
        TKVFileLOGItem item;
        // An item that cannot be read ends the filling; the rows after it keep what they had,
        // which is nothing after Init.
        if (!fFileLOG->GetItem(i, item))
            break;
        int col = 0;
        // Moves on one column with each call, so the order of the calls below decides the column.
        auto put = [&](const QString &s) { setItem(i, col++, new QTableWidgetItem(s)); };
        put(QString::number(i + 1));
        if (fIsAdmin)
            put(QString::number(item.Time() & kTimeMask));
        const double shown = Shown(item.Time());
        put(kvplatform::FormatDateTime(FmtDate(), shown));
        put(kvplatform::FormatDateTime(FmtTime(), shown));
        put(WordToUserID(item.User()));
        put(EntryText(item));
    }
}

QString TKVGridLOG_MDLV2::Cells(int ACol, int ARow) const {
    if (ARow == 0) {
        const QTableWidgetItem *h = horizontalHeaderItem(ACol);
        return h ? h->text() : QString();
    }
    // Row 0 is the header, so table row r is item row r - 1. A cell that was never filled gives an
    // empty string.
    const QTableWidgetItem *it = item(ARow - 1, ACol);
    return it ? it->text() : QString();
}

// Reads the log file itself rather than the table, so it works without Init or DrawValuesFromFile
// and while the table is hidden. With no log or no entries it returns no lines, not even the
// heading.
QStringList TKVGridLOG_MDLV2::EditorLines() {
    QStringList lines;
    if (!fFileLOG)
        return lines;
    fFileLOG->Init(TKVFileLOGItem::kSize);
    if (fFileLOG->NumOfRec() <= 0)
        return lines;
    lines << LangText(QStringLiteral("Nr. Datum      Uhrzeit  ID Eintrag"),
                      QStringLiteral("No. Date       Time     ID Entry"));
    for (int i = 0; i < fFileLOG->NumOfRec(); ++i) {
        TKVFileLOGItem item;
        if (!fFileLOG->GetItem(i, item))
            break;
        // The copy carries the times as the logger stored them.
        const double shown = DevTimeToDateTime(item.Time() & kTimeMask);
        // The fields are as wide as in the heading line: three for the number, so item 7 is padded
        // with two spaces, then ten for the date, eight for the time and two for the user. The
        // entry text goes in last, so a percent sign and digit inside it are not taken for a
        // placeholder.
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(i + 1, 3)
                     .arg(kvplatform::FormatDateTime(FmtDate(), shown), kvplatform::FormatDateTime(FmtTime(), shown))
                     .arg(WordToUserID(item.User()), 2)
                     .arg(EntryText(item));
    }
    return lines;
}

void TKVGridLOG_MDLV2::CopyToEditor(QPlainTextEdit &aEditor) {
    // Lines are added after whatever the editor already holds; the caller clears it if needed.
    for (const QString &l : EditorLines())
        aEditor.appendPlainText(l);
}
