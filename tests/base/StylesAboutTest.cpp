// Style files of the styles folder and the about box.

#include "base/KVAbout.h"
#include "base/KVAboutBox.h"
#include "base/KVLocalization.h"
#include "base/KVStyles.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using limnoro::test::WhenModal;

namespace {

// A failed ASSERT here ends only this helper, not the calling test, because it returns from the
// function it stands in. The file is closed when f goes out of scope, so the content is on disk
// before a test loads it.
void write(const QString &path, const QByteArray &content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The leading comment carries the fields that the tests read back (Slate, Kelvara, 1.2). The whole
// text, header included, is expected as the application's style sheet once the style is applied.
const QByteArray kSlate =
    "/* Name: Slate\n   Author: Kelvara\n   Version: 1.2 */\nQWidget { background: #2b3035; color: #e0e0e0; }\n";

class StylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is process-wide, so the old value is kept for TearDown; English is set
        // because the tests compare English message texts.
        saved_ = CachedLanguage;
        CachedLanguage = kLangEnglish;
        dir = home.path("styles");
        QDir().mkpath(dir);
    }
    void TearDown() override {
        // The style sheet belongs to the one QApplication and would otherwise reach the tests that
        // follow.
        qApp->setStyleSheet(QString());
        CachedLanguage = saved_;
    }
    // Runs `call`, answering the error box it shows; its text, or empty.
    QString errorOf(const std::function<void()> &call) {
        QString text;
        // The handler is registered before call() runs, since a modal box holds call() until it is
        // answered. It reads the message first and then presses Return; without a box, text stays
        // empty.
        WhenModal([&](QWidget *m) {
            text = m->findChild<QLabel *>("Message")->text();
            EXPECT_EQ(m->windowTitle(), "Error");
            QTest::keyClick(m, Qt::Key_Return);
        });
        call();
        return text;
    }
    limnoro::test::IsolatedHome home;
    QString dir;
    int saved_ = kLangUnknown;
};

TEST_F(StylesTest, ListsEachValidStyleNameOnce) {
    write(dir + "/slate.qss", kSlate);
    // Same name as slate.qss, so the two files together give one entry.
    write(dir + "/slate-copy.qss", kSlate);
    write(dir + "/amber.qss", "/* Name: Amber */\nQPushButton { color: #a06000; }\n");
    // A comment without a Name field does not make a style.
    write(dir + "/noname.qss", "/* just a comment */\nQWidget { color: red; }\n");
    // The block is never closed, so the file is left out in spite of its name.
    write(dir + "/broken.qss", "/* Name: Broken */\nQWidget { color: red; \n");
    // The length is explicit because the data holds a zero byte, at which a plain C string would
    // end: 16 characters of header line and 4 bytes make 20.
    write(dir + "/binary.qss", QByteArray("/* Name: Bin */\n\xff\xfe\x00\x01", 20));
    write(dir + "/notes.txt", kSlate);
    QDir().mkpath(dir + "/sub");
    // Valid in itself, but in a subfolder, which the load does not enter.
    write(dir + "/sub/deep.qss", "/* Name: Deep */\nQWidget { color: red; }\n");

    TKVStyles s;
    s.ShippedStylesFolder.clear(); // the user's folder alone
    s.LoadStylesFromFiles(dir);
    // The built-in default at index 0, then Amber and Slate.
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.GetStyleByIndex(0), "Windows Standard");
    EXPECT_EQ(s.GetFileByIndex(0), "");
    // The order among the user's own styles is not laid down here, so the names are sorted before
    // they are compared.
    QStringList names{s.GetStyleByIndex(1), s.GetStyleByIndex(2)};
    names.sort();
    EXPECT_EQ(names, QStringList({"Amber", "Slate"}));
    EXPECT_EQ(s.GetStyleByIndex(3), "");
    EXPECT_EQ(s.GetFileByIndex(-1), "");

    // Loading again replaces the list: the two user styles are gone and only the default is left.
    s.LoadStylesFromFiles(home.path("no-such-folder"));
    EXPECT_EQ(s.Count(), 1);
}

// The user's styles first, then the suite's own in name order; a user's
// style of a shipped name takes that name's place.
TEST_F(StylesTest, TheShippedStylesFollowTheUsersOwn) {
    const QString shipped = home.path("share/limnoro/styles");
    QDir().mkpath(shipped);
    write(shipped + "/b.qss", "/* Name: Kelvara Blau */\nQWidget { color: blue; }\n");
    // Shares its name with the user's slate.qss and must give way to it. The count of 4 below is
    // the default, the user's Slate, Kelvara Blau and Kelvara Orange.
    write(shipped + "/a.qss", "/* Name: Slate */\nQWidget { color: gray; }\n");
    write(shipped + "/c.qss", "/* Name: Kelvara Orange */\nQWidget { color: orange; }\n");
    write(dir + "/slate.qss", kSlate);
    TKVStyles s;
    s.ShippedStylesFolder = shipped + "/";
    s.LoadStylesFromFiles(dir);
    ASSERT_EQ(s.Count(), 4);
    EXPECT_EQ(s.GetStyleByIndex(1), "Slate");
    EXPECT_EQ(s.GetFileByIndex(1), dir + "/slate.qss");
    EXPECT_EQ(s.GetStyleByIndex(2), "Kelvara Blau");
    EXPECT_EQ(s.GetStyleByIndex(3), "Kelvara Orange");
    // Without a styles folder of the user's the suite's are still there.
    s.LoadStylesFromFiles(home.path("no-such-folder"));
    // Again 4, but made up differently: with no user style in its way, the shipped Slate is listed
    // beside the other two and the default.
    EXPECT_EQ(s.Count(), 4);
}

