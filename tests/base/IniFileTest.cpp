/*
 * Pins down how INI text is searched and enumerated, how format files are turned into TCnvElem
 * rows and lists, and which bytes saving produces. A test puts a file into its own IsolatedHome
 * with WriteFile or SaveToFile, reads it through a reader object and compares line numbers, values
 * or elements; ReadFile supplies raw bytes where the layout itself counts. The lookup, enumeration
 * and line index tests share kIni, so a change to that text touches the expectations of all three.
 * The later tests cover lenient reading, refused texts, damaged files and reading time.
 */
#include "base/KVCnvIniFile.h"
#include "base/KVIniFile.h"
#include "base/KVLocalization.h"
#include "tests/common/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

// GoogleTest finds this printer through the namespace of TCnvElem, so it stays outside the unnamed
// namespace below; there a failed comparison would no longer find it. The brackets make empty and
// blank texts visible in the message.
void PrintTo(const TCnvElem &e, std::ostream *os) {
    *os << e.iType << "," << e.iLen << "," << e.iPrec << "," << e.iSensor << "," << e.iAlignment << "," << e.iUnit
        << ",[" << e.sText.toStdString() << "],[" << e.sAltText.toStdString() << "],[" << e.sFormat.toStdString()
        << "],[" << e.sFill.toStdString() << "],[" << e.sOutput.toStdString() << "]";
}

