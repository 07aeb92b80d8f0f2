/*
 * Fills a workbook supplied by the caller from a logger recording, one step per call of RunStep.
 * Once the target is settled, StepSheets loads the data and writes the info sheet and headings,
 * and StepRows then takes one block of records per call until the file is used up. The pad built
 * from the options drives column descriptions, headings and data rows by the same index, so item i
 * stands in column i + 1 throughout. fEY carries the last used row from block to block. StepSheets
 * has to run first, because it sets the fData sheet that the rows go to.
 */
#include "conversion/KVCnvXlsMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvTxtMDL.h"
#include "platform/KVFormat.h"

#include <QFileInfo>
#include <cmath>

namespace {

QString Bracketed(const QString &AText) { return QLatin1Char('[') + AText + QLatin1Char(']'); }

// Control characters (other than tab and line breaks) cannot stand in the
// workbook's XML; they become blanks so an alias with one still gives a
// workbook that opens.
QString CellText(const QString &AText) {
    // U+FFFE and U+FFFF are replaced too, since XML 1.0 doesn't allow them either. Each character
    // is exchanged one for one, so the length stays the same.
    QString s = AText;
    for (QChar &c : s)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            c = QLatin1Char(' ');
    return s;
}

} // namespace

QString TKVCnvXlsMDL::DataSheetName() { return LangText(QStringLiteral("Daten"), QStringLiteral("Data")); }

// XlsxColumnName counts from 1, so index 26 is passed as 27 and gives AA.
QString TKVCnvXlsMDL::GetExcelColumn(int32_t AIndex) { return XlsxColumnName(AIndex + 1); }

void TKVCnvXlsMDL::BuildPad() { KVOptCnvXlsMDL::OptionsToPad(*fTarget, fPad, fOptions); }

QString TKVCnvXlsMDL::MakeTargetName() {
    // Choices 1 to 3 take the recording, measuring point or location name; any other value uses
    // the device name.
    switch (fOptions.FileAutoIdx) {
    case 1: return SafeName(fTarget->READ.Name, QStringLiteral(".xlsx"));
    case 2: return SafeName(fTarget->READ.MP_Name, QStringLiteral(".xlsx"));
    case 3: return SafeName(fTarget->READ.TS_Name, QStringLiteral(".xlsx"));
    default: return DeviceBaseName() + QStringLiteral(".xlsx");
    }
}

void TKVCnvXlsMDL::Cancel() {
    // Without a run in progress nothing happens, so a late call can't report a second ending.
    if (Enabled && Action >= 0)
        TerminateCancel(0);
}

void TKVCnvXlsMDL::RunStep() {
    // A failure inside a step never ends "OK": reading the data file gives
    // 20, anything else 32.
    try {
        switch (Action) {
        case 0:
            fRootXLS = fOptions.Path;
            IncludeBackslash(fRootXLS);
            // The shared steps work on the TXT members; their results are copied back to the XLS
            // ones in steps 1 and 2.
            fRootTXT = fRootXLS;
            fEY = 0;
            // Drops the sheet pointer of an earlier run, whose workbook may be gone by now.
            fData = nullptr;
            StepStart();
            break;
        case 1:
            // Tested here because steps 3 and 4 use the workbook without asking again.
            if (!fExcel) {
                Fail(kCnvErrWrite);
                break;
            }
            if (StepLocate()) {
                fNameXLS = fNameTXT;
                fPathXLS = fPathTXT;
                Next(2);
            }
            break;
        case 2:
            // An existing target stays until the caller's save replaces it
            // with the complete new workbook.
            if (StepTargetCheck()) {
                fPathXLS = fPathTXT;
                fNameXLS = QFileInfo(fPathXLS).fileName();
                Next(3);
            }
            break;
        case 3: StepSheets(); break;
        case 4: StepRows(); break;
        default: Stop(); break;
        }
    } catch (const std::exception &) {
        // A status the step has already set takes precedence over the general write error. If the
        // run had ended before the exception, its outcome is left alone.
        if (Enabled && Action >= 0)
            Fail(fStatus != 0 ? fStatus : kCnvErrWrite);
    }
}

