/*
 * Collects cells by sheet and writes them as an xlsx package, a ZIP archive of XML parts. Each
 * sheet holds its rows in a map; rows far enough above a new one, or declared done, become XML in
 * a temporary file and can no longer be reached. fWrittenRow marks the border between the two. On
 * saving, a SheetWriter per sheet hands the archive first the temporary file and then the held
 * rows, so a long sheet need not be in memory as a whole.
 */
#include "conversion/KVXlsxWriter.h"

#include "platform/KVFormat.h"
#include "platform/KVZip.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char *kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr const char *kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr const char *kNsPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char *kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char *kNsOfficeRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char *kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char *kRelWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char *kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char *kDefaultSheetName = "Data";
// Significant digits of numeric cells.
constexpr int kNumberPrecision = 15;
// Bytes of sheet XML produced ahead of the archive's reads, and gathered
// before a write to a sheet's temporary file.
constexpr size_t kSheetChunkBytes = 256 * 1024;
// Written rows kept for reuse, so a streaming sheet allocates no row.
constexpr size_t kSpareRows = 2 * TKVXlsxCells::kStreamRowDistance;

// The longest int, -2147483648, takes 11 characters, so the buffer suffices and the error code of
// to_chars is not looked at.
void Append(std::string &out, int value) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

bool IsHex(char16_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Takes the four hex digits from the highest down: 0x0B becomes _x000B_ and an underscore becomes
// _x005F_.
void AppendHexEscape(std::string &out, char16_t c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(c >> shift) & 0xF];
    out += '_';
}

// XML-escaped UTF-8 of a text. Characters XML 1.0 cannot carry (controls
// other than tab, line feed and carriage return) are written as the
// spreadsheet escape _xHHHH_, which spreadsheet programs read back as the
// character; a literal "_xHHHH_" in the text gets its underscore escaped so
// it survives unchanged.
void AppendEscaped(std::string &out, const QString &text) {
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    qsizetype plainFrom = 0;
    // Converts the run since plainFrom in one go. Runs break only at characters replaced below,
    // none of them a surrogate, so a surrogate pair reaches toUtf8 undivided.
    auto flush = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += QStringView(text).mid(plainFrom, upTo - plainFrom).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        const char *entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default: break;
        }
        const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
        // The pattern is 7 units long, hence i + 6 < n. In "_x000A_" only the first underscore is
        // replaced, giving "_x005F_x000A_"; the rest follows as plain text.
        const bool literalEscape = c == '_' && i + 6 < n && p[i + 1] == 'x' && IsHex(p[i + 2]) && IsHex(p[i + 3]) &&
                                   IsHex(p[i + 4]) && IsHex(p[i + 5]) && p[i + 6] == '_';
        if (!entity && !control && !literalEscape)
            continue;
        flush(i);
        plainFrom = i + 1;
        if (entity)
            out += entity;
        else
            AppendHexEscape(out, c);
    }
    flush(n);
}

