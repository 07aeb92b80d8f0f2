/*
 * Reads and writes conversion formats as INI-style text in the ANSI code page. SaveToFile first
 * checks the texts by encoding each element with ItemValue and decoding it with ElemOf, then
 * builds the whole file in memory and passes it to WriteWhole. ReadFromFile finds the same
 * sections through a line index and lets ElemOf turn each item line into an element. ItemValue and
 * ElemOf must therefore keep the same field order: six numbers, then five quoted texts.
 */
#include "base/KVCnvIniFile.h"

#include "base/KVLocalization.h"
#include "platform/KVCodePage.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

ECnvFormatText::ECnvFormatText(const QString &aText, const QString &aPath)
    : EKVFileError(LangText(QStringLiteral("Das Konvertierungsformat kann den Text \"%1\" nicht speichern: "
                                           "Zeilenumbrüche, Zeichen außerhalb des Zeichensatzes und die "
                                           "Folge \",\" sind nicht erlaubt"),
                            QStringLiteral("The conversion format cannot store the text \"%1\": line "
                                           "breaks, characters outside the code page and the sequence "
                                           "\",\" are not allowed"))
                       .arg(aText),
                   aPath) {}

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A character the code page lacks does not survive the trip there and back, so the comparison
// finds it without a table of allowed ones.
bool Encodable(const QString &text) { return kvplatform::AnsiToString(kvplatform::StringToAnsi(text)) == text; }

bool HasLineBreak(const QString &text) { return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')); }

void CheckItemText(const QString &text, const QString &path) {
    if (HasLineBreak(text) || !Encodable(text))
        throw ECnvFormatText(text, path);
}

QString Quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString ItemValue(const TCnvElem &e) {
    // The texts are joined with + and not passed to arg(), which could replace a %1 inside a text.
    // sFill stands before sOutput, the reverse of the struct, and ElemOf relies on that.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,")
               .arg(e.iType)
               .arg(e.iLen)
               .arg(e.iPrec)
               .arg(e.iSensor)
               .arg(e.iAlignment)
               .arg(e.iUnit) +
           Quoted(e.sText) + QLatin1Char(',') + Quoted(e.sAltText) + QLatin1Char(',') + Quoted(e.sFormat) +
           QLatin1Char(',') + Quoted(e.sFill) + QLatin1Char(',') + Quoted(e.sOutput);
}

QString ItemLine(int i, const TCnvElem &e) { return QStringLiteral("Item%1=").arg(i) + ItemValue(e); }

// Writes the whole text at once through a temporary file beside the target,
// so an existing format survives any failure.
void WriteWhole(const QString &path, const QString &text) {
    QSaveFile f(path);
    // fail always throws, so nothing after a call to it runs. An exception before the commit makes
    // QSaveFile drop its temporary file.
    auto fail = [&](int32_t code) { throw EInOutError(code, path, f.errorString()); };
    if (!f.open(QIODevice::WriteOnly)) {
        const QFileInfo dir(QFileInfo(path).absolutePath());
        fail(!dir.exists() ? kIOPathNotFound : kIOAccessDenied);
    }
    const QByteArray bytes = kvplatform::StringToAnsi(text);
    if (f.write(bytes) != bytes.size())
        fail(kIOWriteError);
    if (!kvplatform::CommitAndSyncFolder(f))
        fail(kIOWriteError);
}

// Leading optional sign and decimal digits; 0 when there are none.
int32_t LeadingInt(const QString &field) {
    int i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == QLatin1Char('-') || field[i] == QLatin1Char('+')))
        negative = field[i++] == QLatin1Char('-');
    int64_t value = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' gives a wrong
    // number, hence the limit to ASCII. "-12abc" gives -12.
    for (; i < field.size() && field[i].isDigit() && field[i].unicode() < 128; ++i) {
        value = value * 10 + (field[i].unicode() - '0');
        // Stopping once the value passes INT32_MAX keeps a long run of digits from overflowing the
        // 64-bit sum; 99999999999 ends as 2147483647.
        if (value > INT32_MAX)
            break;
    }
    value = std::min<int64_t>(value, INT32_MAX);
    return int32_t(negative ? -value : value);
}

// The text between the outer quotes of a field; a field without a quote
// as it is.
QString Unquoted(const QString &field) {
    const int q = field.indexOf(QLatin1Char('"'));
    if (q < 0)
        return field;
    // "6d" with its quotes has four characters, so two are taken from position 1, giving 6d. The
    // max keeps a lone quote from producing a negative length, which mid would take as "to the
    // end".
    return field.mid(q + 1, std::max<qsizetype>(0, field.size() - 2));
}

