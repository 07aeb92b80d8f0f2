#pragma once
// Conversion of one logger recording into a workbook of the xlsx writer:
// an optional "Info" sheet describing the recording and its columns, and a
// data sheet ("Daten" / "Data") with three heading rows and one row per
// record of the period.
//
// The engine only fills the workbook; its caller creates it (and its
// sheets), sets fExcel, starts the engine and saves the workbook at
// fPathXLS on OnActionOK. The data go in one block of records per tick of
// the action timer like the text engine, so a dialog stays responsive and
// never re-enters itself; Cancel ends a running conversion with
// OnActionCancel, after which the workbook is not to be saved.

#include "conversion/KVCnvBaseMDL.h"
#include "conversion/KVOptCnvXlsMDL.h"
#include "conversion/KVXlsxWriter.h"

// Rows of a worksheet.
inline constexpr int32_t kXlsxMaxRows = 1048576;
inline constexpr int32_t kXlsHeadingRows = 3;

class TKVCnvXlsMDL : public TKVCnvBaseMDL {
public:
    TKVOptCnvXlsMDL fOptions;
    TKVXlsxWorkbook *fExcel = nullptr; // the caller's, not owned

    QString fRootXLS, fNameXLS, fPathXLS;
    int32_t fEY = 0; // last row used on the data sheet
    // Rows of the data sheet: the format's limit (a test may lower it).
    int32_t fMaxRows = kXlsxMaxRows;

    // The data sheet's name in the current language.
    static QString DataSheetName();
    // Column letters of a 0-based column index (0 A, 79 CB).
    static QString GetExcelColumn(int32_t AIndex);
    // One data row of a decoded record into row fEY + 1.
    void PadToExcel(const TValueRecMDL &ARec);
    // Ends a running conversion with OnActionCancel.
    void Cancel();

protected:
    void BuildPad() override;
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    void AppendHeader(QByteArray &) override {}
    void AppendLine(const TValueRecMDL &, std::string &) override {}
    void RunStep() override;

private:
    void StepSheets();
    void StepRows();
    void FillInfo(TKVXlsxSheet &ASheet);
    void FillHeadings();
    TKVXlsxSheet *fData = nullptr;
};