// Folds only a to z, so "data" equals "DATA" while names differing in the case of an umlaut stay
// different.
bool AsciiEqualNoCase(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = char16_t(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// Column letters count in base 26 without a zero, hence the col - 1 in both steps. For 28 the
// first round gives B and leaves 1, the second gives A, and reading the buffer backwards yields
// AB. A column below 1 yields no letters.
void AppendColumn(std::string &out, int32_t col) {
    char buf[8];
    int n = 0;
    while (col > 0 && n < 8) {
        buf[n++] = char('A' + (col - 1) % 26);
        col = (col - 1) / 26;
    }
    while (n > 0)
        out += buf[--n];
}

// Writes one cell by the cell rule; nothing for an empty value.
void AppendCell(std::string &out, const TKVXlsxCell &cell, std::string_view rowText,
                std::vector<std::string> &colNames) {
    if (cell.IsEmpty())
        return;
    // Column letters recur in each row, so they are worked out once and kept under the column
    // number; entry 0 stays unused, as columns start at 1.
    if (size_t(cell.Col) >= colNames.size())
        colNames.resize(size_t(cell.Col) + 1);
    // Taken after the resize, which may move the strings.
    std::string &colName = colNames[size_t(cell.Col)];
    if (colName.empty())
        AppendColumn(colName, cell.Col);
    // Index into the cellXfs list of StylesXml, where entry 1 uses the bold font; the two places
    // must be changed together.
    const char *style = cell.Bold ? " s=\"1\"" : "";
    char num[kvplatform::kFormatBufferSize];
    if (cell.IsNumber()) {
        const double d = cell.Number();
        const int len = kvplatform::FloatToGeneralChars(num, d, kNumberPrecision, '.');
        if (std::isfinite(d)) {
            // Column letters and row text join to a reference such as AB12. Without a t attribute
            // the value is read as a number.
            out += "<c r=\"";
            out += colName;
            out += rowText;
            out += '"';
            out += style;
            out += "><v>";
            out.append(num, size_t(len));
            out += "</v></c>";
            return;
        }
    }
    // A number that is not finite cannot be a numeric cell: it is shown as
    // its text ("NAN", "INF") so the workbook stays readable.
    const QString text = cell.IsNumber()
                             ? QString::fromLatin1(num, kvplatform::FloatToGeneralChars(num, cell.Number(), 15, '.'))
                             : cell.Text();
    // The text stands in the cell itself, so the package needs no shared string part. The
    // xml:space attribute preserves leading and trailing blanks.
    out += "<c r=\"";
    out += colName;
    out += rowText;
    out += "\" t=\"inlineStr\"";
    out += style;
    out += "><is><t xml:space=\"preserve\">";
    AppendEscaped(out, text);
    out += "</t></is></c>";
}

QByteArray ToBytes(const std::string &s) { return QByteArray(s.data(), qsizetype(s.size())); }

} // namespace

namespace {

// Types not listed are stored by SetValue as their text, so a bool arrives in the sheet as "true"
// or "false".
bool IsNumericType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

} // namespace

TKVXlsxError::TKVXlsxError(const QString &message) : std::runtime_error(message.toStdString()), Message(message) {}

TKVXlsxCell::~TKVXlsxCell() { Clear(); }

// The string is built and destroyed by hand, and fKind is the only record of whether it is alive,
// so the two must change together. Bold is left as it is.
void TKVXlsxCell::Clear() {
    if (fKind == kText)
        fText.~QString();
    fKind = kEmpty;
}

void TKVXlsxCell::SetValue(const QVariant &value) {
    // Ends the life of an old text before the new value is stored; a null or invalid value then
    // simply leaves the cell empty.
    Clear();
    if (!value.isValid() || value.isNull())
        return;
    if (IsNumericType(value.typeId())) {
        // A double carries whole numbers exactly up to 2^53; larger 64-bit values are rounded
        // here.
        fNumber = value.toDouble();
        fKind = kNumber;
    } else {
        new (&fText) QString(value.toString());
        fKind = kText;
    }
}

QVariant TKVXlsxCell::Value() const {
    switch (fKind) {
    case kNumber: return QVariant(fNumber);
    case kText: return QVariant(fText);
    default: return QVariant();
    }
}

// A held row: its cells (addresses stable while the row is held) and the
// same cells in column order.
struct TKVXlsxCells::TRow {
    std::deque<TKVXlsxCell> items;
    std::vector<TKVXlsxCell *> sorted;
};

// The rows written out so far, as sheet XML in an unnamed temporary file.
struct TKVXlsxCells::TStream {
    int fd = -1;
    QString folder;
    std::string buf;  // written rows not yet in the file
    int64_t size = 0; // bytes in the file
    QString failure;  // a failed write spoils the file for good

    // The file has lost its name by then, so closing the descriptor also frees its disk space.
    ~TStream() {
        if (fd >= 0)
            ::close(fd);
    }
    TStream(const TStream &) = delete;
    TStream &operator=(const TStream &) = delete;
    explicit TStream(const QString &sheetName) {
        folder = QDir::tempPath();
        // mkostemp replaces the X characters in place, so the name needs a writable buffer, from
        // which unlink then takes the final name. O_CLOEXEC stops programs started later from
        // inheriting the descriptor.
        QByteArray name = QFile::encodeName(folder + QStringLiteral("/limnoro-sheet-XXXXXX"));
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            throw TKVXlsxError(QStringLiteral("Cannot make a temporary file in %1 for the rows of sheet %2: %3")
                                   .arg(folder, sheetName, QString::fromLocal8Bit(std::strerror(errno))));
        // Unnamed from now on: nothing is left behind, however the program ends.
        ::unlink(name.constData());
        // A row is appended whole before the size is tested, so the buffer can pass the chunk
        // size; the extra room saves regrowth for short overruns.
        buf.reserve(kSheetChunkBytes + 4096);
    }
    void Flush(const QString &sheetName) {
        // After a failure part of buf may already be in the file, and writing it again would
        // double rows. Later calls therefore repeat the first message.
        if (!failure.isEmpty())
            throw TKVXlsxError(failure);
        const char *p = buf.data();
        size_t left = buf.size();
        while (left > 0) {
            // write may take fewer bytes than offered, so the loop goes on from where it stopped;
            // size grows with each piece and tells SheetWriter how far to read.
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failure = QStringLiteral("Cannot write the rows of sheet %1 to a temporary file in %2: %3")
                              .arg(sheetName, folder, QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC)));
                throw TKVXlsxError(failure);
            }
            p += n;
            left -= size_t(n);
            size += n;
        }
        buf.clear();
    }
};