namespace {

// A failed ASSERT leaves only this helper, not the calling test, and requires the return type
// void. The file is closed when f goes out of scope, so the bytes are on disk before the caller
// opens the path again.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, which gives an empty
// array.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The numbers at the right are the line numbers the lookups return, counted from 1. Inserting a
// line shifts the expected numbers of the lines after it in the next two tests.
const QByteArray kIni = "[main]\r\n"         // 1
                        "Name=\"Pegel\"\r\n" // 2
                        "Name =blank\r\n"    // 3
                        "Single=\"\r\n"      // 4
                        "Plain=a=b\r\n"      // 5
                        "\r\n"               // 6
                        "Tail=x\r\n"         // 7
                        " [Other]\r\n"       // 8
                        "[Other]\r\n"        // 9
                        "Comma=.\r\n"        // 10
                        "NoValue\r\n";       // 11

TEST(IniFile, SectionsAndKeysMatchExactlyButForLetterCase) {
    IsolatedHome home;
    const QString path = home.path("test.ini");
    WriteFile(path, kIni);
    TKVIniFile ini;
    ini.Init(path);
    EXPECT_EQ(ini.FindHeader("Main"), 1);
    EXPECT_EQ(ini.FindHeader("MAIN"), 1);
    EXPECT_EQ(ini.FindHeader("Other"), 9); // " [Other]" with its blank is no section line
    EXPECT_EQ(ini.FindHeader("None"), -1);

    struct Case {
        const char *section, *key;
        int line;
        const char *value;
    };
    // An absent key and a key without a value both read as empty text, and only the line number
    // tells them apart: NoValu in Other gives 11, Name in Other gives -1. That is why both calls
    // are checked for each case. Of the quotes only an enclosing pair is removed, so "Pegel" loses
    // two characters while the lone quote of Single is kept.
    const Case cases[] = {
        {"Main", "Name", 2, "Pegel"}, // quotes removed
        {"main", "NAME", 2, "Pegel"},
        {"Main", "Name ", 3, "blank"}, // "Name =" is a different key
        {"Main", "Single", 4, "\""},   // one quote stays
        {"Main", "Plain", 5, "a=b"},   // everything after the first "="
        {"Main", "Tail", 7, "x"},      // an empty line does not end the section here
        {"Main", "Comma", -1, ""},     // only in a later section: missing here
        {"Other", "Comma", 10, "."},
        {"Other", "NoValu", 11, ""}, // a line without "=" keys on all but its last character
        {"Other", "Name", -1, ""},
        {"None", "Name", -1, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ini.FindItem(c.section, c.key), c.line) << c.section << "/" << c.key;
        EXPECT_EQ(ini.GetItemParam(c.section, c.key), c.value) << c.section << "/" << c.key;
    }

    // Lookups in a file that does not exist answer as for an absent section. Starting an
    // enumeration is stricter and throws, so a caller of FindFirst has to be ready for
    // EInOutError.
    TKVIniFile missing;
    missing.Init(home.path("none.ini"));
    EXPECT_EQ(missing.FindHeader("Main"), -1);
    EXPECT_EQ(missing.GetItemParam("Main", "Name"), "");
    EXPECT_THROW(missing.FindFirst("Main"), EInOutError);
}

TEST(IniFile, EnumerationStopsAtAnEmptyLineOrTheNextSection) {
    IsolatedHome home;
    const QString path = home.path("test.ini");
    WriteFile(path, kIni);
    TKVIniFile ini;
    ini.Init(path);
    ASSERT_EQ(ini.FindFirst("Main"), 1);
    EXPECT_TRUE(ini.IsOpen);
    QString item;
    EXPECT_EQ(ini.FindNext(item), 2);
    EXPECT_EQ(item, "Name=\"Pegel\"");
    EXPECT_EQ(ini.FindNext(item), 3);
    EXPECT_EQ(ini.FindNext(item), 4);
    EXPECT_EQ(ini.FindNext(item), 5);
    EXPECT_EQ(ini.FindNext(item), -1); // the empty line
    EXPECT_EQ(item, "");
    EXPECT_FALSE(ini.IsOpen);
    // Asking again after the end gives -1 once more; it neither throws nor starts over.
    EXPECT_EQ(ini.FindNext(item), -1);

    // The same object can enumerate another section afterwards, since FindFirst starts a new pass.
    ASSERT_EQ(ini.FindFirst("Other"), 9);
    EXPECT_EQ(ini.FindNext(item), 10);
    EXPECT_EQ(ini.FindNext(item), 11);
    EXPECT_EQ(ini.FindNext(item), -1); // end of the file
    // An unknown section gives -1 and leaves nothing open, so such a call needs no FindNext to
    // finish it.
    EXPECT_EQ(ini.FindFirst("None"), -1);
    EXPECT_FALSE(ini.IsOpen);
}

// The arguments stand in the order of the fields in an item line: six numbers, then five texts.
// Texts left out are empty, as they are in an element read from a shorter line.
TCnvElem Elem(int type, int len, int prec, int sensor, int align, int unit, const char *text, const char *alt = "",
              const char *format = "", const char *fill = "", const char *out = "") {
    TCnvElem e;
    e.iType = type;
    e.iLen = len;
    e.iPrec = prec;
    e.iSensor = sensor;
    e.iAlignment = align;
    e.iUnit = unit;
    e.sText = QString::fromUtf8(text);
    e.sAltText = alt;
    e.sFormat = format;
    e.sFill = fill;
    e.sOutput = out;
    return e;
}

// A format is written, compared byte by byte, read back, and then overwritten by an empty one. The
// byte comparison fixes the layout itself, which a mere round trip would not do if writer and
// reader changed together.
TEST(CnvIniFile, AFormatSavesAsLaidOutAndReadsBackTheSame) {
    IsolatedHome home;
    const QString path = home.path("TEST.LFW");
    const TCnvRowList rows = {{Elem(1, 0, 0, 0, 0, 0, "Messstelle:"), Elem(20, 28, 0, 0, 1, 0, "", "", "", "", " ")}};
    const TCnvElemList list = {Elem(32, 10, 0, 0, 0, 0, "", "", "dd.mm.yyyy"),
                               Elem(48, 8, 3, 0, 2, 36, "Pegel °C", "-", "", "0", "x")};
    TKVCnvIniFile cnv;
    cnv.SaveToFile(path, "Mein Format", 1, rows, list);
    // Comma 1 is stored as "." and the rows come before the list, each block with its own item
    // count. Numbers are bare and texts are quoted even when empty. The degree sign is the single
    // byte b0, not its two UTF-8 bytes. The literal is split after \xb0 because the C that follows
    // is a hex digit and would be taken into the escape.
    EXPECT_EQ(ReadFile(path), QByteArray("[Main]\r\nName=\"Mein Format\"\r\nComma=.\r\n[Header]\r\nNumOfRows=1\r\n"
                                         "[Row0]\r\nNumOfItems=2\r\n"
                                         "Item0=1,0,0,0,0,0,\"Messstelle:\",\"\",\"\",\"\",\"\"\r\n"
                                         "Item1=20,28,0,0,1,0,\"\",\"\",\"\",\"\",\" \"\r\n"
                                         "[List]\r\nNumOfItems=2\r\n"
                                         "Item0=32,10,0,0,0,0,\"\",\"\",\"dd.mm.yyyy\",\"\",\"\"\r\n"
                                         "Item1=48,8,3,0,2,36,\"Pegel \xb0"
                                         "C\",\"-\",\"\",\"0\",\"x\"\r\n"));
    // The results start with values that differ from the file, so the test also shows that reading
    // replaces them. If the reader appended to the lists, the stale row and the stale element
    // would remain in front.
    QString name = "old";
    int32_t comma = 7;
    TCnvRowList rowsBack = {{}};
    TCnvElemList listBack = {Elem(9, 9, 9, 9, 9, 9, "stale")};
    TKVCnvIniFile reader;
    reader.ReadFromFile(path, name, comma, rowsBack, listBack);
    EXPECT_EQ(name, "Mein Format");
    EXPECT_EQ(comma, 1);
    EXPECT_EQ(rowsBack, rows);
    EXPECT_EQ(listBack, list);
    // GetName takes no path, so the file is set with Init first.
    reader.Init(path);
    EXPECT_EQ(reader.GetName(), "Mein Format");

    // The shorter file replaces the longer one completely, and reading it empties the lists filled
    // above. An empty name comes back as empty text, not as the previous name.
    cnv.SaveToFile(path, "", 0, {}, {});
    reader.ReadFromFile(path, name, comma, rowsBack, listBack);
    EXPECT_EQ(name, "");
    EXPECT_EQ(comma, 0);
    EXPECT_TRUE(rowsBack.isEmpty());
    EXPECT_TRUE(listBack.isEmpty());
}

// The fixture must stay laid out exactly as SaveToFile writes it, because the copy is compared
// byte by byte at the end. An extra blank line or another order of sections in it would fail the
// test even if the elements read the same.
TEST(CnvIniFile, TheCheckedInFormatLoadsSavesAndLoadsTheSame) {
    IsolatedHome home;
    QString name;
    int32_t comma = 0;
    TCnvRowList rows;
    TCnvElemList list;
    TKVCnvIniFile cnv;
    cnv.ReadFromFile(limnoro::test::fixturePath("base/user_format.LFW"), name, comma, rows, list);
    EXPECT_EQ(name, "Pegel und Temperatur");
    EXPECT_EQ(comma, 1);
    // The sizes are asserted before the elements are indexed, so a short result ends the test
    // instead of reading past the end of a list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 2);
    ASSERT_EQ(rows[1].size(), 1);
    EXPECT_EQ(rows[1][0].sText, QString::fromUtf8("Datum;Zeit;Pegel [m];Temp. [°C]"));
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[2], Elem(48, 8, 3, 0, 2, 36, "", "", "", "0", ""));

