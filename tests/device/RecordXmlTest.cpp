/*
 * Saves a hand-filled target as a record description file and reads the file back from disk in two
 * ways. One test compares raw lines by position, which pins down layout, number formats and line
 * ends. The other sends device texts with special characters through an XML parser and checks that
 * they come back. Both write below an IsolatedHome, which has to exist before a path is taken from
 * it.
 */
#include "DeviceTestUtil.h"
#include "device/KVTarget.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

TEST(RecordXml, LinesOfTheRecordingDescription) {
    limnoro::test::IsolatedHome home;
    TKVTarget t;
    t.MAIN.iTypeID = 1;
    t.MAIN.iSerialID = 200;
    t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 50000, -5000, 45000, false);
    t.READ.MASK[0] = 3;
    t.READ.iOptions = 4;
    t.READ.iBase = 3000000000u;
    t.READ.iRecCount = 7;
    t.READ.iRecSizeWithT = 8;
    t.READ.INFO.sTSName = QStringLiteral("Feld");
    t.READ.INFO.iGOK = -5;
    t.READ.INFO.iAngle = 150;
    const QString path = home.path("rec.xml");
    EXPECT_EQ(t.SaveToFileRecordXml(path), 0);
    const QByteArray bytes = devtest::readAll(path);
    const QList<QByteArray> lines = bytes.split('\n');
    // Splitting also yields the empty piece after the last LF, hence 35 + 1. The check has to stop
    // the test, since the lookups below index the list directly.
    ASSERT_EQ(lines.size(), 36); // 35 lines, each ended by CR LF
    for (int i = 0; i < 35; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // n counts from 1 like an editor's line numbers; chopped(1) drops the CR that splitting at LF
    // leaves behind.
    auto line = [&lines](int n) { return QString::fromLatin1(lines[n - 1].chopped(1)); };
    EXPECT_EQ(line(1), QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>"));
    EXPECT_EQ(line(4), QStringLiteral("  <!-- Geraetedaten -->"));
    EXPECT_EQ(line(7), QStringLiteral("    <sTypeID>KVL10</sTypeID>"));
    EXPECT_EQ(line(8), QStringLiteral("    <ui16SerialID>200</ui16SerialID>"));
    EXPECT_EQ(line(9), QStringLiteral("    <ui16NumOfSen>2</ui16NumOfSen>"));
    EXPECT_EQ(line(12), QStringLiteral("    <ui8Options>4</ui8Options>"));
    EXPECT_EQ(line(13), QStringLiteral("    <ui32TimeBase>3000000000</ui32TimeBase>"));
    EXPECT_EQ(line(15), QStringLiteral("    <ui32RecMask0>3</ui32RecMask0>"));
    EXPECT_EQ(line(16), QStringLiteral("    <ui32RecMask1>0</ui32RecMask1>"));
    EXPECT_EQ(line(18), QStringLiteral("    <ui32RecMask3>0</ui32RecMask3>"));
    EXPECT_EQ(line(19), QStringLiteral("    <ui16RecCount>7</ui16RecCount>"));
    EXPECT_EQ(line(24), QStringLiteral("    <sMPName></sMPName>"));
    EXPECT_EQ(line(26), QStringLiteral("    <i32GOK>-5</i32GOK>"));
    EXPECT_EQ(line(30), QStringLiteral("    <i32Angle>150</i32Angle>"));
    EXPECT_EQ(line(31), QStringLiteral("    <i32Density>999800</i32Density>"));
    EXPECT_EQ(line(33), QStringLiteral("  <PB Index=\"0\">"));
    EXPECT_EQ(line(35), QStringLiteral("</REC>"));
}

TEST(RecordXml, DeviceNamesAreEscapedAndTheFileIsWellFormed) {
    limnoro::test::IsolatedHome home;
    TKVTarget t;
    t.READ.INFO.sTSName = QStringLiteral("A&B <Süd>");
    // XML 1.0 does not allow the control character 0x01 even when escaped, so the writer has to
    // replace it; a space is expected below.
    t.READ.INFO.sMPName = QStringLiteral("\"x\" 'y'\x01");
    t.READ.sName = QStringLiteral("</sName>");
    const QString path = home.path("rec.xml");
    ASSERT_EQ(t.SaveToFileRecordXml(path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QMap<QString, QString> texts;
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            current = xml.name().toString();
        else if (xml.isCharacters() && !xml.isWhitespace())
            texts[current] += xml.text().toString();
    }
    // atEnd() also turns true after a parse error, so the loop ends on a malformed file too and
    // this check tells the two cases apart.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(texts.value("sTSName"), QStringLiteral("A&B <Süd>"));
    EXPECT_EQ(texts.value("sMPName"), QStringLiteral("\"x\" 'y' "));
    EXPECT_EQ(texts.value("sName"), QStringLiteral("</sName>"));
    // ISO-8859-1 as declared: the umlaut is one byte.
    EXPECT_TRUE(devtest::readAll(path).contains("S\xFC"
                                                "d"));

    // The other XML operations do nothing.
    EXPECT_FALSE(t.ReadFromFileRecordXml(path));
    EXPECT_FALSE(t.ReadFromFileParamXml(path));
    // Returns 0, the success value, although no file appears.
    EXPECT_EQ(t.SaveToFileParamXml(home.path("p.xml")), 0);
    EXPECT_FALSE(QFile::exists(home.path("p.xml")));
    EXPECT_NE(t.SaveToFileRecordXml(home.path("no/such/folder/rec.xml")), 0);
}
