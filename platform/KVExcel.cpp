/*
 * Offers a spreadsheet application's object model over a TKVExcelBookStore that holds the cells.
 * The application keeps its open workbooks in fBooks, the last one being active, and each workbook
 * owns its store. Sheets and ranges are light handles with a sheet index and a reference that does
 * not keep the workbook alive, so access to the cells goes through a Store method that throws
 * TKVExcelError once the book is closed or the application has quit. Saving and closing report
 * back to the application, which opens saved documents and drops closed books.
 */
#include "platform/KVExcel.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace kvplatform {

namespace {

// Largest row and column of a sheet, as in the xlsx format.
constexpr int kMaxExcelRow = 1048576;
constexpr int kMaxExcelCol = 16384;

// Reads one cell such as "AB12" or "$AB$12"; row and col are written only on success. Letters
// count in base 26 with A as 1: A gives 1, then B gives 1 * 26 + 2 = 28.
bool ParseCell(QStringView s, int &row, int &col) {
    qsizetype i = 0;
    if (i < s.size() && s[i] == QLatin1Char('$'))
        ++i;
    long long c = 0;
    qsizetype letters = 0;
    while (i < s.size() && s[i].isLetter() && s[i].unicode() < 0x80) {
        c = c * 26 + (s[i].toUpper().unicode() - 'A' + 1);
        // Tested after each letter, so an overlong run stops before the sum can overflow. XFD, 24
        // * 676 + 6 * 26 + 4 = 16384, is the last column that passes.
        if (c > kMaxExcelCol)
            return false;
        ++i;
        ++letters;
    }
    if (letters == 0)
        return false;
    if (i < s.size() && s[i] == QLatin1Char('$'))
        ++i;
    long long r = 0;
    qsizetype digits = 0;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 0x80) {
        r = r * 10 + (s[i].unicode() - '0');
        if (r > kMaxExcelRow)
            return false;
        ++i;
        ++digits;
    }
    // Rejects a missing row, text after the digits ("A1x") and row 0.
    if (digits == 0 || i != s.size() || r < 1)
        return false;
    row = int(r);
    col = int(c);
    return true;
}

} // namespace

// The base class gets a UTF-8 copy for what(); Message keeps the QString.
TKVExcelError::TKVExcelError(const QString &message) : std::runtime_error(message.toStdString()), Message(message) {}

// Corners may come in any order: "B3:A1" gives rows 1 to 3 and columns 1 to 2. A single cell fills
// both corners. Spaces are dropped only at the ends, and a second colon fails in ParseCell. On
// failure the outputs keep their values.
bool ParseExcelAddress(const QString &address, int &row1, int &col1, int &row2, int &col2) {
    const QString a = address.trimmed();
    const qsizetype colon = a.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (!ParseCell(a, row1, col1))
            return false;
        row2 = row1;
        col2 = col1;
        return true;
    }
    int r1, c1, r2, c2;
    if (!ParseCell(QStringView(a).left(colon), r1, c1) || !ParseCell(QStringView(a).mid(colon + 1), r2, c2))
        return false;
    row1 = std::min(r1, r2);
    row2 = std::max(r1, r2);
    col1 = std::min(c1, c2);
    col2 = std::max(c1, c2);
    return true;
}

// ---------------------------------------------------------------- range

TKVExcelBookStore &TKVExcelRange::Store() const {
    // The reference returned is good only while the workbook stays open, so fetch it anew for each
    // operation. The closed test comes before fApp is used: the application's destructor empties
    // its books, and a handle that outlives it must stop here.
    const auto book = fBook.lock();
    if (!book || !book->fStore)
        throw TKVExcelError(QStringLiteral("The workbook of this range has been closed"));
    book->fApp->CheckRunning();
    if (fSheet < 0 || fSheet >= book->fStore->SheetCount())
        throw TKVExcelError(QStringLiteral("The sheet of this range no longer exists"));
    return *book->fStore;
}

void TKVExcelRange::Select() const {
    // Called only for its checks, so a dead range cannot become the selection.
    Store();
    const auto book = fBook.lock();
    book->fApp->fSelection = *this;
    book->fApp->fHasSelection = true;
}

// Writes the same value into each cell of the rectangle, whereas Value reads just the top left
// one.
void TKVExcelRange::SetValue(const QVariant &value) const {
    TKVExcelBookStore &store = Store();
    for (int r = Row1; r <= Row2; ++r)
        for (int c = Col1; c <= Col2; ++c)
            store.SetCell(fSheet, r, c, value);
    fBook.lock()->fSaved = false;
}

QVariant TKVExcelRange::Value() const { return Store().Cell(fSheet, Row1, Col1); }