    const QString copy = home.path("COPY.LFW");
    cnv.SaveToFile(copy, name, comma, rows, list);
    EXPECT_EQ(ReadFile(copy), ReadFile(limnoro::test::fixturePath("base/user_format.LFW")));
}

// Malformed input costs only the part it concerns: counts and numbers fall back, absent lines
// become empty elements, and the rest of the file is still read.
TEST(CnvIniFile, ReadingIsLenientAboutWhatIsMissingOrMalformed) {
    IsolatedHome home;
    const QString path = home.path("BAD.LFW");
    // Row0 holds a well-formed item, but its count "zwei" reads as 0, so the item is not taken. In
    // Row1 the numbers are read as far as they go: "7x" gives 7, the empty field gives 0 and "-3"
    // stays negative. The list claims 999999999 items and has one line, which sets the type to 1.
    WriteFile(path, "[Main]\r\nName=\"X\"\r\nComma=,\r\n[Header]\r\nNumOfRows=2\r\n"
                    "[Row0]\r\nNumOfItems=zwei\r\nItem0=1,2,3,4,5,6,\"a\",\"b\",\"c\",\"d\",\"e\"\r\n"
                    "[Row1]\r\nNumOfItems=2\r\nItem0=7x,,-3,4,5,6,\"a,b\",\"c\",\"d\",\"e\",\"f\"\r\n"
                    "[List]\r\nNumOfItems=999999999\r\nItem0=1\r\n");
    QString name;
    // Starting at 1 makes the expected 0 prove that "Comma=," was read.
    int32_t comma = 1;
    TCnvRowList rows;
    TCnvElemList list;
    TKVCnvIniFile cnv;
    cnv.ReadFromFile(path, name, comma, rows, list);
    EXPECT_EQ(comma, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].isEmpty()); // the count is not a number
    ASSERT_EQ(rows[1].size(), 2);   // the second item line is missing: an empty element
    // A comma inside a quoted text stays in it.
    EXPECT_EQ(rows[1][0], Elem(7, 0, -3, 4, 5, 6, "a,b", "c", "d", "e", "f"));
    EXPECT_EQ(rows[1][1], TCnvElem());
    // An absurd count is bounded, not allocated.
    EXPECT_EQ(list.size(), kMaxFormatItems);
    EXPECT_EQ(list[0].iType, 1);

    // The default file has no Comma line and no NumOfItems in its list section. Reading it
    // therefore gives 0 and an empty list, although list still holds kMaxFormatItems elements from
    // the read above.
    TKVCnvIniFile def;
    def.Init(home.path("DEFAULT.LFW"));
    def.MakeDefault();
    EXPECT_EQ(ReadFile(home.path("DEFAULT.LFW")),
              QByteArray("[Main]\r\nName=\"Standard Konvertierungsformat\"\r\n[Header]\r\n"
                         "NumOfRows=0\r\n[List]\r\nV,0,\"6d\"\r\n\r\n"));
    def.ReadFromFile(home.path("DEFAULT.LFW"), name, comma, rows, list);
    EXPECT_EQ(name, "Standard Konvertierungsformat");
    EXPECT_EQ(comma, 0);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(list.isEmpty());
}