// The order matters: GetDTAData supplies the record count, which decides whether there is anything
// to write and also appears on the info sheet.
void TKVCnvXlsMDL::StepSheets() {
    if (!GetDTAData())
        return;
    if (fNumOfRec < 1) {
        Fail(kCnvErrDataEmpty);
        return;
    }
    if (fOptions.Header)
        FillInfo(*fExcel->GetSheet(QStringLiteral("Info")));
    fData = fExcel->GetSheet(DataSheetName());
    FillHeadings();
    // PadToExcel writes to fEY + 1, so with three heading rows the first record lands in row 4.
    fEY = kXlsHeadingRows;
    fIndexDTA = 0;
    fIndexTXT = 0;
    Next(4);
}

void TKVCnvXlsMDL::FillInfo(TKVXlsxSheet &ASheet) {
    TKVXlsxCells &c = ASheet.Cells();
    const TKVTarget_MDLV2 &t = *fTarget;
    // All texts go through CellText, because names and aliases from the device may hold characters
    // the workbook can't store.
    auto text = [&c](int32_t row, int32_t col, const QString &s) { c.SetItem(row, col, CellText(s)); };
    text(1, 1, LangText(QStringLiteral("Aufzeichnung"), QStringLiteral("Recording")));
    ASheet.SetBold(1, 1, 1, 2);
    text(3, 1, LangText(QStringLiteral("Name d.Aufz."), QStringLiteral("Rec. name")));
    text(3, 2, t.READ.Name);
    text(4, 1, LangText(QStringLiteral("Sonde"), QStringLiteral("Probe")));
    text(4, 2, TypeIDToModelCode(t.MAIN.iTypeID) + QStringLiteral(" #") + QString::number(t.MAIN.iSerialID));
    text(5, 1, LangText(QStringLiteral("Datensätze"), QStringLiteral("Records")));
    text(5, 2, QString::number(fNumOfRec));
    text(6, 1, LangText(QStringLiteral("Daten von"), QStringLiteral("Data from")));
    // Shows the first and last time of the recording when everything is converted, otherwise the
    // limits of the chosen period.
    text(6, 2, PeriodText(uint32_t(fAll ? fFirst : fFrom)));
    text(7, 1, LangText(QStringLiteral("Daten bis"), QStringLiteral("Data until")));
    text(7, 2, PeriodText(uint32_t(fAll ? fLast : fTo)));
    text(9, 1, LangText(QStringLiteral("Spalten"), QStringLiteral("Columns")));
    ASheet.SetBold(9, 1, 9, 2);
    // Pad item i is described in row 11 + i next to its column letter, so item 0 gives row 11 with
    // "A".
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        QString desc;
        if (it.What == kPadDate)
            desc = LangText(QStringLiteral("Datum"), QStringLiteral("Date"));
        else if (it.What == kPadTime)
            desc = LangText(QStringLiteral("Uhrzeit"), QStringLiteral("Time"));
        else if (it.Sensor && it.Group == kGroupPB && it.Sensor->IsPrsSensor())
            desc = QStringLiteral("SONDE %1 = %2 (%3) [%4]")
                       .arg(t.GetNameOfPBi8144(it.GroupIdx), SensorIDToName(it.Sensor->SensorID),
                            ModeIDToLongText(it.ModeID, it.Sensor->SensorID), UnitIDToSymbol(it.UnitID));
        else
            desc = KVCnvMDL::ColumnText(t, it);
        text(11 + i, 1, GetExcelColumn(i));
        text(11 + i, 2, desc);
    }
}

