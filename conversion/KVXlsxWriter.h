#pragma once
// A small in-memory spreadsheet (named sheets of cells addressed by row and
// column) written as an Office Open XML workbook (.xlsx, Transitional
// namespaces) without any spreadsheet program.
//
// Package written by SaveToFile, entries in this order, each UTF-8 without
// byte-order mark and Deflate-compressed, no folder entries:
//   [Content_Types].xml, _rels/.rels, xl/workbook.xml,
//   xl/_rels/workbook.xml.rels, xl/styles.xml, xl/worksheets/sheet1.xml ...
// Cell style 0 is the default, style 1 bold Calibri 11. Texts are inline
// strings (never parsed as numbers, dates or formulas); numbers are written
// in the general form with 15 significant digits and "." whatever the
// user's settings.

#include <QString>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TKVXlsxCell {
public:
    TKVXlsxCell(int32_t row, int32_t col) : Row(row), Col(col) {}
    ~TKVXlsxCell();
    TKVXlsxCell(const TKVXlsxCell &) = delete;
    TKVXlsxCell &operator=(const TKVXlsxCell &) = delete;

    // The value: invalid when empty, a double for every numeric kind, else
    // the text. Other kinds are kept as their text.
    QVariant Value() const;
    void SetValue(const QVariant &value);

    bool IsEmpty() const { return fKind == kEmpty; }
    bool IsNumber() const { return fKind == kNumber; }
    double Number() const { return fKind == kNumber ? fNumber : 0.0; }
    QString Text() const { return fKind == kText ? *fText : QString(); }

    const int32_t Row;  // 1-based
    const int32_t Col;  // 1-based
    bool Bold = false;

private:
    // A sheet can hold millions of cells: a cell is kept to 24 bytes, a text
    // lives outside it.
    enum Kind : uint8_t { kEmpty, kNumber, kText };
    void Clear();
    Kind fKind = kEmpty;
    union {
        double fNumber;
        QString *fText;
    };
};

// The cells of one sheet. At most one cell per (row, column): cells are only
// made by GetCell. Cells are never deleted, and their addresses stay valid
// for the life of the sheet.
class TKVXlsxCells {
public:
    TKVXlsxCells() = default;
    TKVXlsxCells(const TKVXlsxCells &) = delete;
    TKVXlsxCells &operator=(const TKVXlsxCells &) = delete;

    // The cell at (row, col), made empty and not bold when it is missing.
    TKVXlsxCell *GetCell(int32_t row, int32_t col);
    TKVXlsxCell *Cells(int32_t row, int32_t col) { return GetCell(row, col); }
    QVariant GetItem(int32_t row, int32_t col) { return GetCell(row, col)->Value(); }
    void SetItem(int32_t row, int32_t col, const QVariant &value) { GetCell(row, col)->SetValue(value); }

    // The cell when it exists, without making one.
    const TKVXlsxCell *Find(int32_t row, int32_t col) const;
    int Count() const { return int(fItems.size()); }
    int32_t MaxRow() const { return fMaxRow; }
    int32_t MaxCol() const { return fMaxCol; }

    // Rows in ascending order, each with its cells in ascending column order.
    using TRow = std::vector<TKVXlsxCell *>;
    const std::map<int32_t, TRow> &Rows() const { return fRows; }

private:
    std::deque<TKVXlsxCell> fItems;  // creation order
    std::map<int32_t, TRow> fRows;
    std::map<int32_t, TRow>::iterator fLastRow = fRows.end();
    int32_t fMaxRow = 0;
    int32_t fMaxCol = 0;
};

class TKVXlsxSheet {
public:
    explicit TKVXlsxSheet(const QString &name) : fName(name) {}

    const QString &Name() const { return fName; }
    void SetName(const QString &name) { fName = name; }
    TKVXlsxCells &Cells() { return fCells; }
    const TKVXlsxCells &Cells() const { return fCells; }

    // Bold on every cell of rows row1..row2 by columns col1..col2, making the
    // missing ones; nothing when the rectangle is empty.
    void SetBold(int32_t row1, int32_t col1, int32_t row2, int32_t col2);

private:
    QString fName;
    TKVXlsxCells fCells;
};

class TKVXlsxWorkbook {
public:
    TKVXlsxWorkbook() = default;
    TKVXlsxWorkbook(const TKVXlsxWorkbook &) = delete;
    TKVXlsxWorkbook &operator=(const TKVXlsxWorkbook &) = delete;

    // Sheets in creation order; a sheet's position (from 1) is its number
    // in the file.
    const std::vector<std::unique_ptr<TKVXlsxSheet>> &Sheets() const { return fSheets; }
    int SheetCount() const { return int(fSheets.size()); }
    TKVXlsxSheet *Sheet(int index) const { return fSheets.at(size_t(index)).get(); }

    // The first sheet whose name equals `name` ignoring ASCII letter case; a
    // new sheet of exactly that name when there is none.
    TKVXlsxSheet *GetSheet(const QString &name);
    // The sheet when it exists, without making one.
    TKVXlsxSheet *FindSheet(const QString &name) const;

    // Deflate level of the package entries (1 fastest .. 9 smallest).
    int CompressionLevel = 1;

    // Writes the workbook to `path` (a workbook without sheets gets one
    // empty sheet "Data"). An existing file is replaced only by a complete
    // new one. Throws kvplatform::TKVZipError when it cannot be written.
    void SaveToFile(const QString &path);

    // The package parts as text, for callers that check them.
    static QByteArray ContentTypesXml(int sheetCount);
    static QByteArray RootRelsXml();
    QByteArray WorkbookXml() const;
    static QByteArray WorkbookRelsXml(int sheetCount);
    static QByteArray StylesXml();
    static QByteArray SheetXml(const TKVXlsxSheet &sheet);

private:
    std::vector<std::unique_ptr<TKVXlsxSheet>> fSheets;
};

// Column letters of a 1-based column: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA.
QString XlsxColumnName(int32_t col);
// "&" "<" ">" double quote and apostrophe as entities, "&" first.
QString XlsxEscape(const QString &text);