// Saving checks the texts before it touches the target, so a refused save leaves the earlier file
// byte for byte as it was. Callers can keep working with the old format after ECnvFormatText.
TEST(CnvIniFile, TextsThatCannotBeReadBackAreRefusedAndTheOldFileStays) {
    IsolatedHome home;
    const QString path = home.path("KEEP.LFW");
    TKVCnvIniFile cnv;
    cnv.SaveToFile(path, "Alt", 0, {}, {Elem(1, 0, 0, 0, 0, 0, "ok")});
    const QByteArray before = ReadFile(path);
    // A text holding "," would split elsewhere on reading.
    const char *refused[] = {"a\",\"b", "two\r\nlines", "\xce\xa9 (outside the code page)"};
    // Each text is tried as the text of a list element and as the fill of a row element, since
    // both blocks must be checked. The first contains the quote, comma, quote that separates two
    // fields, the second would break the item line in two, and the third has a letter without a
    // code page byte.
    for (const char *text : refused) {
        EXPECT_THROW(cnv.SaveToFile(path, "Neu", 0, {}, {Elem(1, 0, 0, 0, 0, 0, text)}), ECnvFormatText) << text;
        EXPECT_THROW(cnv.SaveToFile(path, "Neu", 0, {{Elem(1, 0, 0, 0, 0, 0, "", "", "", text)}}, {}), ECnvFormatText)
            << text;
        EXPECT_EQ(ReadFile(path), before) << text;
    }
    // The name is checked as well: a line break would cut its line short.
    EXPECT_THROW(cnv.SaveToFile(path, "Zeile\nzwei", 0, {}, {}), ECnvFormatText);
    // Commas and quotes in the name read back as written.
    cnv.SaveToFile(path, "A, \"B\"", 0, {}, {});
    // The name is the only value on its line, so there are no fields to split and only the outer
    // quotes are removed.
    cnv.Init(path);
    EXPECT_EQ(cnv.GetName(), "A, \"B\"");
    // A folder that does not exist is reported as EInOutError, which keeps file trouble apart from
    // refused texts.
    EXPECT_THROW(cnv.SaveToFile(home.path("no/folder/X.LFW"), "X", 0, {}, {}), EInOutError);
}