// fLastRow remembers the row GetCell used last, with end() for none. It is set from fRows, which
// must therefore be declared before it.
TKVXlsxCells::TKVXlsxCells() : fLastRow(fRows.end()) {}

// Defined here, where TRow and TStream are complete types that unique_ptr can delete.
TKVXlsxCells::~TKVXlsxCells() = default;

namespace {

QString SheetLabel(const QString *name) {
    return name ? name->isEmpty() ? QStringLiteral("\"\"") : *name : QStringLiteral("?");
}

} // namespace

void TKVXlsxCells::CheckHeld(int32_t row) const {
    if (row < 1 || row > kXlsxMaxRow)
        throw TKVXlsxError(QStringLiteral("Row %1 of sheet %2 lies outside the rows a worksheet holds (1 to %3)")
                               .arg(row)
                               .arg(SheetLabel(fSheetName))
                               .arg(kXlsxMaxRow));
    // Applies to rows that never had a cell too: after RowsDone(80) row 50 is refused even if it
    // was empty, since row 80 may already be in the file and rows must rise.
    if (row <= fWrittenRow)
        throw TKVXlsxError(QStringLiteral("Row %1 of sheet %2 has been written to the workbook already and can no "
                                          "longer be read or changed (rows are written from the top down)")
                               .arg(row)
                               .arg(SheetLabel(fSheetName)));
}

