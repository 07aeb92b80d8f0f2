#pragma once
// The spreadsheet automation object model the Excel converter and its
// dialogs drive: an application with workbooks, sheets by number and name,
// ranges and cells with values, the bold font of the selection, and saving.
// There is no spreadsheet program behind it: each workbook keeps its cells
// in a book store (the suite's xlsx workbook writer, see
// conversion/KVXlsxExcel.h for the application that uses it) and saving
// writes a real .xlsx file.
//
// Values keep their kind: a text is stored as text (never read as a number,
// a date or a formula), numbers as numbers. Calls on a workbook that was
// closed, a missing sheet or a malformed address throw TKVExcelError, as a
// failing automation call does.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kvplatform {

class TKVExcelError : public std::runtime_error {
public:
    explicit TKVExcelError(const QString &message);
    QString Message;
};

// Save format code of .xlsx workbooks.
inline constexpr int kExcelFormatXlsx = 51;

// Where a workbook keeps its sheets and cells. Sheet indexes are 0-based,
// rows and columns 1-based.
class TKVExcelBookStore {
public:
    virtual ~TKVExcelBookStore() = default;
    virtual int SheetCount() const = 0;
    virtual QString SheetName(int sheet) const = 0;
    virtual void SetSheetName(int sheet, const QString &name) = 0;
    virtual void AddSheet(const QString &name) = 0;
    virtual void SetCell(int sheet, int row, int col, const QVariant &value) = 0;
    virtual QVariant Cell(int sheet, int row, int col) const = 0;
    virtual bool IsBold(int sheet, int row, int col) const = 0;
    virtual void SetBold(int sheet, int row1, int col1, int row2, int col2, bool bold) = 0;
    // Writes the workbook file; throws std::exception on failure.
    virtual void Save(const QString &path) = 0;
};
using TKVExcelBookFactory = std::function<std::unique_ptr<TKVExcelBookStore>()>;

class TKVExcelApplication;
class TKVExcelWorkbook;

// A cell address range of one sheet ("A1", "A1:B1"); a value handle.
class TKVExcelRange {
public:
    // Makes the range the application's selection.
    void Select() const;
    // Every cell of the range receives the value.
    void SetValue(const QVariant &value) const;
    // The value of the top-left cell.
    QVariant Value() const;
    // The cell at (row, col) counted from the range's top-left cell (1, 1).
    TKVExcelRange Item(int row, int col) const;
    void SetBold(bool bold) const;
    bool Bold() const; // of the top-left cell

    int Row1 = 1, Col1 = 1, Row2 = 1, Col2 = 1;

private:
    friend class TKVExcelSheet;
    friend class TKVExcelApplication;
    std::weak_ptr<TKVExcelWorkbook> fBook;
    int fSheet = 0;
    TKVExcelBookStore &Store() const;
};

// The selection's font: setting Bold sets it on every selected cell.
class TKVExcelFont {
public:
    void SetBold(bool bold) const { fRange.SetBold(bold); }
    bool Bold() const { return fRange.Bold(); }

private:
    friend class TKVExcelApplication;
    TKVExcelRange fRange;
};

class TKVExcelSheet {
public:
    QString Name() const;
    void SetName(const QString &name) const; // throws when another sheet has it
    TKVExcelRange Range(const QString &address) const;
    TKVExcelRange Cells(int row, int col) const;
    int Index() const { return fSheet + 1; } // 1-based

private:
    friend class TKVExcelWorkbook;
    std::weak_ptr<TKVExcelWorkbook> fBook;
    int fSheet = 0;
};

class TKVExcelWorkbook : public std::enable_shared_from_this<TKVExcelWorkbook> {
public:
    TKVExcelWorkbook(TKVExcelApplication *app, std::unique_ptr<TKVExcelBookStore> store);

    int SheetCount() const;
    TKVExcelSheet Sheets(int index) const;           // 1-based
    TKVExcelSheet Sheets(const QString &name) const; // letter case ignored
    // Saves under path and remembers it (FullName, Saved); format 51 only.
    void SaveAs(const QString &path, int format = kExcelFormatXlsx);
    // Writes a copy; the workbook keeps its own name and state.
    void SaveCopyAs(const QString &path);
    // Closes without saving: handles to it fail afterwards.
    void Close();
    QString FullName() const { return fFullName; }
    bool Saved() const { return fSaved; }
    TKVExcelBookStore &Store() const;

private:
    friend class TKVExcelRange;
    friend class TKVExcelApplication;
    TKVExcelApplication *fApp;
    std::unique_ptr<TKVExcelBookStore> fStore;
    QString fFullName;
    bool fSaved = true;
};

class TKVExcelApplication {
public:
    explicit TKVExcelApplication(TKVExcelBookFactory factory);
    ~TKVExcelApplication();
    TKVExcelApplication(const TKVExcelApplication &) = delete;
    TKVExcelApplication &operator=(const TKVExcelApplication &) = delete;

    bool DisplayAlerts = true;
    int DefaultSaveFormat = kExcelFormatXlsx;
    int SheetsInNewWorkbook = 1;

    // Showing the application opens the active workbook's file with the
    // desktop's program for it; a workbook not yet saved is opened as soon
    // as it is saved.
    bool Visible() const { return fVisible; }
    void SetVisible(bool visible);
    // Opens a document for the user; the default asks the desktop. Tests
    // put their own here.
    std::function<void(const QString &path)> OnOpenDocument;

    // A new workbook with SheetsInNewWorkbook sheets "Sheet1", "Sheet2", ...;
    // it becomes the active workbook.
    std::shared_ptr<TKVExcelWorkbook> AddWorkbook();
    int WorkbookCount() const { return int(fBooks.size()); }
    std::shared_ptr<TKVExcelWorkbook> Workbooks(int index) const; // 1-based
    std::shared_ptr<TKVExcelWorkbook> ActiveWorkbook() const;
    // Closes every workbook without saving.
    void CloseWorkbooks();

    // Sheets of the active workbook.
    TKVExcelSheet Sheets(int index) const;
    TKVExcelSheet Sheets(const QString &name) const;
    // The selected range's font; throws when nothing is selected.
    TKVExcelFont SelectionFont() const;

    // Closes every workbook; the application cannot be used afterwards.
    void Quit();
    bool HasQuit() const { return fQuit; }

private:
    friend class TKVExcelRange;
    friend class TKVExcelWorkbook;
    void CheckRunning() const;
    void Saved(TKVExcelWorkbook *book);
    void Closed(TKVExcelWorkbook *book);

    TKVExcelBookFactory fFactory;
    std::vector<std::shared_ptr<TKVExcelWorkbook>> fBooks;
    TKVExcelRange fSelection;
    bool fHasSelection = false;
    bool fVisible = false;
    bool fOpenWhenSaved = false;
    bool fQuit = false;
};

// Parses "B3" or "A1:B9" (letters case-insensitive, optional "$"); false
// when malformed.
bool ParseExcelAddress(const QString &address, int &row1, int &col1, int &row2, int &col2);

} // namespace kvplatform
