/*
 * Turns a probe recording into worksheet cells through a spreadsheet application object, one step
 * per call of RunStep, with Action selecting the step. After the target is settled, the data are
 * loaded and checked, the head rows are written, and StepChunk then repeats until the records are
 * used up. ColumnHeads and RecToExcel walk the recorded sensors in the same order, which is what
 * keeps a head above its values. fIndexDTA is the position in the input and fEY the one in the
 * sheet; skipped records advance only the first. WriteHeadRows has to come before StepChunk, as it
 * sets the data sheet and the two formatters.
 */
#include "conversion/KVCnvXlsKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"
#include "conversion/KVXlsxWriter.h"

#include <QFileInfo>

namespace {

constexpr int32_t kFirstDataRow = 3; // fEY before the first record: data from row 4
// Rows of one worksheet of the workbook format; the head rows take the
// first kFirstDataRow of them.
constexpr int64_t kSheetRows = 1048576;
// 1048576 - 3 = 1048573 records fit below the head rows.
constexpr int64_t kSheetDataRows = kSheetRows - kFirstDataRow;
// Bytes of the data file read at once when the rows are counted.
constexpr int64_t kCountBlockBytes = 1 << 20;
constexpr int32_t kInfoColumnsRow = 11;
const QString kMissingText = QStringLiteral(" -");

bool IsPrs(int id) { return id == 16 || id == 17 || id == 32; }
bool IsAI(int id) { return id == 224 || id == 225 || id == 232; }

} // namespace

QString TKVCnvXlsKDL::GetExcelColumn(int32_t AIndex) { return XlsxColumnName(AIndex + 1); }

QString TKVCnvXlsKDL::DataSheetName() { return LangText(QStringLiteral("Daten"), QStringLiteral("Data")); }

// Counts the records read, including those left out of the sheet. An empty file gives 0 instead of
// a division by zero; 1 of 8 records is 12.5, which the default rounding mode takes to the even
// 12.
int32_t TKVCnvXlsKDL::PercentOfFile() const {
    if (fNumOfRec <= 0)
        return 0;
    return int32_t(std::nearbyint(double(fIndexDTA) / double(fNumOfRec) * 100.0));
}

QString TKVCnvXlsKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    // The name built from the device doubles as the fallback when the chosen recording, measuring
    // point or location name is blank or only dots.
    const QString base = MakeFileBaseName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    const QString ext = QStringLiteral(".xlsx");
    switch (fOptions.FileAutoIdx) {
    case 1: return KVCnvUtil::SafeFileName(t.READ.sName, base) + ext;
    case 2: return KVCnvUtil::SafeFileName(t.READ.INFO.sMPName, base) + ext;
    case 3: return KVCnvUtil::SafeFileName(t.READ.INFO.sTSName, base) + ext;
    default: return CnvFileNameXls(t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    }
}

// Cases 1 to 4 name their successor through Next only when their work succeeded; a failing step
// returns without doing so. A spreadsheet error thrown anywhere in a step is caught at the bottom
// and ends the run as a write error.
void TKVCnvXlsKDL::RunStep() {
    try {
        switch (Action) {
        case 0: StepStart(); break;
        case 1: {
            QString root = fOptions.Path;
            fRootXLS = IncludeBackslash(root);
            fRootTXT = fRootXLS;
            if (!StepLocate())
                return;
            // StepLocate leaves its result in the TXT members, so name and path are copied to the
            // XLS ones the caller works with.
            fNameXLS = fNameTXT;
            fPathXLS = fPathTXT;
            Next(2);
            break;
        }
        case 2:
            if (StepTargetCheck()) {
                // Copied again after the check, with the name derived from the path, so that both
                // XLS members match the path the check settled on.
                fPathXLS = fPathTXT;
                fNameXLS = QFileInfo(fPathXLS).fileName();
                Next(3);
            }
            break;
        case 3:
            // The workbook replaces an existing target only when it is saved.
            if (!GetDTAData())
                return;
            // Both checks need the record count from GetDTAData and come before the first cell is
            // written, so a run refused here leaves the workbook's sheets as they were.
            if (fNumOfRec < 1) {
                Fail(kCnvErrDataEmpty);
                return;
            }
            // A sheet cut at its last row would look complete to a reader.
            if (DataRowsOverSheet()) {
                Fail(kCnvErrSheetRows, fPathDTA);
                return;
            }
            if (fOptions.Header)
                FillInfoSheet();
            Next(4);
            break;
        case 4:
            WriteHeadRows();
            // RecToExcel writes to fEY + 1, so 3 puts the first record in row 4.
            fEY = kFirstDataRow;
            fIndexDTA = 0;
            Next(5);
            break;
        case 5: StepChunk(); break;
        case 6:
            CloseFiles();
            TerminateOK(0);
            break;
        default: Stop(); break;
        }
    } catch (const kvplatform::TKVExcelError &) {
        Fail(kCnvErrWrite); // the workbook cannot take the cells
    }
}