// Gives the cell at row and col, making both when absent. Making a row can send rows above it to
// the temporary file, which ends the life of their cells; a returned pointer holds only until its
// own row is written.
TKVXlsxCell *TKVXlsxCells::GetCell(int32_t row, int32_t col) {
    // A hit skips CheckHeld. That is sound because WriteRowsUpTo resets fLastRow when it erases
    // the row it points to.
    if (fLastRow == fRows.end() || fLastRow->first != row) {
        CheckHeld(row);
        auto [it, fresh] = fRows.try_emplace(row);
        fLastRow = it;
        if (fresh) {
            if (!fSpareRows.empty()) {
                it->second = std::move(fSpareRows.back());
                fSpareRows.pop_back();
            } else {
                it->second = std::make_unique<TRow>();
            }
            // Far enough below a row, nothing more is written to it. Rows
            // made bottom up stay: what is written is only ever above them.
            const int32_t farAbove = fRows.rbegin()->first - kStreamRowDistance;
            // The first test ensures a row before the new one, so std::prev is valid, and the
            // limit stays below the new row, which thus survives. Were the distance 100, making
            // row 101 after rows 1 to 100 would give farAbove 1 and write row 1 alone.
            if (fRows.begin()->first < row && fRows.begin()->first <= farAbove)
                WriteRowsUpTo(std::min(std::prev(it)->first, farAbove));
        }
    }
    if (col < 1 || col > kXlsxMaxCol)
        throw TKVXlsxError(QStringLiteral("Column %1 of sheet %2 lies outside the columns a worksheet holds (1 to %3)")
                               .arg(col)
                               .arg(SheetLabel(fSheetName))
                               .arg(kXlsxMaxCol));
    TRow &r = *fLastRow->second;
    std::vector<TKVXlsxCell *> &cells = r.sorted;
    // Cells are mostly made left to right: the last one is checked first.
    auto it = cells.end();
    if (!cells.empty() && cells.back()->Col >= col) {
        // The last column is at or beyond col here, so the search cannot end at end() and the
        // result may be dereferenced.
        it = std::lower_bound(cells.begin(), cells.end(), col,
                              [](const TKVXlsxCell *c, int32_t v) { return c->Col < v; });
        if ((*it)->Col == col)
            return *it;
    }
    TKVXlsxCell *cell = &r.items.emplace_back(row, col);
    // Keeps sorted in column order, which both searches and the order of cells in the XML rely on.
    // The deque leaves earlier cells in place when it grows, so the pointers stay valid.
    cells.insert(it, cell);
    ++fCount;
    // Writing rows out lowers none of these figures, so they cover written cells as well as held
    // ones.
    fMaxRow = std::max(fMaxRow, row);
    fMaxCol = std::max(fMaxCol, col);
    return cell;
}

// Makes neither row nor cell. A column outside the sheet just finds nothing, while a row outside
// it or already written throws through CheckHeld.
const TKVXlsxCell *TKVXlsxCells::Find(int32_t row, int32_t col) const {
    CheckHeld(row);
    const auto r = fRows.find(row);
    if (r == fRows.end())
        return nullptr;
    const std::vector<TKVXlsxCell *> &cells = r->second->sorted;
    const auto it =
        std::lower_bound(cells.begin(), cells.end(), col, [](const TKVXlsxCell *c, int32_t v) { return c->Col < v; });
    return it != cells.end() && (*it)->Col == col ? *it : nullptr;
}

// Lets a caller release rows sooner than the distance rule would. RowsDone(50) after RowsDone(80)
// does nothing.
void TKVXlsxCells::RowsDone(int32_t row) { WriteRowsUpTo(std::min(row, kXlsxMaxRow)); }

// Serves both WriteRowsUpTo and SheetWriter, so a row gets the same XML whichever way it takes.
// The row number comes from the first cell, hence the early return for a row without cells.
void TKVXlsxCells::AppendRow(std::string &out, const TRow &row) const {
    if (row.sorted.empty())
        return;
    char rowText[16];
    const auto r = std::to_chars(rowText, rowText + sizeof rowText, row.sorted.front()->Row);
    const std::string_view rowRef(rowText, size_t(r.ptr - rowText));
    const size_t mark = out.size();
    out += "<row r=\"";
    out += rowRef;
    out += "\">";
    const size_t cellsFrom = out.size();
    for (const TKVXlsxCell *c : row.sorted)
        AppendCell(out, *c, rowRef, fColNames);
    if (out.size() == cellsFrom)
        out.resize(mark); // a row without a written cell is left out
    else
        out += "</row>";
}