QStringList Fields(const QString &value) { return value.split(QLatin1Char(',')).mid(0, kMaxItemFields); }

const QString kTextSeparator = QStringLiteral("\",\"");
constexpr int kItemNumbers = 6;
constexpr int kItemTexts = 5;

// The five texts of an item laid out as the editor writes them: after the
// sixth comma, from the first to the last double quote of the value, split
// at the four "," between them (a text may hold commas and quotes). False
// for a value laid out otherwise.
bool QuotedTexts(const QString &value, QStringList &texts) {
    int at = -1;
    for (int n = 0; n < kItemNumbers; ++n)
        if ((at = value.indexOf(QLatin1Char(','), at + 1)) < 0)
            return false;
    const QString rest = value.mid(at + 1);
    // The size test refuses a lone quote, which would count as both the opening and the closing
    // one.
    if (rest.size() < 2 || !rest.startsWith(QLatin1Char('"')) || !rest.endsWith(QLatin1Char('"')))
        return false;
    // For "a,b","","","","" the pieces are a,b and four empty texts; the comma inside a,b has no
    // quotes around it and does not split.
    texts = rest.mid(1, rest.size() - 2).split(kTextSeparator);
    return texts.size() == kItemTexts;
}

// The first field of a value as a strict integer; false when it is none.
bool CountOf(const QString &value, int32_t &count) {
    bool ok = false;
    // toInt needs the whole field to be a number, so "3,x" counts as 3 but "3x" fails, where
    // LeadingInt would give 3.
    count = Fields(value).value(0).toInt(&ok);
    return ok;
}

TCnvElem ElemOf(const QString &value) {
    // value(n) past the end of the list yields an empty string, so a short line gives zeros and
    // empty texts, not an error.
    const QStringList f = Fields(value);
    TCnvElem e;
    e.iType = LeadingInt(f.value(0));
    e.iLen = LeadingInt(f.value(1));
    e.iPrec = LeadingInt(f.value(2));
    e.iSensor = LeadingInt(f.value(3));
    e.iAlignment = LeadingInt(f.value(4));
    e.iUnit = LeadingInt(f.value(5));
    QStringList texts;
    // QuotedTexts may leave a wrong number of pieces in texts when it returns false, so they are
    // dropped and exactly five are appended, which the fixed indexes below rely on.
    if (!QuotedTexts(value, texts)) {
        // Older files and hand-made lines: every comma ends a field.
        texts.clear();
        for (int k = kItemNumbers; k < kItemNumbers + kItemTexts; ++k)
            texts.append(Unquoted(f.value(k)));
    }
    e.sText = texts[0];
    e.sAltText = texts[1];
    e.sFormat = texts[2];
    e.sFill = texts[3];
    e.sOutput = texts[4];
    return e;
}

} // namespace

void TKVCnvIniFile::MakeDefault() {
    const QString text = QStringLiteral("[Main]") + kCrLf + QStringLiteral("Name=\"Standard Konvertierungsformat\"") +
                         kCrLf + QStringLiteral("[Header]") + kCrLf + QStringLiteral("NumOfRows=0") + kCrLf +
                         QStringLiteral("[List]") + kCrLf + QStringLiteral("V,0,\"6d\"") + kCrLf + kCrLf;
    WriteWhole(IniPath, text);
}

QString TKVCnvIniFile::GetName() { return GetItemParam(QStringLiteral("Main"), QStringLiteral("Name")); }

