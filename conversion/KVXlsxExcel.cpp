/*
 * Adapts the xlsx workbook to the spreadsheet automation interface, passing calls on to the sheets
 * of one TKVXlsxWorkbook. Cell access goes through Call, which changes the writer's exception type
 * into the one automation callers expect.
 */
#include "conversion/KVXlsxExcel.h"

namespace {

// The writer's errors (a row written out already, a row past the sheet, a
// temporary file that cannot be written) reach the automation callers as a
// failing automation call.
template <typename F> auto Call(F &&f) -> decltype(f()) {
    // The return type follows the lambda, so calls with and without a result share this wrapper.
    try {
        return f();
    } catch (const TKVXlsxError &e) {
        throw kvplatform::TKVExcelError(e.Message);
    }
}

} // namespace

int TKVXlsxExcelBook::SheetCount() const { return fBook.SheetCount(); }

QString TKVXlsxExcelBook::SheetName(int sheet) const { return fBook.Sheet(sheet)->Name(); }

void TKVXlsxExcelBook::SetSheetName(int sheet, const QString &name) { fBook.Sheet(sheet)->SetName(name); }

// GetSheet returns an existing sheet whose name differs only in ASCII case, so adding such a name
// adds nothing.
void TKVXlsxExcelBook::AddSheet(const QString &name) { fBook.GetSheet(name); }

void TKVXlsxExcelBook::SetCell(int sheet, int row, int col, const QVariant &value) {
    Call([&] { fBook.Sheet(sheet)->Cells().SetItem(row, col, value); });
}

QVariant TKVXlsxExcelBook::Cell(int sheet, int row, int col) const {
    return Call([&] {
        // Find makes no cell, so reading an untouched position gives an invalid QVariant and
        // leaves the sheet as it was.
        const TKVXlsxCell *c = fBook.Sheet(sheet)->Cells().Find(row, col);
        return c ? c->Value() : QVariant();
    });
}

bool TKVXlsxExcelBook::IsBold(int sheet, int row, int col) const {
    return Call([&] {
        const TKVXlsxCell *c = fBook.Sheet(sheet)->Cells().Find(row, col);
        return c && c->Bold;
    });
}

void TKVXlsxExcelBook::SetBold(int sheet, int row1, int col1, int row2, int col2, bool bold) {
    Call([&] {
        TKVXlsxSheet *s = fBook.Sheet(sheet);
        if (bold) {
            s->SetBold(row1, col1, row2, col2);
            return;
        }
        // Looks with Find before asking GetCell for a changeable cell; clearing bold over a large
        // empty range therefore creates no cells.
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                if (const TKVXlsxCell *cell = s->Cells().Find(r, c); cell && cell->Bold)
                    s->Cells().GetCell(r, c)->Bold = false;
    });
}

void TKVXlsxExcelBook::Save(const QString &path) { fBook.SaveToFile(path); }

std::unique_ptr<kvplatform::TKVExcelApplication> CreateExcelApplication() {
    return std::make_unique<kvplatform::TKVExcelApplication>([] { return std::make_unique<TKVXlsxExcelBook>(); });
}