// The data line's separators "," and the double quote and their display
// texts are written unchanged and read back; lines of older files whose
// texts are laid out otherwise read as they always did.
TEST(CnvIniFile, CommasAndQuotesInTextsReadBackAsWritten) {
    IsolatedHome home;
    const QString path = home.path("SEP.LFW");
    // The elements use the separator characters as ordinary text, in different fields and also at
    // the start and end of a text, where they are easiest to confuse with the field borders.
    const TCnvElemList list = {
        Elem(16, 1, 0, 0, 0, 0, ",", "", "", "", "Delimiter ,"),
        Elem(16, 1, 0, 0, 0, 0, "\"", "", "", "", "Delimiter \""),
        Elem(32, 0, 0, 0, 0, 0, "say \"hi\", then", "-", "", "\"\"", "Text \"say \"hi\", then\""),
        Elem(49, 0, 0, 0, 0, 0, "", "a,b,c", "dd.mm.yyyy", ",", "")};
    TKVCnvIniFile cnv;
    // One element is stored in a row as well, so row items and list items both pass through the
    // same check.
    cnv.SaveToFile(path, "Sep", 0, {{list[2]}}, list);
    const QByteArray bytes = ReadFile(path);
    // Inner quotes are neither doubled nor escaped. A text that is a single quote therefore
    // appears as three in a row: the opening one, the text and the closing one.
    EXPECT_TRUE(bytes.contains("Item0=16,1,0,0,0,0,\",\",\"\",\"\",\"\",\"Delimiter ,\"\r\n"));
    EXPECT_TRUE(bytes.contains("Item1=16,1,0,0,0,0,\"\"\",\"\",\"\",\"\",\"Delimiter \"\"\r\n"));
    QString name;
    int32_t comma = 1;
    TCnvRowList rows;
    TCnvElemList back;
    cnv.ReadFromFile(path, name, comma, rows, back);
    EXPECT_EQ(back, list);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], TCnvElemList{list[2]});
    // The converter's check of the file's layout takes the same fields.
    EXPECT_EQ(CnvItemFields("16,1,0,0,0,0,\",\",\"\",\"\",\"\",\"Delimiter ,\""),
              QStringList({"16", "1", "0", "0", "0", "0", "\",\"", "\"\"", "\"\"", "\"\"", "\"Delimiter ,\""}));

    struct Case {
        const char *value;
        TCnvElem read;
    };
    // An item has eleven fields, six numbers and five texts. With twelve the last is dropped, so
    // "f" and 9 disappear; with seven the four absent texts stay empty. Texts without quotes are
    // accepted too.
    const Case older[] = {
        {"1,2,3,4,5,6,\"a\",\"b\",\"c\",\"d\",\"e\"", Elem(1, 2, 3, 4, 5, 6, "a", "b", "c", "d", "e")},
        // more fields than five texts: the first five, as before
        {"1,0,0,0,0,0,\"a\",\"b\",\"c\",\"d\",\"e\",\"f\"", Elem(1, 0, 0, 0, 0, 0, "a", "b", "c", "d", "e")},
        {"1,0,0,0,0,0,a,b,c,d,e,9", Elem(1, 0, 0, 0, 0, 0, "a", "b", "c", "d", "e")},
        {"1,0,0,0,0,0,\"a\"", Elem(1, 0, 0, 0, 0, 0, "a")},
    };
    // Each value becomes the only list item of a minimal file, so it passes through the whole
    // reader and not just the field splitter.
    for (const Case &c : older) {
        WriteFile(path,
                  QByteArray("[Main]\r\nName=\"O\"\r\n[Header]\r\nNumOfRows=0\r\n[List]\r\nNumOfItems=1\r\nItem0=") +
                      c.value + "\r\n");
        cnv.ReadFromFile(path, name, comma, rows, back);
        ASSERT_EQ(back.size(), 1) << c.value;
        EXPECT_EQ(back[0], c.read) << c.value;
    }
}

// The flag puts the fill in front of the text, and a text that is too long is cut at its end. The
// fill is added whole until the length is reached, so a fill of two characters can overshoot: "ab"
// grows from 2 to 4 to 6 characters for a length of 5.
TEST(CnvIniFile, PadToLengthForTheConverter) {
    EXPECT_EQ(CnvPadToLength("7", true, 3, "0"), "007");
    EXPECT_EQ(CnvPadToLength("abcd", false, 2, " "), "ab");
    EXPECT_EQ(CnvPadToLength("ab", false, 5, "xy"), "abxyxy");
}

} // namespace

namespace {

// Each round overwrites up to three bytes of a valid format with characters that carry meaning in
// it, which breaks section lines, quotes, line ends and counts. Only two things are required of
// the result: no exception, and no more rows than the limit.
TEST(CnvIniFile, DamagedFormatFilesReadWithoutFailing) {
    IsolatedHome home;
    const QByteArray original = ReadFile(limnoro::test::fixturePath("base/user_format.LFW"));
    const QString path = home.path("DAMAGED.LFW");
    // The fixed seed repeats the same damage on each run with the same C library, so the round
    // number in a failure message leads back to the same file.
    std::srand(99);
    // The size used below is reduced by one to leave out the terminating zero.
    const char kNasty[] = "[]=,\"\r\n-9";
    for (int round = 0; round < 200; ++round) {
        QByteArray doc = original;
        for (int k = 0; k < 3; ++k)
            doc[std::rand() % doc.size()] = kNasty[std::rand() % (sizeof kNasty - 1)];
        WriteFile(path, doc);
        QString name;
        int32_t comma = 0;
        TCnvRowList rows;
        TCnvElemList list;
        TKVCnvIniFile cnv;
        EXPECT_NO_THROW(cnv.ReadFromFile(path, name, comma, rows, list)) << round;
        EXPECT_LE(rows.size(), kMaxFormatRows);
    }
}

} // namespace