TEST_F(StylesTest, ApplyingAStyleAndItsErrors) {
    write(dir + "/slate.qss", kSlate);
    // A correct rule but no header with a name, which is enough to make the file invalid.
    write(dir + "/bad.qss", "QWidget { color: red; }\n");
    TKVStyles s;
    s.LoadStylesFromFiles(dir);

    s.SetStyleFromFile(""); // the default, without any message
    EXPECT_EQ(s.ActiveStyle().Name, "Windows Standard");
    EXPECT_EQ(qApp->styleSheet(), "");

    // Index 1 is slate.qss: the user's styles follow the default, and bad.qss has no entry.
    s.SetStyleByIndex(1);
    EXPECT_EQ(s.ActiveFile(), dir + "/slate.qss");
    EXPECT_EQ(s.ActiveStyle().Name, "Slate");
    EXPECT_EQ(s.ActiveStyle().Author, "Kelvara");
    EXPECT_EQ(s.ActiveStyle().Version, "1.2");
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(kSlate));

    const QString missing = dir + "/deleted.qss";
    const QString notFound = errorOf([&] { s.SetStyleFromFile(missing); });
    // The line breaks are compared exactly, "\n\r" before the path and "\r\n" after it.
    EXPECT_EQ(notFound, "Error setting style\n\r" + missing + "\r\nFile not found!");
    const QString invalid = errorOf([&] { s.SetStyleFromFile(dir + "/bad.qss"); });
    EXPECT_TRUE(invalid.endsWith("The file is invalid!")) << invalid.toStdString();
    // Errors leave the style in use as it was.
    EXPECT_EQ(s.ActiveStyle().Name, "Slate");
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(kSlate));

    s.SetStyleByIndex(s.Count()); // outside the list: nothing
    EXPECT_EQ(s.ActiveStyle().Name, "Slate");
    // Choosing the default clears the active file and the application's style sheet as well as
    // changing the name.
    s.SetStyleByIndex(0);
    EXPECT_EQ(s.ActiveStyle().Name, "Windows Standard");
    EXPECT_EQ(s.ActiveFile(), "");
    EXPECT_EQ(qApp->styleSheet(), "");

    // The message follows the language at the time of the call; the %s is still in the template,
    // where the path goes.
    CachedLanguage = kLangGerman;
    EXPECT_EQ(TextStyleFileNotFound(),
              QString::fromUtf8("Fehler bei Setzen von Style\n\r%s\r\nDatei nicht gefunden !"));
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CachedLanguage;
        // Stands in for the product name when TKVAbout::ProductName is empty, as in the German
        // case below.
        QApplication::setApplicationDisplayName("Limnoro Hub");
    }
    void TearDown() override {
        CachedLanguage = saved_;
        // The opener set by the link test refers to a vector local to that test, so it must not
        // outlive it.
        SetAboutUrlOpener({});
    }
    int saved_ = kLangUnknown;
};

TEST_F(AboutTest, ExecuteFillsTheLabelsAndReportsOk) {
    // The caption is the language's lead word, then ProductMain, then the product name. The second
    // case leaves the name empty, so the display name appears in both the caption and the label.
    const struct {
        int lang;
        const char *productName;
        const char *caption;
        const char *shownProduct;
    } cases[] = {
        {kLangEnglish, "Probe", "About Limnoro NG Probe", "Probe"},
        {kLangGerman, "", "Info über Limnoro NG Limnoro Hub", "Limnoro Hub"},
    };
    for (const auto &c : cases) {
        CachedLanguage = c.lang;
        TKVAbout about;
        about.ProductMain = "Limnoro NG";
        about.ProductName = c.productName;
        about.Version = "Version 1.0.0";
        // Registered before Execute, which returns only after the box is closed; the click on
        // BtnOK at the end closes it and makes the result true.
        WhenModal([&](QWidget *m) {
            EXPECT_EQ(m->windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(m->findChild<QLabel *>("LabelProduct")->text(), c.shownProduct);
            EXPECT_EQ(m->findChild<QLabel *>("LabelProductMain")->text(), "Limnoro NG");
            EXPECT_EQ(m->findChild<QLabel *>("LabelVersion")->text(), "Version 1.0.0");
            EXPECT_FALSE(m->findChild<QLabel *>("IconImage")->pixmap().isNull());
            QTest::mouseClick(m->findChild<QPushButton *>("BtnOK"), Qt::LeftButton);
        });
        EXPECT_TRUE(about.Execute());
    }
    TKVAbout about;
    // Escape closes the box too, but Execute then reports false.
    WhenModal([](QWidget *m) { QTest::keyClick(m, Qt::Key_Escape); });
    EXPECT_FALSE(about.Execute());
}

TEST_F(AboutTest, LinksOpenThroughTheDesktop) {
    std::vector<QUrl> opened;
    SetAboutUrlOpener([&](const QUrl &u) {
        opened.push_back(u);
        return true;
    });
    TAboutBox box;
    // The link text is only "#", so the address opened must come from the box itself and not from
    // the signal's argument.
    emit box.URL->linkActivated("#");
    emit box.EMAIL->linkActivated("#");
    // An ASSERT, because the lines below index both elements.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[0].host(), TAboutBox::WebAddress());
    EXPECT_EQ(opened[1].toString(), "mailto:" + TAboutBox::MailAddress());
}

} // namespace
