// Graph-list file of a measurement point and the per-sensor-type drawing
// defaults in the settings.

#include "base/KVXMLParser.h"
#include "device/KVGraphDeclKVL.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Mode, unit, line and dot are narrowed to a byte, so 256 would silently become 0 here. Tests of
// values out of range therefore write the number as text into the file.
TKVGraphElemKVL elem(int sensor, int mode, int unit, int color, int line, int dot, int options) {
    TKVGraphElemKVL e;
    e.iSensorIdx = sensor;
    e.iModeID = uint8_t(mode);
    e.iUnitID = uint8_t(unit);
    e.iColor = color;
    e.iLineID = uint8_t(line);
    e.iDotID = uint8_t(dot);
    e.iOptions = options;
    return e;
}

// Compares field by field. A field added to the element has to be added here as well, or a round
// trip that loses it would still pass.
bool same(const TKVGraphElemKVL &a, const TKVGraphElemKVL &b) {
    return a.iSensorIdx == b.iSensorIdx && a.iModeID == b.iModeID && a.iUnitID == b.iUnitID && a.iColor == b.iColor &&
           a.iLineID == b.iLineID && a.iDotID == b.iDotID && a.iOptions == b.iOptions;
}

// A failed open leaves this helper only, because ASSERT_TRUE returns from the function it stands
// in. The file is closed when f goes out of scope, so the data are on disk before the caller loads
// them.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Apart from sensor and colour, the values are fixed and within their ranges, so those two alone
// decide whether the loader keeps the child. They go in as text, which allows entries that are not
// numbers; withColor = false leaves the tag out altogether.
QByteArray element(const QByteArray &sensor, const QByteArray &color, bool withColor = true) {
    QByteArray e = "<ELEMENT Index=\"0\"><SensorIdx>" + sensor +
                   "</SensorIdx><Options>3</Options><UnitID>36</UnitID><ModeID>0</ModeID>"
                   "<DotID>2</DotID><LineID>1</LineID>";
    if (withColor)
        e += "<Color>" + color + "</Color>";
    return e + "</ELEMENT>";
}

} // namespace

