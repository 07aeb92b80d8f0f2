// Options file of a measurement point.

#include "base/KVXMLParser.h"
#include "device/KVOptionsXml.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A missing file and an empty one both give an empty array.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT leaves only this helper. The calling test goes on and fails later on the missing
// content.
void writeFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(OptionsXml, WrittenTreeHoldsTheSingleValue) {
    QTemporaryDir dir;
    const QString path = dir.filePath("O00C801.XML");
    TKVXMLParser xml;
    TOptionsXml opt;
    opt.SaveToXml(xml, path);
    const QByteArray bytes = readFile(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n"));
    const qsizetype root = bytes.indexOf("<OPTIONS>");
    const qsizetype app = bytes.indexOf("<APPLICATION>");
    const qsizetype toc = bytes.indexOf("<TOCSection>");
    // indexOf gives -1 for a missing tag, so this chain checks presence as well as nesting order.
    // The root cannot be at 0 because the declaration comes first.
    EXPECT_TRUE(root > 0 && app > root && toc > app) << bytes.constData();
    // Accepts the value with or without line breaks and indentation around it.
    EXPECT_TRUE(bytes.simplified().contains("<TOCSection> 0 </TOCSection>") ||
                bytes.contains("<TOCSection>0</TOCSection>"))
        << bytes.constData();

    for (int value : {1, 2, 0, -3}) {
        SCOPED_TRACE(value);
        opt.iTOCSection = value;
        opt.SaveToXml(xml, path);
        TOptionsXml back;
        // A value outside the list, so a read that leaves the field untouched is noticed.
        back.iTOCSection = 99;
        EXPECT_TRUE(back.ReadFromXML(xml, path));
        EXPECT_EQ(back.iTOCSection, value);
        EXPECT_EQ(back.IsTOCSection(), value == 1); // 2 is kept but not section-wise
    }
}

// An empty path counts as success and keeps the current value. A path to a missing file is
// different: it returns false and sets the default.
TEST(OptionsXml, EmptyPathNeitherWritesNorReads) {
    TKVXMLParser xml;
    TOptionsXml opt;
    opt.iTOCSection = 1;
    EXPECT_NO_THROW(opt.SaveToXml(xml, QString()));
    EXPECT_TRUE(opt.ReadFromXML(xml, QString()));
    EXPECT_EQ(opt.iTOCSection, 1);
}

TEST(OptionsXml, TextsThatAreNoNumberAndBadFilesGiveTheDefault) {
    QTemporaryDir dir;
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";
    const struct {
        const char *name;
        QByteArray content; // empty: no file
        bool readable;
        int expected;
    } cases[] = {
        {"one", head + "<OPTIONS><APPLICATION><TOCSection>1</TOCSection></APPLICATION></OPTIONS>", true, 1},
        {"case of names", head + "<options><application><tocsection>1</tocsection></application></options>", true, 1},
        {"word", head + "<OPTIONS><APPLICATION><TOCSection>yes</TOCSection></APPLICATION></OPTIONS>", true, 0},
        {"fraction", head + "<OPTIONS><APPLICATION><TOCSection>1.5</TOCSection></APPLICATION></OPTIONS>", true, 0},
        {"no element", head + "<OPTIONS><APPLICATION></APPLICATION></OPTIONS>", true, 0},
        {"no application", head + "<OPTIONS><TOCSection>1</TOCSection></OPTIONS>", true, 0},
        {"does not parse", head + "<OPTIONS><APPLICATION><TOCSection>1</OPTIONS", false, 0},
        {"missing file", {}, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".XML");
        if (!c.content.isEmpty())
            writeFile(path, c.content);
        TKVXMLParser xml;
        TOptionsXml opt;
        // Neither the default nor a value from the files, so each 0 expected below must have been
        // set by the read.
        opt.iTOCSection = 7;
        QString error;
        bool ok = false;
        EXPECT_NO_THROW(ok = opt.ReadFromXML(xml, path, &error));
        EXPECT_EQ(ok, c.readable);
        // The error text is filled exactly when the read fails.
        EXPECT_EQ(error.isEmpty(), c.readable);
        EXPECT_EQ(opt.iTOCSection, c.expected);
        // The parser's tree is empty again after success and failure alike, so one parser can
        // serve several files without old elements showing up.
        EXPECT_EQ(xml.GetRoot()->CountChildItems(), 0);
    }
}