namespace {
// Opens the reader's line questions to the test.
struct IniProbe : TKVIniFile {
    using TKVIniFile::FindItemIn;
    using TKVIniFile::ItemParamIn;
    using TKVIniFile::TLineIndex;
};
} // namespace

// The one-pass index of a file's lines answers every question as the line
// search does: first of equal sections, first of equal keys, letter case of
// A-Z only, a key only up to the next section line.
TEST(CnvIniFile, TheLineIndexAnswersAsTheLineSearch) {
    // Splitting at the line feed leaves the carriage return on each line, hence the removal. The
    // appended lines add what kIni lacks: repeated sections and keys in another letter case, a
    // bracket inside a value, text after a closing bracket, an empty key and an empty section
    // name.
    QStringList lines;
    for (const QByteArray &l : kIni.split('\n'))
        lines << QString::fromLatin1(l).remove(QLatin1Char('\r'));
    lines << "[Row0]"
          << "Item0=first"
          << "item0=second"
          << "[ROW0]"
          << "Item0=later section"
          << "Before=[x]"
          << "[Row1] trailing"
          << "Item0=not in Row1"
          << "[Row1]"
          << "=empty key"
          << "Item1"
          << "\xe4=umlaut"
          << "[]"
          << "K=v";
    const QString headers[] = {"Main", "main", "Other", "Row0", "Row1", "Row1] trailing", "", "Missing", "\xc4"};
    const QString keys[] = {"Name",  "NAME",   "Single", "Plain", "Tail", "Comma", "NoValu", "NoValue", "Item0",
                            "item0", "Before", "",       "Item",  "\xe4", "\xc4",  "K",      "Missing"};
    // No expected values are listed, because the plain search over the same lines is the
    // reference. The index is built once and must agree with it for each of the 9 * 17 = 153
    // pairs, including the pairs that find nothing.
    const IniProbe::TLineIndex index(lines);
    for (const QString &h : headers)
        for (const QString &k : keys) {
            EXPECT_EQ(index.FindItem(h, k), IniProbe::FindItemIn(lines, h, k))
                << h.toStdString() << "/" << k.toStdString();
            EXPECT_EQ(index.ItemParam(h, k), IniProbe::ItemParamIn(lines, h, k))
                << h.toStdString() << "/" << k.toStdString();
        }
}

// A large valid format (about 400 KB) reads in time linear in its size.
TEST(CnvIniFile, ALargeFormatReadsInLinearTime) {
    // The format has 250 * 30 + 500 = 8000 items. A reader that searched the lines from the start
    // for each item would exceed the limit by far.
    IsolatedHome home;
    constexpr int kRows = 250;
    constexpr int kItemsPerRow = 30;
    constexpr int kListItems = 500;
    constexpr qint64 kReadWithinMs = 2000; // a quadratic read takes over a minute
    TCnvRowList rows;
    // The length carries the row number and the type the item number, so a swapped or repeated
    // item shows up in the comparison at the end.
    for (int r = 0; r < kRows; ++r) {
        TCnvElemList row;
        for (int i = 0; i < kItemsPerRow; ++i)
            row << Elem(i % 64, r, i % 7, i % 16, i % 3, 30 + i % 9, "Messstelle", "alt", "dd.mm.yyyy", "0", "x");
        rows << row;
    }
    TCnvElemList list;
    for (int i = 0; i < kListItems; ++i)
        list << Elem(48, 8, 3, i % 16, 2, 36, "Pegel", "-", "", "0", "y");
    const QString path = home.path("LARGE.LFW");
    TKVCnvIniFile().SaveToFile(path, "Gross", 1, rows, list);
    // The time limit says something only for a large file, so the test stops here if the layout
    // ever becomes much shorter.
    ASSERT_GT(QFileInfo(path).size(), 400 * 1024);

    QString name;
    int32_t comma = 0;
    TCnvRowList rowsBack;
    TCnvElemList listBack;
    QElapsedTimer timer;
    // Only the read is timed; building and saving the format lie before it.
    timer.start();
    TKVCnvIniFile().ReadFromFile(path, name, comma, rowsBack, listBack);
    EXPECT_LT(timer.elapsed(), kReadWithinMs);
    EXPECT_EQ(name, "Gross");
    EXPECT_EQ(comma, 1);
    EXPECT_EQ(rowsBack, rows);
    EXPECT_EQ(listBack, list);
}