void TKVCnvIniFile::SaveToFile(const QString &AFileName, const QString &AName, int32_t AComma,
                               const TCnvRowList &AListOfRows, const TCnvElemList &AListOfListItems) {
    Done();
    IniPath = AFileName;
    // This check and those below run before WriteWhole, so a refused name or text leaves the file
    // on disk as it was.
    if (HasLineBreak(AName) || !Encodable(AName))
        throw ECnvFormatText(AName, AFileName);
    auto check = [&](const TCnvElem &e) {
        for (const QString *t : {&e.sText, &e.sAltText, &e.sFormat, &e.sFill, &e.sOutput})
            CheckItemText(*t, AFileName);
        // A text holding "," would split elsewhere on reading.
        const TCnvElem back = ElemOf(ItemValue(e));
        // Besides a text that itself holds the separator, this finds one that forms it with the
        // delimiter after it: sText x", would be read back as x.
        for (const auto &[written, read] : {std::pair{&e.sText, &back.sText},
                                            {&e.sAltText, &back.sAltText},
                                            {&e.sFormat, &back.sFormat},
                                            {&e.sFill, &back.sFill},
                                            {&e.sOutput, &back.sOutput}})
            if (*written != *read)
                throw ECnvFormatText(*written, AFileName);
    };
    for (const auto &row : AListOfRows)
        for (const auto &e : row)
            check(e);
    for (const auto &e : AListOfListItems)
        check(e);

    QString text;
    auto line = [&](const QString &l) { text += l + kCrLf; };
    line(QStringLiteral("[Main]"));
    line(QStringLiteral("Name=") + Quoted(AName));
    line(AComma != 0 ? QStringLiteral("Comma=.") : QStringLiteral("Comma=,"));
    line(QStringLiteral("[Header]"));
    line(QStringLiteral("NumOfRows=%1").arg(AListOfRows.size()));
    // Rows and items are numbered from 0 without gaps, since ReadFromFile rebuilds the names by
    // counting up to the stored number.
    for (int r = 0; r < AListOfRows.size(); ++r) {
        line(QStringLiteral("[Row%1]").arg(r));
        line(QStringLiteral("NumOfItems=%1").arg(AListOfRows[r].size()));
        for (int i = 0; i < AListOfRows[r].size(); ++i)
            line(ItemLine(i, AListOfRows[r][i]));
    }
    line(QStringLiteral("[List]"));
    line(QStringLiteral("NumOfItems=%1").arg(AListOfListItems.size()));
    for (int i = 0; i < AListOfListItems.size(); ++i)
        line(ItemLine(i, AListOfListItems[i]));
    WriteWhole(AFileName, text);
}

void TKVCnvIniFile::ReadFromFile(const QString &AFileName, QString &AName, int32_t &AComma, TCnvRowList &AListOfRows,
                                 TCnvElemList &AListOfListItems) {
    // The outputs are emptied before the file is read, so a failed read leaves no values of an
    // earlier format in them.
    AListOfRows.clear();
    AListOfListItems.clear();
    AComma = 0;
    AName.clear();
    Done();
    IniPath = AFileName;
    const QStringList lines = ReadLines();
    const TLineIndex index(lines);
    AName = index.ItemParam(QStringLiteral("Main"), QStringLiteral("Name"));
    // Mirrors SaveToFile, which writes a point for a non-zero AComma; a saved 5 comes back as 1.
    AComma = index.ItemParam(QStringLiteral("Main"), QStringLiteral("Comma")) == QLatin1String(".") ? 1 : 0;

    int32_t rows = 0;
    if (CountOf(index.ItemParam(QStringLiteral("Header"), QStringLiteral("NumOfRows")), rows)) {
        // The cap bounds the loop when the stored count is too large. A negative count needs no
        // test, because the loop then does not start.
        rows = std::min(rows, kMaxFormatRows);
        for (int32_t r = 0; r < rows; ++r) {
            // Added before the item count is read, so a row without a usable count stays as an
            // empty row and later rows keep their numbers.
            AListOfRows.append(TCnvElemList());
            const QString section = QStringLiteral("Row%1").arg(r);
            int32_t items = 0;
            if (!CountOf(index.ItemParam(section, QStringLiteral("NumOfItems")), items))
                continue;
            items = std::min(items, kMaxFormatItems);
            for (int32_t i = 0; i < items; ++i)
                AListOfRows.last().append(ElemOf(index.ItemParam(section, QStringLiteral("Item%1").arg(i))));
        }
    }
    int32_t items = 0;
    if (!CountOf(index.ItemParam(QStringLiteral("List"), QStringLiteral("NumOfItems")), items))
        return;
    items = std::min(items, kMaxFormatItems);
    for (int32_t i = 0; i < items; ++i)
        AListOfListItems.append(ElemOf(index.ItemParam(QStringLiteral("List"), QStringLiteral("Item%1").arg(i))));
}

// Gives each text back as one field with its outer quotes, so in 1,2,3,4,5,6,"a,b","","","","" the
// seventh field is "a,b". A value laid out otherwise is split at each comma, with no limit on the
// number of fields.
QStringList CnvItemFields(const QString &aValue) {
    QStringList texts;
    if (!QuotedTexts(aValue, texts))
        return aValue.split(QLatin1Char(','));
    QStringList fields = aValue.split(QLatin1Char(',')).mid(0, kItemNumbers);
    for (const QString &t : texts)
        fields.append(Quoted(t));
    return fields;
}

QString CnvPadToLength(const QString &aText, bool aLeft, int32_t aLen, const QString &aFill) {
    return PadToLength(aText, aLeft, aLen, aFill);
}