TEST(GraphListFile, WritesTheLayoutAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("G00C801.XML");
    const std::vector<TKVGraphElemKVL> list = {elem(0, 0, 36, 16711680, 1, 2, 3), elem(1, 0, 50, 255, 0, 10, 5),
                                               elem(0, 4, 36, -1, 6, 1, 7)};
    TKVXMLParser xml;
    SaveGraphListFile(xml, path, list);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n"));
    EXPECT_TRUE(bytes.contains("<GRAPHIC Num=\"3\">"));
    EXPECT_TRUE(bytes.contains("<ELEMENT Index=\"2\">"));
    // The seven values in their order.
    const QByteArray order[] = {"<SensorIdx>", "<Options>", "<UnitID>", "<ModeID>", "<DotID>", "<LineID>", "<Color>"};
    // Each search starts at the tag found before, so the loop passes only if the tags follow one
    // another in this order. A missing tag gives -1, which the ASSERT_GT below catches too.
    qsizetype at = bytes.indexOf("<ELEMENT Index=\"0\">");
    for (const QByteArray &tag : order) {
        const qsizetype next = bytes.indexOf(tag, at);
        ASSERT_GT(next, at) << tag.constData();
        at = next;
    }

    std::vector<TKVGraphElemKVL> back;
    QString error;
    ASSERT_TRUE(LoadGraphListFile(xml, path, back, &error)) << error.toStdString();
    ASSERT_EQ(back.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_TRUE(same(back[i], list[i])) << i;
    EXPECT_EQ(xml.GetRoot()->CountChildItems(), 0); // left cleared
}

TEST(GraphListFile, DropsInvalidElementsAndIgnoresCountAndNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath("G.XML");
    // Num says 5; two elements are broken (no Color, Color "red"), one has a
    // sensor index that is not a decimal number, and one valid child is
    // not named ELEMENT.
    writeFile(path, "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n<GRAPHIC Num=\"5\">" + element("0", "255") +
                        element("1", "", false) + element("2", "red") + element("$3", "1") + element("4", " 65280 ") +
                        QByteArray(element("5", "7")).replace("ELEMENT", "CURVE") + "</GRAPHIC>\r\n");
    TKVXMLParser xml;
    std::vector<TKVGraphElemKVL> back;
    ASSERT_TRUE(LoadGraphListFile(xml, path, back));
    // Six children go in and sensors 0, 4 and 5 come back in file order. The blanks around 65280
    // do no harm, and replace() renames the opening and the closing tag of the CURVE child, so the
    // document stays readable.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(same(back[0], elem(0, 0, 36, 255, 1, 2, 3)));
    EXPECT_TRUE(same(back[1], elem(4, 0, 36, 65280, 1, 2, 3)));
    EXPECT_EQ(back[2].iSensorIdx, 5);
}

// A mode of 200 or a unit of 255 came through as read: the curve list showed
// a blank entry and the axis "Level / []". Each field is held to what the
// graph and its texts know; an element outside is dropped like an unreadable
// one, and the edges of each range are kept.
TEST(GraphListFile, DropsElementsWithAValueOutsideItsRange) {
    // The values sit on both sides of each limit, such as sensor 7 and 8 or dot 10 and 11. Unit
    // 256 is listed because it would turn into the valid unit 0 if it were cut to a byte before
    // the check.
    struct Case {
        const char *field, *value;
        bool kept;
    } cases[] = {
        {"SensorIdx", "-1", false}, {"SensorIdx", "8", false},     {"SensorIdx", "7", true}, {"ModeID", "200", false},
        {"ModeID", "5", false},     {"ModeID", "4", true},         {"UnitID", "255", false}, {"UnitID", "22", false},
        {"UnitID", "256", false},   {"UnitID", "0", true},         {"UnitID", "155", true},  {"DotID", "0", false},
        {"DotID", "11", false},     {"DotID", "10", true},         {"LineID", "7", false},   {"LineID", "-1", false},
        {"LineID", "6", true},      {"Options", "8", false},       {"Options", "-1", false}, {"Options", "7", true},
        {"Color", "-1", true},      {"Color", "2147483647", true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("G.XML");
    for (const Case &c : cases) {
        QByteArray e = element("0", "255");
        // Swaps the text between the opening tag and the next "</" for the value of the case; for
        // ModeID 200, the one byte "0" makes way for three.
        const QByteArray open = "<" + QByteArray(c.field) + ">";
        const qsizetype from = e.indexOf(open) + open.size();
        e.replace(from, e.indexOf("</", from) - from, c.value);
        // The second element is valid in each case. Finding it last in the list shows that a bad
        // element is dropped alone and does not end the reading.
        writeFile(path, "<GRAPHIC Num=\"2\">" + e + element("1", "65280") + "</GRAPHIC>\r\n");
        TKVXMLParser xml;
        std::vector<TKVGraphElemKVL> back;
        ASSERT_TRUE(LoadGraphListFile(xml, path, back));
        ASSERT_EQ(back.size(), c.kept ? 2u : 1u) << c.field << " " << c.value;
        EXPECT_EQ(back.back().iSensorIdx, 1) << c.field << " " << c.value;
    }
}

TEST(GraphListFile, KeepsAtMostSixteenCurves) {
    QTemporaryDir dir;
    const QString path = dir.filePath("G.XML");
    std::vector<TKVGraphElemKVL> many;
    // i % 8 and i / 8 give each curve its own pair of sensor and mode: i = 9 becomes sensor 1,
    // mode 1. The colour holds i and so tells later which curves were kept.
    for (int i = 0; i < kMaxGraphCurves + 4; ++i)
        many.push_back(elem(i % 8, i / 8, 36, i, 1, 2, 3));
    TKVXMLParser xml;
    SaveGraphListFile(xml, path, many);
    std::vector<TKVGraphElemKVL> back;
    ASSERT_TRUE(LoadGraphListFile(xml, path, back));
    ASSERT_EQ(int(back.size()), kMaxGraphCurves);
    // The first curves stay and the surplus is cut from the end. Whether saving or loading cuts it
    // is not told apart here.
    EXPECT_EQ(back.back().iColor, kMaxGraphCurves - 1);
}

TEST(GraphListFile, UnreadableFilesAnswerFalseInsteadOfThrowing) {
    QTemporaryDir dir;
    // The binary content states its length because its first byte is zero, where a C string would
    // end.
    const struct {
        const char *name;
        QByteArray content; // empty: the file is not created
    } cases[] = {
        {"missing", {}},
        {"broken", "<?xml version=\"1.0\" ?><GRAPHIC><ELEMENT><SensorIdx>1</GRAPHIC"},
        {"binary", QByteArray("\x00\x01\x02<<<", 6)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".XML");
        if (!c.content.isEmpty())
            writeFile(path, c.content);
        TKVXMLParser xml;
        // Starts with one old element, so the empty list afterwards proves that a failed load also
        // clears what the caller passed in.
        std::vector<TKVGraphElemKVL> back = {elem(0, 0, 0, 0, 0, 0, 0)};
        QString error;
        EXPECT_NO_THROW(EXPECT_FALSE(LoadGraphListFile(xml, path, back, &error)));
        EXPECT_TRUE(back.empty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(GraphElementDefaults, PrefixIsSensorHexModeHexAndUnderscore) {
    // Two hex digits for the sensor, one for the mode: 232 is 0xE8, which gives E81_ with mode 1.
    // Leading zeros stay, so sensor 0 gives 000_.
    const struct {
        int sensor, mode;
        const char *prefix;
    } cases[] = {{48, 0, "300_"}, {16, 2, "102_"}, {232, 1, "E81_"}, {0, 0, "000_"}, {255, 4, "FF4_"}};
    for (const auto &c : cases)
        EXPECT_EQ(GraphElementDefaultPrefix(uint8_t(c.sensor), uint8_t(c.mode)), QString::fromLatin1(c.prefix));
}

TEST(GraphElementDefaults, SavedWithoutVisibilityAndLoadedOnlyWhenComplete) {
    limnoro::test::IsolatedHome home;
    // The odd value 9 would reveal a failed load that changes part of the element.
    TKVGraphElemKVL none = elem(3, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(LoadGraphElementDefault(48, 0, none)); // no key yet
    EXPECT_TRUE(same(none, elem(3, 9, 9, 9, 9, 9, 9)));

    // Options 7 is stored as 5, since the visible bit 0x02 is taken out. The sensor index 5 is not
    // brought back by the load below, because a default belongs to a sensor type and not to a
    // channel.
    SaveGraphElementDefault(48, 0, elem(5, 0, 50, 0x123456, 4, 7, 7));
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kGraphDefaultsKey));
        EXPECT_EQ(reg.ReadInteger("300_Options"), 5);
        EXPECT_EQ(reg.ReadInteger("300_ColorID"), 0x123456);
    }
    TKVGraphElemKVL e = elem(2, 3, 0, 0, 0, 0, 0);
    ASSERT_TRUE(LoadGraphElementDefault(48, 0, e));
    EXPECT_TRUE(same(e, elem(2, 0, 50, 0x123456, 4, 7, 5))); // channel kept, mode set

    // Four of five values: ignored as a whole.
    SaveGraphElementDefault(16, 2, elem(0, 2, 1, 2, 3, 4, 1));
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kGraphDefaultsKey, false));
        ASSERT_TRUE(reg.DeleteValue("102_DotID"));
    }
    TKVGraphElemKVL partial = GraphElementDefault(16, 2, 36);
    EXPECT_TRUE(same(partial, GraphElementBuiltInDefault(16, 2, 36)));
    // A value of the wrong type counts as missing.
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kGraphDefaultsKey, false));
        // This is the number that was saved before, now as text; the type alone makes the set
        // incomplete.
        reg.WriteString("102_DotID", "4");
    }
    EXPECT_TRUE(same(GraphElementDefault(16, 2, 36), GraphElementBuiltInDefault(16, 2, 36)));
}

TEST(GraphElementDefaults, BuiltInColourBySensorKind) {
    const struct {
        int sensor;
        int32_t color;
    } cases[] = {{16, 0xFF0000},  {17, 0xFF0000},  {32, 0xFF0000},  {48, 0x0000FF},  {64, 0xFF00FF}, {80, 0x008080},
                 {208, 0x008000}, {224, 0x008000}, {225, 0x008000}, {232, 0x008000}, {96, 0x000080}, {0, 0x000080}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sensor);
        const TKVGraphElemKVL e = GraphElementBuiltInDefault(uint8_t(c.sensor), 3, 36);
        // The colour is the one field that depends on the sensor. Options 1 leaves the visible bit
        // 0x02 unset.
        EXPECT_TRUE(same(e, elem(0, 3, 36, c.color, 1, 2, 1)));
    }
}
