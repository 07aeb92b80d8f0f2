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
#include <stdexcept>
#include <string>
#include <vector>

// Rows and columns a worksheet holds; readers cut what lies beyond.
inline constexpr int32_t kXlsxMaxRow = 1048576;
inline constexpr int32_t kXlsxMaxCol = 16384;

// A cell outside the sheet, a row that has been written out already, or a
// temporary file that cannot be written.
class TKVXlsxError : public std::runtime_error {
public:
    explicit TKVXlsxError(const QString &message);
    QString Message;
};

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
    QString Text() const { return fKind == kText ? fText : QString(); }

    const int32_t Row; // 1-based
    const int32_t Col; // 1-based
    bool Bold = false;

private:
    enum Kind : uint8_t { kEmpty, kNumber, kText };
    void Clear();
    Kind fKind = kEmpty;
    union {
        double fNumber;
        QString fText; // shares the caller's text, no copy
    };
};

// The cells of one sheet. At most one cell per (row, column): cells are only
// made by GetCell.
//
// Rows stream: the cells of a row are kept only until the row is written
// out to the sheet's temporary file, which happens once a new row is made
// far enough below it (kStreamRowDistance rows), or when the caller says the
// rows are complete (RowsDone). So a sheet filled top down holds a few
// dozen rows whatever its length, and a small sheet (or one filled bottom
// up) never leaves memory. A row that has been written cannot be
// read or changed any more: GetCell and Find throw TKVXlsxError for it. A
// cell's address stays valid until its row is written.
//
// The temporary file lives in the user's temporary folder without a name
// (it is unlinked as soon as it is made), so it vanishes when the sheet is
// freed, also when the program ends early.
class TKVXlsxCells {
public:
    // How far above the newest row a row must lie to be written out.
    static constexpr int32_t kStreamRowDistance = 32;

    TKVXlsxCells();
    ~TKVXlsxCells();
    TKVXlsxCells(const TKVXlsxCells &) = delete;
    TKVXlsxCells &operator=(const TKVXlsxCells &) = delete;

    // The cell at (row, col), made empty and not bold when it is missing.
    // Throws TKVXlsxError for a row or column outside the sheet (rows
    // 1..1048576, columns 1..16384) and for a row already written.
    TKVXlsxCell *GetCell(int32_t row, int32_t col);
    TKVXlsxCell *Cells(int32_t row, int32_t col) { return GetCell(row, col); }
    QVariant GetItem(int32_t row, int32_t col) { return GetCell(row, col)->Value(); }
    void SetItem(int32_t row, int32_t col, const QVariant &value) { GetCell(row, col)->SetValue(value); }

    // The cell when it exists, without making one; throws TKVXlsxError for
    // a row already written.
    const TKVXlsxCell *Find(int32_t row, int32_t col) const;
    // Cells made so far, written ones included.
    int64_t Count() const { return fCount; }
    int32_t MaxRow() const { return fMaxRow; }
    int32_t MaxCol() const { return fMaxCol; }

    // Every row up to `row` is complete: they are written out now.
    void RowsDone(int32_t row);
    // Rows written out so far: 1..WrittenRow() can no longer be changed.
    int32_t WrittenRow() const { return fWrittenRow; }
    // Rows held in memory.
    int HeldRows() const { return int(fRows.size()); }

    struct TRow;
    struct TStream;

private:
    friend class TKVXlsxSheet;
    friend class TKVXlsxWorkbook;
    friend class SheetWriter;
    void CheckHeld(int32_t row) const;
    void WriteRowsUpTo(int32_t row);
    // The XML of one held row (nothing for a row without a written cell).
    void AppendRow(std::string &out, const TRow &row) const;

    const QString *fSheetName = nullptr;            // for the error texts
    std::map<int32_t, std::unique_ptr<TRow>> fRows; // held rows
    std::map<int32_t, std::unique_ptr<TRow>>::iterator fLastRow;
    std::vector<std::unique_ptr<TRow>> fSpareRows; // written rows, for reuse
    std::unique_ptr<TStream> fStream;
    mutable std::vector<std::string> fColNames; // column letters by column
    int64_t fCount = 0;
    int32_t fMaxRow = 0;
    int32_t fMaxCol = 0;
    int32_t fWrittenRow = 0;
};

class TKVXlsxSheet {
public:
    explicit TKVXlsxSheet(const QString &name) : fName(name) { fCells.fSheetName = &fName; }
    TKVXlsxSheet(const TKVXlsxSheet &) = delete;
    TKVXlsxSheet &operator=(const TKVXlsxSheet &) = delete;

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

    // Deflate level of the package entries (1 fastest .. 9 smallest). Level
    // 1: a sheet of a million rows is written in well under half the time of
    // level 6 for a file about a third larger, and LibreOffice, Excel and
    // openpyxl read it alike.
    static constexpr int kDefaultCompressionLevel = 1;
    int CompressionLevel = kDefaultCompressionLevel;

    // Writes the workbook to `path` (a workbook without sheets gets one
    // empty sheet "Data"): the rows written out so far from each sheet's
    // temporary file, then its held rows. An existing file is replaced only
    // by a complete new one; a failed save leaves nothing at `path`. Saving
    // changes no row: the workbook can be filled further and saved again.
    // Throws kvplatform::TKVZipError when it cannot be written.
    void SaveToFile(const QString &path);

    // The package parts as text, for callers that check them.
    static QByteArray ContentTypesXml(int sheetCount);
    static QByteArray RootRelsXml();
    QByteArray WorkbookXml() const;
    static QByteArray WorkbookRelsXml(int sheetCount);
    static QByteArray StylesXml();
    // The sheet's part as a whole: for small sheets and checks.
    static QByteArray SheetXml(const TKVXlsxSheet &sheet);

private:
    std::vector<std::unique_ptr<TKVXlsxSheet>> fSheets;
};

// Column letters of a 1-based column: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA.
QString XlsxColumnName(int32_t col);
// "&" "<" ">" double quote and apostrophe as entities, "&" first.
QString XlsxEscape(const QString &text);
