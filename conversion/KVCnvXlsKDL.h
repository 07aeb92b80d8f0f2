#pragma once
// Excel workbook of a probe recording, filled through the spreadsheet
// automation model: an optional "Info" sheet describing the recording and
// its columns, and a data sheet ("Daten" / "Data") with two head rows and
// one row per record from row 4 on. The caller prepares the application and
// its workbook, and saves and closes it after the run.

#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVOptCnvXlsKDL.h"
#include "platform/KVExcel.h"
#include "platform/KVFormat.h"

#include <memory>
#include <optional>

class TKVCnvXlsKDL : public TKVCnvBaseKDL {
public:
    TKVOptCnvXlsKDL fOptions;
    kvplatform::TKVExcelApplication *fExcel = nullptr; // set by the dialog, not owned
    QString fNameXLS, fPathXLS, fRootXLS;
    int32_t fEY = 0; // row before the next data row

    // 0 "A" .. 25 "Z", 26 "AA" and so on.
    static QString GetExcelColumn(int32_t AIndex);
    // Progress over the records of the data file.
    int32_t PercentOfFile() const override;
    // The data sheet's name in the current language.
    static QString DataSheetName();

protected:
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return fOptions.FileAuto; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    void AppendHeader(QString &) override {}
    void AppendLine(QString &) override {}
    void RunStep() override;

private:
    void FillInfoSheet();
    // More records in the period than the data sheet has rows below its
    // head rows.
    bool DataRowsOverSheet();
    void WriteHeadRows();
    void StepChunk();
    void RecToExcel();
    // Column descriptions in data-sheet order: (row 1, row 2) of each.
    QList<std::pair<QString, QString>> ColumnHeads(bool AForInfo) const;

    std::optional<kvplatform::TKVExcelSheet> fData;
    std::unique_ptr<kvplatform::TKVDateTimeFormat> fDateFmt, fTimeFmt;
};