void TKVXlsxCells::WriteRowsUpTo(int32_t row) {
    if (row <= fWrittenRow)
        return;
    const QString name = SheetLabel(fSheetName);
    // Raised before the loop, and even if no row is held in that range; from here on CheckHeld
    // refuses these rows, which keeps the rows in the file rising.
    fWrittenRow = row;
    auto it = fRows.begin();
    while (it != fRows.end() && it->first <= row) {
        // Opened with the first row to be written, so a sheet whose rows all stay held needs no
        // temporary file.
        if (!fStream)
            fStream = std::make_unique<TStream>(name);
        AppendRow(fStream->buf, *it->second);
        if (fStream->buf.size() >= kSheetChunkBytes)
            fStream->Flush(name);
        std::unique_ptr<TRow> spare = std::move(it->second);
        // The erase below would leave fLastRow pointing at a removed entry, so it is reset first.
        if (fLastRow == it)
            fLastRow = fRows.end();
        it = fRows.erase(it);
        if (fSpareRows.size() < kSpareRows) {
            // Clearing destroys the cells with their texts and bold marks, so a reused row starts
            // empty, while the vector keeps its capacity.
            spare->items.clear();
            spare->sorted.clear();
            fSpareRows.push_back(std::move(spare));
        }
    }
}

// Produces a sheet's part while the archive is written: the head, the rows
// written out to the temporary file, the held rows, the end. What has been
// handed to the archive is dropped, so only one chunk is held at a time.
class SheetWriter {
public:
    explicit SheetWriter(const TKVXlsxSheet &sheet) : fCells(sheet.Cells()), fName(sheet.Name()) {}

    void Begin() {
        fBuf.clear();
        fPos = 0;
        fBuf += kXmlDecl;
        fBuf += "<worksheet xmlns=\"";
        fBuf += kNsMain;
        fBuf += "\"><sheetData>";
        fStage = kFile;
        fFileAt = 0;
        // Moves rows still in the stream's buffer into the file, as Produce reads only the file;
        // without this the last written rows would be missing.
        if (fCells.fStream)
            fCells.fStream->Flush(fName);
        // Reading starts from this position later on, so the sheet must not be changed between
        // Begin and the end of reading.
        fIt = fCells.fRows.begin();
    }

    // Fills `buf` with up to `cap` bytes; 0 at the end, -1 on a read error.
    int64_t Read(char *buf, int64_t cap) {
        int64_t total = 0;
        while (total < cap) {
            if (fPos == fBuf.size()) {
                fBuf.clear();
                fPos = 0;
                if (fStage == kEnded)
                    break;
                // Produce may succeed without adding a byte, when it only changes stage, so the
                // loop looks at the buffer again rather than assuming data.
                if (!Produce())
                    return -1;
                continue;
            }
            const size_t n = std::min(size_t(cap - total), fBuf.size() - fPos);
            std::memcpy(buf + total, fBuf.data() + fPos, n);
            fPos += n;
            total += int64_t(n);
        }
        return total;
    }

    // Gathers the whole part in one string, for SheetXml. The buffer is appended before the end is
    // tested, so the head from Begin and the closing tags from the last Produce are both included.
    std::string All() {
        Begin();
        std::string all;
        for (;;) {
            all.append(fBuf, fPos);
            fBuf.clear();
            fPos = 0;
            if (fStage == kEnded)
                return all;
            if (!Produce())
                throw TKVXlsxError(fFailure);
        }
    }

    QString Failure() const { return fFailure; }

private:
    enum Stage { kFile, kRows, kEnded };