TKVExcelRange TKVExcelRange::Item(int row, int col) const {
    // Positions count from 1 at the top left corner: on C3, Item(2, 1) is row 3 + 2 - 1 = 4, so
    // C4. The result may lie outside the range itself, but not outside the sheet. The wider type
    // keeps large arguments from overflowing before the test.
    const long long r = (long long)Row1 + row - 1, c = (long long)Col1 + col - 1;
    if (r < 1 || r > kMaxExcelRow || c < 1 || c > kMaxExcelCol)
        throw TKVExcelError(QStringLiteral("Cell (%1, %2) lies outside the sheet").arg(r).arg(c));
    TKVExcelRange cell = *this;
    cell.Row1 = cell.Row2 = int(r);
    cell.Col1 = cell.Col2 = int(c);
    return cell;
}

void TKVExcelRange::SetBold(bool bold) const {
    Store().SetBold(fSheet, Row1, Col1, Row2, Col2, bold);
    fBook.lock()->fSaved = false;
}

bool TKVExcelRange::Bold() const { return Store().IsBold(fSheet, Row1, Col1); }

// ---------------------------------------------------------------- sheet

QString TKVExcelSheet::Name() const {
    const auto book = fBook.lock();
    if (!book)
        throw TKVExcelError(QStringLiteral("The workbook of this sheet has been closed"));
    return book->Store().SheetName(fSheet);
}

