#pragma once
// The spreadsheet automation model (platform/KVExcel.h) on the suite's xlsx
// workbook writer: every workbook of the application keeps its cells in a
// TKVXlsxWorkbook and saving writes it as an .xlsx file.

#include "conversion/KVXlsxWriter.h"
#include "platform/KVExcel.h"

#include <memory>

class TKVXlsxExcelBook : public kvplatform::TKVExcelBookStore {
public:
    int SheetCount() const override;
    QString SheetName(int sheet) const override;
    void SetSheetName(int sheet, const QString &name) override;
    void AddSheet(const QString &name) override;
    void SetCell(int sheet, int row, int col, const QVariant &value) override;
    QVariant Cell(int sheet, int row, int col) const override;
    bool IsBold(int sheet, int row, int col) const override;
    void SetBold(int sheet, int row1, int col1, int row2, int col2, bool bold) override;
    void Save(const QString &path) override;

    TKVXlsxWorkbook &Workbook() { return fBook; }

private:
    TKVXlsxWorkbook fBook;
};

// A spreadsheet application whose workbooks are written by the xlsx writer.
std::unique_ptr<kvplatform::TKVExcelApplication> CreateExcelApplication();