    bool Produce() {
        if (fStage == kFile) {
            const TKVXlsxCells::TStream *s = fCells.fStream.get();
            // A sheet without a temporary file, or one read to its counted size, goes on to the
            // held rows; these lie below the written ones, so the order stays rising.
            if (!s || fFileAt >= s->size) {
                fStage = kRows;
                return true;
            }
            fBuf.resize(size_t(std::min<int64_t>(int64_t(kSheetChunkBytes), s->size - fFileAt)));
            // pread works at fFileAt and leaves the descriptor's own position at the end, so rows
            // written after a save are still appended correctly.
            const ssize_t n = ::pread(s->fd, fBuf.data(), fBuf.size(), off_t(fFileAt));
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    return true;
                fFailure = QStringLiteral("Cannot read the rows of sheet %1 back from its temporary file: %2")
                               .arg(fName, QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO)));
                return false;
            }
            fBuf.resize(size_t(n));
            fFileAt += n;
            return true;
        }
        const auto end = fCells.fRows.end();
        while (fIt != end && fBuf.size() < kSheetChunkBytes) {
            fCells.AppendRow(fBuf, *fIt->second);
            ++fIt;
        }
        // Reached at once when no rows are held, so an empty sheet also gets its closing tags.
        if (fIt == end) {
            fBuf += "</sheetData></worksheet>";
            fStage = kEnded;
        }
        return true;
    }

    const TKVXlsxCells &fCells;
    QString fName;
    std::map<int32_t, std::unique_ptr<TKVXlsxCells::TRow>>::const_iterator fIt;
    std::string fBuf;
    size_t fPos = 0;
    Stage fStage = kEnded;
    int64_t fFileAt = 0;
    QString fFailure;
};

// Makes the cells that do not exist yet, so a large range costs memory; those left empty do not
// appear in the XML. A range given backwards does nothing, and a row already written throws.
void TKVXlsxSheet::SetBold(int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
    if (row2 < row1 || col2 < col1)
        return;
    for (int32_t r = row1; r <= row2; ++r)
        for (int32_t c = col1; c <= col2; ++c)
            fCells.GetCell(r, c)->Bold = true;
}

TKVXlsxSheet *TKVXlsxWorkbook::FindSheet(const QString &name) const {
    for (const auto &s : fSheets)
        if (AsciiEqualNoCase(s->Name(), name))
            return s.get();
    return nullptr;
}

// Asking for "info" returns an existing "Info" and keeps its spelling. Sheets sit behind
// unique_ptr, so a returned pointer stays valid when more sheets are added.
TKVXlsxSheet *TKVXlsxWorkbook::GetSheet(const QString &name) {
    if (TKVXlsxSheet *s = FindSheet(name))
        return s;
    fSheets.push_back(std::make_unique<TKVXlsxSheet>(name));
    return fSheets.back().get();
}