// Row 1 names the source of a column, row 2 the quantity or alias, and row 3 the unit or the
// OFF/ON texts. Date and time use row 1 only.
void TKVCnvXlsMDL::FillHeadings() {
    TKVXlsxCells &c = fData->Cells();
    auto text = [&c](int32_t row, int32_t col, const QString &s) { c.SetItem(row, col, CellText(s)); };
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        const int32_t col = i + 1;
        const TSenMDL *sen = it.Sensor;
        if (it.What == kPadDate) {
            text(1, col, LangText(QStringLiteral("Datum"), QStringLiteral("Date")));
        } else if (it.What == kPadTime) {
            text(1, col, LangText(QStringLiteral("Uhrzeit"), QStringLiteral("Time")));
        } else if (!sen) {
            // An item without a sensor leaves its headings blank but keeps its column, since the
            // column number comes from i and not from a running count.
            continue;
        } else if (it.Group == kGroupAI) {
            // Channel indexes start at 0 and are shown from 1, so GroupIdx 0 reads "ANALOG-IN
            // [1]".
            text(1, col, QStringLiteral("ANALOG-IN [%1]").arg(it.GroupIdx + 1));
            text(2, col, sen->READ.sAlias);
            text(3, col, Bracketed(sen->READ.sAliasUnit));
        } else if (it.Group == kGroupDI) {
            text(1, col, QStringLiteral("DIGITAL-IN [%1]").arg(it.GroupIdx + 1));
            text(2, col, sen->READ.sAlias);
            text(3, col, sen->READ.sAliasOFF + QLatin1Char('/') + sen->READ.sAliasON);
        } else {
            text(1, col, QStringLiteral("SONDE %1").arg(fTarget->GetNameOfPBi8144(it.GroupIdx)));
            text(2, col,
                 sen->IsPrsSensor() ? ModeIDToLongText(it.ModeID, sen->SensorID) : SensorIDToName(sen->SensorID));
            text(3, col, Bracketed(UnitIDToSymbol(it.UnitID)));
        }
    }
}

// Leaves fEY as it is; the caller has to advance it after each row, or the next record overwrites
// this one.
void TKVCnvXlsMDL::PadToExcel(const TValueRecMDL &ARec) {
    TKVXlsxCells &c = fData->Cells();
    const int32_t row = fEY + 1;
    const double when = RecordDateTime(ARec.Time);
    for (int32_t i = 0; i < fPad.NumOfItem; ++i) {
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(i)];
        const int32_t col = i + 1;
        if (it.What == kPadDate || it.What == kPadTime) {
            c.SetItem(row, col, kvplatform::FormatDateTime(it.FormatStr, when));
            continue;
        }
        if (it.What != kPadValue || !it.Sensor)
            continue;
        // An index outside the record's value array counts as "no value", which keeps the read
        // within the array.
        const int32_t digits =
            it.RecIdx >= 0 && it.RecIdx < kValueRecMDLValues ? ARec.Value[it.RecIdx] : int32_t(kNoValueMDL);
        // A digital input shows its state as text: 1 gives the ON alias and any other valid value
        // the OFF alias. Without a value it goes on to ChannelValue like the other channels.
        if (it.Group == kGroupDI && digits < kNoValueMDL) {
            c.SetItem(row, col, CellText(digits == 1 ? it.Sensor->READ.sAliasON : it.Sensor->READ.sAliasOFF));
            continue;
        }
        double v = 0;
        bool undefined = false;
        // The number is stored as a number, so the sheet can calculate with it; only a failed
        // conversion puts text in the cell.
        if (!ChannelValue(i, digits, v, undefined))
            c.SetItem(row, col, QStringLiteral("ERR"));
        else
            c.SetItem(row, col, v);
    }
}

void TKVCnvXlsMDL::StepRows() {
    if (!ReadBlock()) {
        Fail(kCnvErrScanFailed);
        return;
    }
    TValueRecMDL rec;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(fBlock.constData());
    for (int32_t i = 0; i < fBlockRecs; ++i, p += fRecSize) {
        fTarget->ByteArrToValueRec(p, fRecSize, rec);
        const uint32_t t = rec.Time;
        // Marker records and those outside the period are left out before the row limit is tested,
        // so they never use up a row.
        if ((t & kRecMarkerBit) != 0 || t < uint32_t(fFromIs) || t > uint32_t(fToIs))
            continue;
        // fEY is the last used row: at 1048575 one more record still fits, at 1048576 the sheet is
        // full.
        if (fEY >= fMaxRows) {
            // one row more than a sheet holds: a workbook without it would
            // be cut silently, one with it would not open
            Fail(kCnvErrSheetRows);
            return;
        }
        fActual = int32_t(t);
        PadToExcel(rec);
        ++fEY;
        ++fIndexTXT;
    }
    // The input position counts all records of the block, while fEY and fIndexTXT count only those
    // written.
    fIndexDTA += fBlockRecs;
    fBytes += fBlockRecs * fRecSize;
    // An empty block ends the run as well, since repeating the step without progress would never
    // finish.
    if (fIndexDTA < fSizeDTA && fBlockRecs > 0)
        Next(4);
    else
        TerminateOK(0);
}