// Yields exactly one pair per column: date and time if chosen, then each recorded sensor. For the
// info sheet the whole description goes into the first text and the second stays empty; for the
// data sheet the unit or range usually goes into the second, which becomes head row 2.
QList<std::pair<QString, QString>> TKVCnvXlsKDL::ColumnHeads(bool AForInfo) const {
    const auto &o = fOptions;
    QList<std::pair<QString, QString>> heads;
    if (o.WithDate)
        heads.append({LangText(QStringLiteral("Datum"), QStringLiteral("Date")), QString()});
    if (o.WithTime)
        heads.append({LangText(QStringLiteral("Uhrzeit"), QStringLiteral("Time")), QString()});
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        const TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        const int id = s->iSensorID;
        const TSensorAliasSet &a = s->READ.ALIAS;
        if (IsPrs(id)) {
            if (AForInfo)
                heads.append({QStringLiteral("%1 (%2) [%3]")
                                  .arg(SensorIDToName(id), ModeIDToLongText(o.PrsMode, id), UnitIDToSymbol(o.PrsUnit)),
                              QString()});
            else
                heads.append({ModeIDToLongText(o.PrsMode, id), QStringLiteral("[%1]").arg(UnitIDToSymbol(o.PrsUnit))});
        } else if (id == 48 || id == 64 || id == 80 || id == 96) {
            // The four sensor kinds share one layout and differ only in the option their unit
            // comes from.
            const int unit = id == 48 ? o.TmpUnit : id == 64 ? o.CndUnit : id == 80 ? o.PhvUnit : o.RdxUnit;
            const QString u = QStringLiteral("[") + UnitIDToSymbol(unit) + QStringLiteral("]");
            heads.append(
                {AForInfo ? SensorIDToName(id) + QLatin1Char(' ') + u : SensorIDToName(id), AForInfo ? QString() : u});
        } else if (IsAI(id)) {
            if (AForInfo)
                heads.append({SensorCaption(id, a.sAlias, a.sAliasUnit, a.dAliasMin, a.dAliasMax, s->GetBaseRangeStr()),
                              QString()});
            else
                heads.append({SensorDisplayName(id, a.sAlias),
                              RangeSuffix(a.sAliasUnit, s->GetBaseRangeStr(), a.dAliasMin, a.dAliasMax)});
        } else {
            // A sensor of an unknown kind still gets a head, because RecToExcel uses up a column
            // for it too; without it the later heads would shift one column to the left of their
            // values.
            heads.append({LangText(QStringLiteral("unbekannt"), QStringLiteral("unknown")), QString()});
        }
    }
    return heads;
}