QByteArray TKVXlsxWorkbook::ContentTypesXml(int sheetCount) {
    std::string x = kXmlDecl;
    x += "<Types xmlns=\"";
    x += kNsContentTypes;
    x += "\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // The part names must match those SaveToFile gives the archive: sheet1.xml upwards, without
    // gaps.
    for (int n = 1; n <= sheetCount; ++n) {
        x += "<Override PartName=\"/xl/worksheets/sheet";
        Append(x, n);
        x += ".xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    x += "</Types>";
    return ToBytes(x);
}

QByteArray TKVXlsxWorkbook::RootRelsXml() {
    std::string x = kXmlDecl;
    x += "<Relationships xmlns=\"";
    x += kNsPackageRels;
    x += "\"><Relationship Id=\"rId1\" Type=\"";
    x += kRelOfficeDocument;
    x += "\" Target=\"xl/workbook.xml\"/></Relationships>";
    return ToBytes(x);
}

QByteArray TKVXlsxWorkbook::WorkbookXml() const {
    std::string x = kXmlDecl;
    x += "<workbook xmlns=\"";
    x += kNsMain;
    x += "\" xmlns:r=\"";
    x += kNsOfficeRels;
    x += "\"><sheets>";
    // Numbers sheets by position from 1; WorkbookRelsXml counts the same way, and the shared rId
    // links a sheet's name to its part.
    int n = 0;
    for (const auto &s : fSheets) {
        ++n;
        x += "<sheet name=\"";
        AppendEscaped(x, s->Name());
        x += "\" sheetId=\"";
        Append(x, n);
        x += "\" r:id=\"rId";
        Append(x, n);
        x += "\"/>";
    }
    x += "</sheets></workbook>";
    return ToBytes(x);
}

QByteArray TKVXlsxWorkbook::WorkbookRelsXml(int sheetCount) {
    std::string x = kXmlDecl;
    x += "<Relationships xmlns=\"";
    x += kNsPackageRels;
    x += "\">";
    for (int n = 1; n <= sheetCount; ++n) {
        x += "<Relationship Id=\"rId";
        Append(x, n);
        x += "\" Type=\"";
        x += kRelWorksheet;
        x += "\" Target=\"worksheets/sheet";
        Append(x, n);
        x += ".xml\"/>";
    }
    // The styles take the first id after the sheets, so three sheets use rId1 to rId3 and the
    // styles rId4.
    x += "<Relationship Id=\"rId";
    Append(x, sheetCount + 1);
    x += "\" Type=\"";
    x += kRelStyles;
    x += "\" Target=\"styles.xml\"/></Relationships>";
    return ToBytes(x);
}

// Entry 0 of cellXfs is plain and entry 1 bold, the index AppendCell writes. The count attributes
// must follow any change to the lists.
QByteArray TKVXlsxWorkbook::StylesXml() {
    std::string x = kXmlDecl;
    x += "<styleSheet xmlns=\"";
    x += kNsMain;
    x += "\"><fonts count=\"2\">"
         "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
         "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
         "</cellStyleXfs>"
         "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "</cellXfs></styleSheet>";
    return ToBytes(x);
}

QByteArray TKVXlsxWorkbook::SheetXml(const TKVXlsxSheet &sheet) { return ToBytes(SheetWriter(sheet).All()); }

void TKVXlsxWorkbook::SaveToFile(const QString &path) {
    // A workbook needs at least one sheet, so an empty one gets a sheet that remains in it after
    // saving.
    if (fSheets.empty())
        GetSheet(QString::fromLatin1(kDefaultSheetName));
    const int count = SheetCount();
    kvplatform::TKVZipWriter zip(path);
    zip.CompressionLevel = CompressionLevel;
    zip.AddData(QStringLiteral("[Content_Types].xml"), ContentTypesXml(count));
    zip.AddData(QStringLiteral("_rels/.rels"), RootRelsXml());
    zip.AddData(QStringLiteral("xl/workbook.xml"), WorkbookXml());
    zip.AddData(QStringLiteral("xl/_rels/workbook.xml.rels"), WorkbookRelsXml(count));
    zip.AddData(QStringLiteral("xl/styles.xml"), StylesXml());
    // The lambdas below hold bare pointers to these writers, so the list must last until Close is
    // done; unique_ptr keeps the addresses fixed while the vector grows.
    std::vector<std::unique_ptr<SheetWriter>> writers;
    for (int n = 1; n <= count; ++n) {
        writers.push_back(std::make_unique<SheetWriter>(*fSheets[size_t(n - 1)]));
        SheetWriter *w = writers.back().get();
        // Flushes the sheet's buffered rows, so a write error in the temporary folder leaves here
        // as a TKVXlsxError, before Close is reached.
        w->Begin();
        zip.AddStream(QStringLiteral("xl/worksheets/sheet%1.xml").arg(n),
                      [w](char *buf, int64_t cap) { return w->Read(buf, cap); });
    }
    try {
        zip.Close();
    } catch (const kvplatform::TKVZipError &e) {
        // Read reports a failure only as -1, so the cause is fetched from the writer that kept it;
        // if none has one, the archive's own error goes on.
        for (const auto &w : writers)
            if (!w->Failure().isEmpty())
                throw kvplatform::TKVZipError(QStringLiteral("Cannot write %1: %2").arg(path, w->Failure()));
        throw;
    }
}

// Gives AAA for 703 and an empty text for a column below 1.
QString XlsxColumnName(int32_t col) {
    std::string s;
    AppendColumn(s, col);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString XlsxEscape(const QString &text) {
    std::string s;
    AppendEscaped(s, text);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