void TKVExcelSheet::SetName(const QString &name) const {
    const auto book = fBook.lock();
    if (!book)
        throw TKVExcelError(QStringLiteral("The workbook of this sheet has been closed"));
    TKVExcelBookStore &store = book->Store();
    if (name.isEmpty())
        throw TKVExcelError(QStringLiteral("A sheet needs a name"));
    // The sheet itself is skipped, so a change of case alone, "data" to "Data", is allowed.
    for (int i = 0; i < store.SheetCount(); ++i)
        if (i != fSheet && store.SheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            throw TKVExcelError(QStringLiteral("A sheet named %1 exists already").arg(name));
    store.SetSheetName(fSheet, name);
}

TKVExcelRange TKVExcelSheet::Range(const QString &address) const {
    TKVExcelRange r;
    if (!ParseExcelAddress(address, r.Row1, r.Col1, r.Row2, r.Col2))
        throw TKVExcelError(QStringLiteral("Not a cell address: %1").arg(address));
    r.fBook = fBook;
    r.fSheet = fSheet;
    // Makes a closed workbook or a vanished sheet fail here instead of at the first use of the
    // range.
    r.Store();
    return r;
}

TKVExcelRange TKVExcelSheet::Cells(int row, int col) const {
    TKVExcelRange r;
    r.fBook = fBook;
    r.fSheet = fSheet;
    return r.Item(row, col);
}

// ---------------------------------------------------------------- workbook

TKVExcelWorkbook::TKVExcelWorkbook(TKVExcelApplication *app, std::unique_ptr<TKVExcelBookStore> store)
    : fApp(app), fStore(std::move(store)) {}

// The null test must precede fApp, which may no longer exist once the store has been emptied by
// the application's destructor.
TKVExcelBookStore &TKVExcelWorkbook::Store() const {
    if (!fStore)
        throw TKVExcelError(QStringLiteral("The workbook has been closed"));
    fApp->CheckRunning();
    return *fStore;
}

int TKVExcelWorkbook::SheetCount() const { return Store().SheetCount(); }

TKVExcelSheet TKVExcelWorkbook::Sheets(int index) const {
    if (index < 1 || index > Store().SheetCount())
        throw TKVExcelError(QStringLiteral("The workbook has no sheet %1").arg(index));
    TKVExcelSheet s;
    // shared_from_this needs a workbook held by a shared_ptr, as AddWorkbook makes it. In a const
    // method it yields a pointer to const, hence the cast.
    s.fBook = std::const_pointer_cast<TKVExcelWorkbook>(shared_from_this());
    // Callers count sheets from 1, the store from 0.
    s.fSheet = index - 1;
    return s;
}

TKVExcelSheet TKVExcelWorkbook::Sheets(const QString &name) const {
    const TKVExcelBookStore &store = Store();
    for (int i = 0; i < store.SheetCount(); ++i)
        if (store.SheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return Sheets(i + 1);
    throw TKVExcelError(QStringLiteral("The workbook has no sheet named %1").arg(name));
}

void TKVExcelWorkbook::SaveAs(const QString &path, int format) {
    if (format != kExcelFormatXlsx)
        throw TKVExcelError(QStringLiteral("Only .xlsx workbooks (format %1) can be written").arg(kExcelFormatXlsx));
    // A failed write throws here and leaves the old name and saved state. The name must be set
    // before fApp->Saved, which may open the document by it.
    SaveCopyAs(path);
    fFullName = path;
    fSaved = true;
    fApp->Saved(this);
}

void TKVExcelWorkbook::SaveCopyAs(const QString &path) {
    try {
        Store().Save(path);
    } catch (const TKVExcelError &) {
        // TKVExcelError derives from std::runtime_error, so it has to be caught first to pass
        // through unchanged. Other standard exceptions are turned into it below.
        throw;
    } catch (const std::exception &e) {
        throw TKVExcelError(QString::fromLocal8Bit(e.what()));
    }
}

// Drops the contents without asking about unsaved changes; a second call does nothing. Closed may
// release the last owner, so no member may be touched after it.
void TKVExcelWorkbook::Close() {
    if (!fStore)
        return;
    fStore.reset();
    fApp->Closed(this);
}

// ---------------------------------------------------------------- application

TKVExcelApplication::TKVExcelApplication(TKVExcelBookFactory factory)
    : OnOpenDocument([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      fFactory(std::move(factory)) {}

TKVExcelApplication::~TKVExcelApplication() {
    // Callers may still hold workbooks. Without a store they throw on use and never reach their
    // pointer to this application.
    for (auto &b : fBooks)
        b->fStore.reset();
}

void TKVExcelApplication::CheckRunning() const {
    if (fQuit)
        throw TKVExcelError(QStringLiteral("The spreadsheet application has quit"));
}

void TKVExcelApplication::SetVisible(bool visible) {
    CheckRunning();
    // Only the change from hidden to visible opens the document; repeating true does nothing.
    const bool show = visible && !fVisible;
    fVisible = visible;
    if (!show)
        return;
    const auto book = ActiveWorkbook();
    if (book && !book->FullName().isEmpty()) {
        if (OnOpenDocument)
            OnOpenDocument(book->FullName());
    } else {
        // With no workbook, or one without a file, there is nothing to open yet; Saved makes up
        // for it at the first SaveAs of the active book.
        fOpenWhenSaved = true;
    }
}

std::shared_ptr<TKVExcelWorkbook> TKVExcelApplication::AddWorkbook() {
    CheckRunning();
    std::unique_ptr<TKVExcelBookStore> store = fFactory ? fFactory() : nullptr;
    if (!store)
        throw TKVExcelError(QStringLiteral("No workbook can be made"));
    // At least one sheet is made, even when SheetsInNewWorkbook is 0 or negative.
    for (int i = 1; i <= std::max(1, SheetsInNewWorkbook); ++i)
        store->AddSheet(QStringLiteral("Sheet%1").arg(i));
    auto book = std::make_shared<TKVExcelWorkbook>(this, std::move(store));
    fBooks.push_back(book);
    return book;
}

std::shared_ptr<TKVExcelWorkbook> TKVExcelApplication::Workbooks(int index) const {
    CheckRunning();
    if (index < 1 || index > int(fBooks.size()))
        throw TKVExcelError(QStringLiteral("There is no workbook %1").arg(index));
    return fBooks[size_t(index - 1)];
}

// The book added last is active; when it closes, the one before it takes over. Null when none is
// open.
std::shared_ptr<TKVExcelWorkbook> TKVExcelApplication::ActiveWorkbook() const {
    return fBooks.empty() ? nullptr : fBooks.back();
}

void TKVExcelApplication::CloseWorkbooks() {
    // Ends because Close leads to Closed, which takes the book out of fBooks.
    while (!fBooks.empty())
        fBooks.back()->Close();
}

TKVExcelSheet TKVExcelApplication::Sheets(int index) const {
    CheckRunning();
    const auto book = ActiveWorkbook();
    if (!book)
        throw TKVExcelError(QStringLiteral("No workbook is open"));
    return book->Sheets(index);
}

TKVExcelSheet TKVExcelApplication::Sheets(const QString &name) const {
    CheckRunning();
    const auto book = ActiveWorkbook();
    if (!book)
        throw TKVExcelError(QStringLiteral("No workbook is open"));
    return book->Sheets(name);
}

TKVExcelFont TKVExcelApplication::SelectionFont() const {
    CheckRunning();
    if (!fHasSelection)
        throw TKVExcelError(QStringLiteral("Nothing is selected"));
    TKVExcelFont f;
    f.fRange = fSelection;
    return f;
}

// Afterwards a range kept by a caller reports its workbook as closed rather than the application
// as quit, since its Store tests the book first.
void TKVExcelApplication::Quit() {
    if (fQuit)
        return;
    CloseWorkbooks();
    fQuit = true;
}

void TKVExcelApplication::Saved(TKVExcelWorkbook *book) {
    if (fOpenWhenSaved && fVisible && book == ActiveWorkbook().get()) {
        // Cleared before the callback, so one showing opens the document once and later saves do
        // not open it again.
        fOpenWhenSaved = false;
        if (OnOpenDocument)
            OnOpenDocument(book->FullName());
    }
}

void TKVExcelApplication::Closed(TKVExcelWorkbook *book) {
    // Compared before the book leaves the list, while the selection's reference can still be
    // resolved to it.
    if (fHasSelection && fSelection.fBook.lock().get() == book)
        fHasSelection = false;
    // The handle may be the last owner: keep it alive until we are done.
    std::shared_ptr<TKVExcelWorkbook> keep;
    auto it = std::find_if(fBooks.begin(), fBooks.end(), [book](const auto &b) { return b.get() == book; });
    if (it != fBooks.end()) {
        keep = *it;
        fBooks.erase(it);
    }
}

} // namespace kvplatform