void TKVCnvXlsKDL::FillInfoSheet() {
    kvplatform::TKVExcelSheet info = fExcel->Sheets(QStringLiteral("Info"));
    auto set = [&](int row, int col, const QString &text) { info.Cells(row, col).SetValue(text); };
    const TKVTarget &t = *fTarget;
    // Bold applies to the current selection, so each Select has to come right before its
    // SelectionFont call.
    info.Range(QStringLiteral("A1:B1")).Select();
    fExcel->SelectionFont().SetBold(true);
    set(1, 1, LangText(QStringLiteral("Aufzeichnung"), QStringLiteral("Recording")));
    set(3, 1, LangText(QStringLiteral("Name d.Aufz."), QStringLiteral("Rec. name")));
    set(3, 2, t.READ.sName);
    set(4, 1, LangText(QStringLiteral("Sonde"), QStringLiteral("Probe")));
    set(4, 2, QStringLiteral("%1 #%2").arg(TypeIDToModelCode(t.MAIN.iTypeID)).arg(t.MAIN.iSerialID));
    set(5, 1, LangText(QStringLiteral("Datensätze"), QStringLiteral("Records")));
    set(5, 2, QString::number(fNumOfRec));
    set(6, 1, LangText(QStringLiteral("Daten von"), QStringLiteral("Data from")));
    set(6, 2, KVCnvFmt::PeriodText(t, uint32_t(fAll ? fFirst : fFrom)));
    set(7, 1, LangText(QStringLiteral("Daten bis"), QStringLiteral("Data until")));
    set(7, 2, KVCnvFmt::PeriodText(t, uint32_t(fAll ? fLast : fTo)));
    info.Range(QStringLiteral("A9:B9")).Select();
    fExcel->SelectionFont().SetBold(true);
    set(9, 1, LangText(QStringLiteral("Spalten"), QStringLiteral("Columns")));
    // One line per data column from row 11 on: column A is described in row 11, and AA (index 26)
    // in row 37.
    const auto heads = ColumnHeads(true);
    for (int k = 0; k < heads.size(); ++k) {
        set(kInfoColumnsRow + k, 1, GetExcelColumn(k));
        set(kInfoColumnsRow + k, 2, heads[k].first);
    }
}

void TKVCnvXlsKDL::WriteHeadRows() {
    fData = fExcel->Sheets(DataSheetName());
    // The formatters are built once here and reused for every record written.
    fDateFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(fOptions.DateFormat);
    fTimeFmt = std::make_unique<kvplatform::TKVDateTimeFormat>(fOptions.TimeFormat);
    // Five heads make the bold range A1:E2. With no heads the lower bound of 1 gives A1:A2, where
    // a column index of -1 would have no letter.
    const auto heads = ColumnHeads(false);
    // both head rows in bold
    fData
        ->Range(QStringLiteral("A1:") + GetExcelColumn(int32_t(std::max<qsizetype>(heads.size(), 1)) - 1) +
                QStringLiteral("2"))
        .Select();
    fExcel->SelectionFont().SetBold(true);
    for (int k = 0; k < heads.size(); ++k) {
        fData->Cells(1, k + 1).SetValue(heads[k].first);
        if (!heads[k].second.isEmpty())
            fData->Cells(2, k + 1).SetValue(heads[k].second);
    }
}

bool TKVCnvXlsKDL::DataRowsOverSheet() {
    // The rows can't outnumber the records in the file, so a file this small needs no count.
    if (fNumOfRec <= kSheetDataRows)
        return false;
    // Only a file this large is read through: the rows are its records in
    // the period, marker records left out.
    QFile f(fPathDTA);
    if (!f.open(QIODevice::ReadOnly))
        return false; // the chunks report what cannot be read
    // At a record size of 20 bytes, for example, a block takes 1048576 / 20 = 52428 whole records;
    // the lower bound of 1 keeps the loop moving for any larger size.
    const int64_t perBlock = std::max<int64_t>(1, kCountBlockBytes / fRecSize);
    QByteArray block;
    int64_t rows = 0;
    for (int64_t index = 0; index < fNumOfRec; index += perBlock) {
        const int64_t n = std::min<int64_t>(perBlock, fNumOfRec - index);
        if (!f.seek(index * fRecSize))
            return false;
        block = f.read(n * fRecSize);
        const auto *p = reinterpret_cast<const uint8_t *>(block.constData());
        // Only complete records are counted; the division drops a partial one at the end of a
        // short block.
        for (int64_t i = 0; i + 1 <= block.size() / fRecSize; ++i, p += fRecSize) {
            const uint32_t t = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            // This is the same selection as in StepChunk and has to stay so, or the count would
            // differ from the rows written. The increment stands last, so it runs only for a
            // record that passed the other tests, and the count stops at the first row too many.
            if ((t & kRecMarkerBit) == 0 && t >= uint32_t(fFromIs) && t <= uint32_t(fToIs) && ++rows > kSheetDataRows)
                return true;
        }
        // A short block means the end of the file or a read failure, so the count ends with what
        // was found.
        if (block.size() < n * fRecSize)
            break;
    }
    return false;
}

// Handles one chunk of records per call and then schedules either itself or the closing step,
// which spreads a long file over many calls.
void TKVCnvXlsKDL::StepChunk() {
    if (!ReadChunk()) {
        Fail(kCnvErrWrite);
        return;
    }
    const uint8_t *p = reinterpret_cast<const uint8_t *>(fChunk.constData());
    for (int32_t i = 0; i < fMaxInBuf; ++i, p += fRecSize) {
        fTarget->BinToRecBuffer(p, fRecSize, fRecBuffer);
        const uint32_t t = fRecBuffer.Time;
        // The time is compared unsigned and with the marker bit still in it, hence the marker test
        // comes first. Both ends of the period are included.
        if ((t & kRecMarkerBit) != 0 || t < uint32_t(fFromIs) || t > uint32_t(fToIs))
            continue;
        fActual = int32_t(t);
        RecToExcel();
        // Only a written record moves the row on, so skipped ones leave no gaps in the sheet.
        ++fEY;
    }
    // The input position moves by the whole chunk, skipped records included.
    fIndexDTA += fMaxInBuf;
    fBytes += fMaxInBuf * fRecSize;
    // A chunk without records goes to the closing step as well; otherwise step 5 would repeat
    // forever without advancing.
    if (fIndexDTA < fNumOfRec && fMaxInBuf > 0)
        Next(5);
    else
        Next(6);
}

// Writes the record in fRecBuffer to row fEY + 1. The caller advances fEY afterwards.
void TKVCnvXlsKDL::RecToExcel() {
    const auto &o = fOptions;
    const int row = fEY + 1;
    int c = 1;
    const double dt = RecordDateTime(fRecBuffer.Time);
    if (o.WithDate)
        fData->Cells(row, c++).SetValue(fDateFmt->Format(dt));
    if (o.WithTime)
        fData->Cells(row, c++).SetValue(fTimeFmt->Format(dt));
    LoadWorkingSets();
    int k = 0;
    for (int i = 0; i < fTarget->iNumOfSen; ++i) {
        TSensor *s = fTarget->Sen(i);
        if (!s->bIsRec)
            continue;
        // k counts recorded sensors only, and the column is used up even when the value is
        // missing. With date and time on and the second of three sensors not recorded, the third
        // sensor takes Value[1] and column 4.
        const uint16_t raw = fRecBuffer.Value[k++];
        const int col = c++;
        if (IsMissing(raw)) {
            fData->Cells(row, col).SetValue(kMissingText);
            continue;
        }
        const int id = s->iSensorID;
        const double base = BaseValue(s, raw);
        double v = 0;
        // Stays empty for a sensor kind or mode that no branch below covers; the cell is then not
        // written, but its column remains reserved.
        std::optional<QVariant> cell;
        if (IsPrs(id)) {
            if (o.PrsMode == 0) {
                cell = LevelValue(s, o.PrsUnit, base);
            } else if (o.PrsMode == 2 || o.PrsMode == 3 || o.PrsMode == 4) {
                bool outside = false;
                // A level that can't be related to the datum shows the error text from the options
                // in place of a number.
                if (DatumValue(s, o.PrsMode, o.PrsUnit, base, SectionsUsed(o.TOCSection), v, outside))
                    cell = v;
                else
                    cell = o.ErrText;
            }
        } else if (id == 48) {
            cell = FromBase(o.TmpUnit, base);
        } else if (id == 64) {
            // The LF20 conversion works on the base value, so it has to come before the change to
            // the display unit.
            cell = FromBase(o.CndUnit, s->bIsLF20 ? CondToLF20(base) : base);
        } else if (id == 80) {
            cell = FromBase(o.PhvUnit, base);
        } else if (id == 96) {
            cell = FromBase(o.RdxUnit, base);
        } else if (IsAI(id)) {
            // Mode 5 shows the electrical base value in the unit chosen for the input type; modes
            // 0 to 2 go through AnalogValue and fall back to the error text.
            if (o.AIMode == 5)
                cell = FromBase(id == 232 ? o.ADVUnit : o.ADIUnit, base);
            else if (o.AIMode >= 0 && o.AIMode <= 2)
                cell = AnalogValue(s, o.AIMode, base, v) ? QVariant(v) : QVariant(o.ErrText);
        }
        // Item counts from 1 relative to its cell, so starting in column 1 it reaches the same
        // cell as Cells(row, col).
        if (cell)
            fData->Cells(row, 1).Item(1, col).SetValue(*cell);
    }
}
