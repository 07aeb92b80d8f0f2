/*
 * Checks the XML reader, the writer and the item tree mainly against each other: a tree is saved,
 * loaded again, and compared item by item and byte by byte. Load and Save run the parser on memory
 * buffers, while the file tests work in an isolated home directory. Input the reader refuses must
 * raise EKVXMLParserError, and what it accepts must survive another save and load unchanged.
 * Depth, token length and damaged input are driven to their limits, because the reader has fixed
 * bounds and the writer has to cope with trees built in code.
 */
#include "base/KVDecl_MDLV2.h"
#include "base/KVXMLParser.h"
#include "base/KVXMLTokenizer.h"
#include "tests/common/TestEnv.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

namespace {

// A file that cannot be opened yields a marker instead of empty bytes, so it cannot pass for an
// empty file in a comparison.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The file is flushed
// and closed when f goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Takes the bytes by value: QBuffer needs a modifiable array, and the copy lets callers pass
// literals and constants.
void Load(TKVXMLParser &xml, QByteArray bytes) {
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    xml.LoadFromStream(&b);
}

QByteArray Save(TKVXMLParser &xml) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    xml.SaveToStream(&b);
    return bytes;
}

// Each document the writer produces starts with this line, and its CR LF stays even when line
// breaks are switched off for the rest.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"ISO8859-1\" ?>\r\n";

// The first difference of two trees (name, attributes, text, sub items),
// empty when they are the same; walks without recursion.
std::string TreeDiff(const TXMLItem *a, const TXMLItem *b) {
    // An explicit stack instead of recursion, since the trees compared can be as deep as the
    // reader allows. Pairs are taken from the back, so of several differences the one reported
    // need not come first in the document.
    std::vector<std::pair<const TXMLItem *, const TXMLItem *>> pending{{a, b}};
    while (!pending.empty()) {
        // The pair is copied out, because pop_back destroys the element in the vector.
        const auto [x, y] = pending.back();
        pending.pop_back();
        const std::string where = "item \"" + x->Name().toStdString() + "\": ";
        if (x->Name() != y->Name())
            return where + "name \"" + y->Name().toStdString() + "\"";
        if (x->Params() != y->Params())
            return where + "attributes [" + x->Params().join('|').toStdString() + "] / [" +
                   y->Params().join('|').toStdString() + "]";
        if (x->Text() != y->Text())
            return where + "text [" + x->Text().toStdString() + "] / [" + y->Text().toStdString() + "]";
        // Equal counts have to be established before the loop, which uses one index for both
        // trees.
        if (x->SubItemCount() != y->SubItemCount())
            return where + "sub items " + std::to_string(x->SubItemCount()) + " / " + std::to_string(y->SubItemCount());
        for (int i = 0; i < x->SubItemCount(); ++i)
            pending.emplace_back(x->SubItems(i), y->SubItems(i));
    }
    return {};
}

TEST(XMLParser, WritesTheFixedLayout) {
    TKVXMLParser xml;
    xml.Root()->SetName("OPTIONS");
    TXMLItem *app = xml.Root()->New();
    app->SetName("APPLICATION");
    app->SetParams({"Mode=1"});
    app->SetText("5");
    // Each level is indented by two blanks, the root included, and a text gets a line of its own
    // one level deeper than its tags.
    EXPECT_EQ(Save(xml), kDecl + "  <OPTIONS>\r\n    <APPLICATION Mode=\"1\">\r\n      5\r\n"
                                 "    </APPLICATION>\r\n  </OPTIONS>\r\n");
    // An item written alone starts at the left edge, however deep it sits in the tree.
    EXPECT_EQ(app->AsString(), "<APPLICATION Mode=\"1\">\r\n  5\r\n</APPLICATION>\r\n");
    xml.SetCrLfInAsString(false);
    // Without line breaks the indentation goes too, and the text stands directly between its tags.
    EXPECT_EQ(Save(xml), kDecl + "<OPTIONS><APPLICATION Mode=\"1\">5</APPLICATION></OPTIONS>");
    xml.StyleSheet = "view.xsl";
    EXPECT_TRUE(Save(xml).startsWith(kDecl + "<?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>\r\n<OPTIONS>"));
}

TEST(XMLParser, TheSuitesOwnFileSavesByteIdenticalToWhatItLoads) {
    IsolatedHome home;
    const QString fixture = limnoro::test::fixturePath("base/options.XML");
    TKVXMLParser xml;
    xml.LoadFromFile(fixture);
    TXMLItem *root = xml.Root();
    EXPECT_EQ(root->Name(), "OPTIONS");
    EXPECT_EQ(xml.StyleSheet, "options.xsl");
    ASSERT_EQ(root->SubItemCount(), 4);
    EXPECT_EQ(root->NamedItem("APPLICATION")->Text(), "5");
    TXMLItem *graph = root->NamedItem("graph"); // names compare without case
    EXPECT_EQ(graph->ParamValue("Title"), "Pegel & Temperatur");
    EXPECT_EQ(graph->ParamValue("Empty"), "");
    // Attributes are kept as "name=value" strings, so one with an empty value stays in the list as
    // "Empty=".
    EXPECT_TRUE(graph->Params().contains("Empty="));
    EXPECT_EQ(graph->ParamValue("Note"), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(graph->ParamValue("Spaced"), "a  b");
    ASSERT_EQ(graph->SubItemCount(), 2);
    EXPECT_EQ(graph->SubItems(1)->ParamValue("Color"), "$000000FF");
    TXMLItem *comment = root->NamedItem("COMMENT");
    EXPECT_EQ(comment->Text(), QString::fromUtf8("Brunnen <3> am Mühlbach\r\nzweite Zeile"));
    EXPECT_EQ(comment->SubItemCount(), 0); // the line break is text, not an item
    // NamedItem adds an item when it finds none, so the count of 4 also shows that the lookups
    // above found existing items.
    EXPECT_EQ(root->SubItemCount(), 4);

    const QString copy = home.path("copy.XML");
    xml.SaveToFile(copy);
    // Compared as bytes, so a change in indentation, line ends, attribute order or entity spelling
    // fails as well.
    EXPECT_EQ(ReadFile(copy), ReadFile(fixture));
    // And again: nothing grows from one save to the next.
    TKVXMLParser again;
    again.LoadFromFile(copy);
    again.SaveToFile(copy);
    EXPECT_EQ(ReadFile(copy), ReadFile(fixture));
}

TEST(XMLParser, ATreeRoundTripsThroughSaveAndLoad) {
    TKVXMLParser xml;
    TXMLItem *root = xml.Root();
    root->SetName("DOC");
    struct Entry {
        const char *name, *text;
        QStringList params;
    };
    // The rows cover plain text, an empty text with an empty attribute, markup characters and line
    // breaks in both places, a blank line within a text, and letters beyond ASCII.
    const Entry entries[] = {
        {"A", "plain", {"x=1", "y=two words"}},
        {"B", "", {"empty="}},
        {"C", "a < b & c > \"d\"", {"q=&<>\"", "nl=line\nfeed", "cr=car\rriage"}},
        {"D", "first\r\nsecond\r\n\r\nfourth", {}},
        {"E", "\xe4\xf6\xfc \xdf \xe9", {"t=\xe4\xf6"}},
    };
    for (const auto &e : entries) {
        TXMLItem *item = root->New();
        item->SetName(e.name);
        // The literals hold one byte per character, so they are read as Latin-1; read as UTF-8, a
        // lone \xe4 would be lost.
        item->SetText(QString::fromLatin1(e.text));
        QStringList params;
        for (const QString &p : e.params)
            params << QString::fromLatin1(p.toLatin1());
        item->SetParams(params);
        // A sub item in each entry shows that text and children stay apart when an item has both.
        item->New()->SetName("SUB");
    }
    const QByteArray first = Save(xml);
    TKVXMLParser back;
    Load(back, first);
    // Has to hold before the loop, which uses the same index for entries and for the loaded items.
    ASSERT_EQ(back.Root()->SubItemCount(), int(std::size(entries)));
    for (int i = 0; i < back.Root()->SubItemCount(); ++i) {
        const TXMLItem *item = back.Root()->SubItems(i);
        EXPECT_EQ(item->Name(), entries[i].name);
        EXPECT_EQ(item->Text(), QString::fromLatin1(entries[i].text)) << entries[i].name;
        EXPECT_EQ(item->Params(), root->SubItems(i)->Params()) << entries[i].name;
        ASSERT_EQ(item->SubItemCount(), 1) << entries[i].name;
        EXPECT_EQ(item->SubItems(0)->Name(), "SUB");
    }
    EXPECT_EQ(Save(back), first);
}

TEST(XMLParser, ReadsTheSubsetAsTheWriterWritesIt) {
    struct Case {
        const char *what;
        QByteArray doc;
        const char *text; // text of the first sub item of the root
    };
    // CR LF within a text is dropped as layout while a lone LF is kept, so "a\r\nb" reads as "ab".
    // Entities are decoded once: "&amp;lt;" becomes "&lt;" and not "<". A comment splits a text in
    // two, and the parts are joined with CR LF.
    const Case cases[] = {
        {"a text over two lines joins", "<R><I>a\r\nb</I></R>", "ab"},
        {"a lone LF stays", "<R><I>a\nb</I></R>", "a\nb"},
        {"blank runs shrink", "<R><I>a   b</I></R>", "a b"},
        {"entities decode once", "<R><I>&amp;lt; &quot;x&quot;</I></R>", "&lt; \"x\""},
        {"character references", "<R><I>&#65;&#x42;</I></R>", "AB"},
        {"outer blanks go", "<R><I>  \t x \r\n </I></R>", "x"},
        {"a comment with > inside", "<R><I>a<!-- b > c -->d</I></R>", "a\r\nd"},
        {"8-bit text is Windows-1252", "<R><I>\x80 \xfc</I></R>", "\xe2\x82\xac \xc3\xbc"},
    };
    for (const auto &c : cases) {
        TKVXMLParser xml;
        Load(xml, c.doc);
        ASSERT_EQ(xml.Root()->SubItemCount(), 1) << c.what;
        // The expected texts are UTF-8 while the documents are 8-bit: byte \x80 is the euro sign,
        // three bytes on the expected side.
        EXPECT_EQ(xml.Root()->SubItems(0)->Text(), QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(XMLParser, AttributesKeepTheirValues) {
    TKVXMLParser xml;
    Load(xml, "<R a=\"1\" empty=\"\" sp=\"x  y\" enc=\"&lt;&amp;\" bare=v/>");
    ASSERT_EQ(xml.Root()->SubItemCount(), 1); // only an empty element: the root stays nameless
    EXPECT_EQ(xml.Root()->Name(), "");
    // Values are stored decoded and without quotes. Runs of blanks survive here, unlike in texts,
    // and an unquoted value is accepted.
    EXPECT_EQ(xml.Root()->SubItems(0)->Params(), QStringList({"a=1", "empty=", "sp=x  y", "enc=<&", "bare=v"}));
}

TEST(XMLParser, MalformedInputRaisesWithTheLine) {
    struct Case {
        const char *what;
        QByteArray doc;
        int line;
    };
    const Case cases[] = {
        {"tag not closed", "<R>\r\n<I a=\"1\"", 2},
        {"end tag without start", "<R></R>\r\n</X>", 2},
        {"element after the root", "<R></R>\r\n\r\n<S/>", 3},
        {"text after the root", "<R></R>\r\ntail", 2},
    };
    for (const auto &c : cases) {
        TKVXMLParser xml;
        // Caught by hand to look at the line and the message; an exception of another type escapes
        // and fails the test.
        try {
            Load(xml, c.doc);
            ADD_FAILURE() << c.what;
        } catch (const EKVXMLParserError &e) {
            EXPECT_EQ(e.Line, c.line) << c.what;
            EXPECT_TRUE(e.Message.endsWith(QStringLiteral(" in Zeile %1").arg(c.line))) << c.what;
        }
    }
    // Comments and whitespace after the root are fine.
    TKVXMLParser xml;
    EXPECT_NO_THROW(Load(xml, "<R><I/></R>\r\n<!-- end -->\r\n"));
}

// What the writer writes, the stream reader reads: values that grow past
// the stream buffer once their characters become entities, in texts and
// attributes, alone and between short lines. Only a token beyond the
// reader's bound is refused, and loading a file still retries it whole.
TEST(XMLParser, LongTokensLoadThroughTheStreamReader) {
    IsolatedHome home;
    const QString entities =
        QString::fromLatin1("&<>\"").repeated(int(kXMLBufferSize)); // 4 characters, 19 bytes written
    const QString plain = QString(int(3 * kXMLBufferSize), QLatin1Char('x'));
    TKVXMLParser xml;
    xml.Root()->SetName("R");
    // Long and short values swap places between text and attribute, so each kind of token outgrows
    // the buffer once alone and once together with the other.
    const struct {
        QString text, param;
    } items[] = {{entities, "short"}, {"short", entities}, {plain, plain}, {"t", "p"}};
    for (const auto &i : items) {
        TXMLItem *item = xml.Root()->New();
        item->SetName("I");
        item->SetText(i.text);
        item->SetParams({QStringLiteral("v=") + i.param});
    }
    const QByteArray saved = Save(xml);
    // Guards the test itself: if the writer produced less, the tokens might fit the buffer and the
    // load would prove nothing.
    ASSERT_GT(saved.size(), 20 * kXMLBufferSize);
    TKVXMLParser back;
    ASSERT_NO_THROW(Load(back, saved));
    EXPECT_EQ(TreeDiff(xml.Root(), back.Root()), "");
    EXPECT_EQ(Save(back), saved);

    // Many short lines cross the small buffer's boundaries without harm.
    QByteArray many = "<R>\r\n";
    // The numbers make the lines differ in length, so buffer ends fall at varying places inside
    // tags and texts.
    for (int i = 0; i < 2000; ++i)
        many += "  <I n=\"" + QByteArray::number(i) + "\">t" + QByteArray::number(i) + "</I>\r\n";
    many += "</R>\r\n";
    TKVXMLParser big;
    Load(big, many);
    ASSERT_EQ(big.Root()->SubItemCount(), 2000);
    EXPECT_EQ(big.Root()->SubItems(1999)->Text(), "t1999");
    EXPECT_EQ(big.Root()->SubItems(1234)->ParamValue("n"), "1234");

    // A token beyond the bound: the stream reader refuses it, loading the
    // file retries with the whole file at once.
    const QByteArray huge = "<R><I>" + QByteArray(kXMLMaxTokenSize, 'y') + "</I></R>";
    {
        QByteArray bytes = huge;
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        TKVXMLParser refused;
        try {
            // A stream gets no second attempt, so the refusal reaches the caller; the same bytes
            // load from a file further down.
            refused.LoadFromStream(&b);
            ADD_FAILURE() << "a token beyond the bound loaded";
        } catch (const EKVXMLParserError &e) {
            EXPECT_TRUE(e.Message.startsWith("Zeile zu lang")) << e.Message.toStdString();
        }
    }
    const QString path = home.path("long.xml");
    WriteFile(path, huge);
    TKVXMLParser fromFile;
    fromFile.LoadFromFile(path);
    ASSERT_EQ(fromFile.Root()->SubItemCount(), 1);
    // The text alone is as long as the bound, and it arrives complete.
    EXPECT_EQ(fromFile.Root()->SubItems(0)->Text().size(), kXMLMaxTokenSize);

    // A file that is not there raises EInOutError and not the parser's error, so a caller can tell
    // the two apart.
    EXPECT_THROW(fromFile.LoadFromFile(home.path("missing.xml")), EInOutError);
}

TEST(XMLParser, TokensAndTheirKinds) {
    QByteArray bytes = "<?XML version=\"1.0\"?> <!-- c --> <a x=\"1\"> t </a> <b/>";
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    // The tokenizer stands on the first token once constructed, so the loop reads before it
    // advances.
    TKVXMLTokenizer tok(&b);
    const std::pair<uint8_t, const char *> expected[] = {
        {toDeclaration, "<?XML version=\"1.0\"?>"},
        {toComment, "<!-- c -->"},
        {toStartTag, "<a x=\"1\">"},
        {toText, "t"},
        {toEndTag, "</a>"},
        {toEmptyTag, "<b/>"},
        {toEOF, ""},
    };
    for (const auto &[kind, text] : expected) {
        EXPECT_EQ(tok.Token(), kind) << text;
        // Tags and comments come back with their markup, texts without outer blanks. The
        // declaration is recognised in capitals too.
        EXPECT_EQ(tok.TokenString(), text);
        tok.NextToken();
    }
}

TEST(XMLItem, TreeOperationsAndChangeReports) {
    TKVXMLParser xml;
    std::vector<QString> changed;
    xml.XMLItemChanged = [&](TKVXMLParser *, TXMLItem *item) { changed.push_back(item->Name()); };
    TXMLItem *root = xml.Root();
    root->SetName("R");
    // The root has no items yet, so this lookup creates A, and the next line has to find the same
    // item.
    TXMLItem *a = root->NamedItem("A");
    EXPECT_EQ(root->NamedItem("a"), a); // found again, not added twice
    TXMLItem *b = root->New();
    b->SetName("B");
    TXMLItem *c = root->New();
    c->SetName("A");
    // The order is A, B, A. Searching from index 1 skips the first A and finds the one at 2.
    EXPECT_EQ(root->IndexOfName("A", 1), 2);
    EXPECT_EQ(root->IndexOfName("Z"), -1);
    root->Move(c, 0);
    EXPECT_EQ(root->IndexOf(c), 0);
    EXPECT_EQ(root->IndexOf(a), 1);
    // Setting a parent moves the item: c leaves the root, which keeps a and b, and becomes the
    // first child of b.
    c->SetParent(b);
    EXPECT_EQ(root->SubItemCount(), 2);
    EXPECT_EQ(b->SubItems(0), c);
    EXPECT_EQ(c->Parser(), &xml);
    // c already lies below b, so this would close a ring with no way up to the root; it is refused
    // with an exception.
    EXPECT_THROW(b->SetParent(c), std::invalid_argument);
    c->SetParent(b); // the same parent: nothing changes
    EXPECT_EQ(b->SubItemCount(), 1);
    // Index 0 is a by now, so b remains, with c still below it.
    root->Delete(0);
    EXPECT_EQ(root->SubItemCount(), 1);
    EXPECT_EQ(root->SubItems(0), b);
    EXPECT_FALSE(changed.empty());

    // Loading reports nothing and gives the handler back afterwards.
    changed.clear();
    Load(xml, "<X><Y/></X>");
    EXPECT_TRUE(changed.empty());
    xml.Root()->SetText("t");
    // Exactly one report for one change, and none held back from the load.
    EXPECT_EQ(changed, std::vector<QString>({"X"}));
    changed.clear();
    // A load that fails halfway must give the handler back as well, or later changes would go
    // unreported.
    EXPECT_THROW(Load(xml, "<X><Y"), EKVXMLParserError);
    xml.Root()->SetName("Z");
    // The report comes after the change, since the handler already reads the new name.
    EXPECT_EQ(changed, std::vector<QString>({"Z"}));

    TXMLItem *item = xml.Root()->New();
    // The item is filled in place: name, text, attributes and children come from the string, while
    // its parent stays the same.
    item->SetAsString("<Q a=\"1\">\r\n  t\r\n  <S/>\r\n</Q>\r\n");
    EXPECT_EQ(item->Name(), "Q");
    EXPECT_EQ(item->Text(), "t");
    EXPECT_EQ(item->SubItemCount(), 1);
    EXPECT_EQ(item->Parent(), xml.Root());
    EXPECT_EQ(item->AsString(), "<Q a=\"1\">\r\n  t\r\n  <S/>\r\n</Q>\r\n");
}

TEST(XMLParser, EventsCanVetoAndFilesOfStyleSheetsGetNoStyleSheetLine) {
    IsolatedHome home;
    TKVXMLParser xml;
    xml.Root()->SetName("R");
    xml.StyleSheet = "s.xsl";
    const QString xsl = home.path("view.xsl");
    xml.SaveToFile(xsl);
    // An empty root is written with both tags: "<R/>" alone would read back
    // as an unnamed root holding an item R.
    EXPECT_EQ(ReadFile(xsl), kDecl + "  <R></R>\r\n");

    int saved = 0, loaded = 0, cleared = 0;
    xml.OnSaved = [&](TKVXMLParser *) { ++saved; };
    xml.OnLoaded = [&](TKVXMLParser *) { ++loaded; };
    xml.OnCleared = [&](TKVXMLParser *) { ++cleared; };
    xml.BeforeSave = [](TKVXMLParser *, bool &allow) { allow = false; };
    xml.BeforeLoad = [](TKVXMLParser *, bool &allow) { allow = false; };
    xml.BeforeClear = [](TKVXMLParser *, bool &allow) { allow = false; };
    const QString other = home.path("other.xml");
    WriteFile(other, "keep");
    xml.SaveToFile(other);
    // A vetoed save must leave the old content alone, so the veto has to take effect before the
    // file is opened for writing.
    EXPECT_EQ(ReadFile(other), "keep");
    xml.LoadFromFile(xsl);
    xml.Clear();
    EXPECT_EQ(xml.Root()->Name(), "R");
    // The completion events stay silent for vetoed operations. The load especially shows here, as
    // the file's root is named R as well.
    EXPECT_EQ(saved + loaded + cleared, 0);
    // An empty handler counts as permission.
    xml.BeforeSave = xml.BeforeLoad = xml.BeforeClear = nullptr;
    xml.SaveToFile(other);
    xml.LoadFromFile(other);
    xml.Clear();
    EXPECT_EQ(xml.Root()->Name(), "");
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(loaded, 1);
    // One report, although the load before it replaced the tree too: clearing as part of loading
    // is not reported.
    EXPECT_EQ(cleared, 1);
}

} // namespace

namespace {

// Damaged copies of a real file load or raise the parser's error, nothing
// else; whatever loads saves and loads again to the same tree.
TEST(XMLParser, DamagedDocumentsLoadOrRaiseTheParserError) {
    const QByteArray original = ReadFile(limnoro::test::fixturePath("base/options.XML"));
    // A fixed seed repeats the same damage on each run with the same C library, so a failing round
    // can be reproduced.
    std::srand(1234);
    const char kNasty[] = "<>/\"=&; \r\n!-?x";
    for (int round = 0; round < 500; ++round) {
        QByteArray doc = original;
        // One to four changes per round, each replacing, removing or inserting at a random place;
        // n is drawn once and not again per pass.
        for (int k = 0, n = 1 + std::rand() % 4; k < n; ++k) {
            const int at = std::rand() % doc.size();
            switch (std::rand() % 3) {
            // The -1 leaves out the literal's closing zero byte.
            case 0: doc[at] = kNasty[std::rand() % (sizeof kNasty - 1)]; break;
            case 1: doc.remove(at, 1 + std::rand() % 8); break;
            default: doc.insert(at, kNasty[std::rand() % (sizeof kNasty - 1)]); break;
            }
            // Removal can empty the document, and the next pass would then take a remainder by
            // zero.
            if (doc.isEmpty())
                doc = "<";
        }
        TKVXMLParser xml;
        try {
            Load(xml, doc);
        } catch (const EKVXMLParserError &) {
            // A refusal is a valid outcome. Exceptions of another type are not caught and fail the
            // test.
            continue;
        }
        const QByteArray saved = Save(xml);
        TKVXMLParser again;
        // Outside the try block on purpose: what the writer produced from an accepted tree has to
        // load without error.
        Load(again, saved);
        EXPECT_EQ(Save(again).toStdString(), saved.toStdString()) << round << ": " << doc.toStdString();
        EXPECT_EQ(TreeDiff(xml.Root(), again.Root()), "") << round << ": " << doc.toStdString();
    }
}

} // namespace

namespace {

TEST(XMLParser, CharactersOutsideTheCodePageSurviveAsReferences) {
    TKVXMLParser xml;
    xml.Root()->SetName("R");
    TXMLItem *item = xml.Root()->New();
    item->SetName("I");
    const QString text = QString::fromUtf8("Ω 10 m³ € \U0001F4A7");
    item->SetText(text);
    item->SetParams({"unit=" + QString::fromUtf8("µS/cm Ω")});
    const QByteArray saved = Save(xml);
    // Characters of Windows-1252 are written as one byte, the superscript three as \xb3 and the
    // euro sign as \x80. Others become decimal references. The droplet, U+1F4A7, is a surrogate
    // pair in QString but one reference, 128167.
    EXPECT_TRUE(saved.contains("&#937; 10 m\xb3 \x80 &#128167;")) << saved.toStdString();
    TKVXMLParser back;
    Load(back, saved);
    EXPECT_EQ(back.Root()->SubItems(0)->Text(), text);
    EXPECT_EQ(back.Root()->SubItems(0)->ParamValue("unit"), QString::fromUtf8("µS/cm Ω"));
}

} // namespace

namespace {

// Load, save and load again gives the tree of the first load, for every
// document the reader accepts: also where the writer's plain forms would read
// back as something else (an empty root, an item named "br" or without a
// name, blanks the reader drops, a text of blanks only).
TEST(XMLParser, LoadSaveLoadGivesTheSameTree) {
    // Everything here is accepted by the reader, including unclosed elements and text outside the
    // root. The last document contains zero bytes, so its length of 48 is given explicitly; a
    // plain C string would end at the first one.
    const QByteArray docs[] = {
        "<A></A>",
        "<A x=\"1\"></A>",
        "<A/>",
        "<A/><B/>x",
        "<R><br></br><br x=\"1\"/><BR/></R>",
        "<R><></><I>< x=\"1\"/></I></R>",
        "<></>",
        "<R><I>&#32;x</I><I>x&#9;</I><I>a &#32;b</I><I>&#32;&#32;</I><I>&#9;</I></R>",
        "<R><I><br/></I><I>x<br/>&#32;y&#32;<br/></I><I><br/><br/>z</I><I>&#13;&#10;</I></R>",
        "<R><I>\xa0</I><I>x<!-- c -->y</I><I>x<B/>y</I><I>&#32;<!-- c -->y</I></R>",
        "<R><I>&#133;</I><I>&#0;x</I><I>a&#10;&#13;b</I></R>",
        "x<A>y</A>",
        "<A><B><C>unclosed",
        "<A/></A>",
        "<R a=\"&#13;&#10;\" b=\" \" c=\"\" d e=x f=\"\"\"></R>",
        "<R \xe4\xf6-1.x:y=\"1\" _=\"2\"><M\xfchle/></R>",
        QByteArray("<R><I>x\0&#13;&#10;\0y</I><I>a\0b</I><J a=\"\0\"/></R>", 48),
    };
    for (const QByteArray &doc : docs) {
        TKVXMLParser first;
        ASSERT_NO_THROW(Load(first, doc)) << doc.constData();
        const QByteArray saved = Save(first);
        TKVXMLParser second;
        ASSERT_NO_THROW(Load(second, saved)) << doc.constData() << "\n" << saved.constData();
        EXPECT_EQ(TreeDiff(first.Root(), second.Root()), "") << doc.constData() << "\n" << saved.constData();
        // Tree and bytes are both compared: the bytes also show that a second save adds or drops
        // nothing.
        EXPECT_EQ(Save(second), saved) << doc.constData();
    }
    // What the reader keeps of blanks and line breaks.
    TKVXMLParser xml;
    Load(xml, "<R><I>&#32;x</I><I>&#32;&#32;</I><I><br/></I><I>a<br/>&#32;b</I></R>");
    // A blank written as a character reference survives the trimming that removes plain outer
    // blanks, which lets the writer preserve it.
    EXPECT_EQ(xml.Root()->SubItems(0)->Text(), " x");
    EXPECT_EQ(xml.Root()->SubItems(1)->Text(), ""); // blanks only: no text
    EXPECT_EQ(xml.Root()->SubItems(2)->Text(), "");
    // <br/> is read as CR LF within the text and adds no sub item.
    EXPECT_EQ(xml.Root()->SubItems(3)->Text(), "a\r\n b");
    // Loading into a parser already in use replaces its tree, so nothing of R is left.
    Load(xml, "<A></A>");
    EXPECT_EQ(xml.Root()->Name(), "A");
    EXPECT_EQ(Save(xml), kDecl + "  <A></A>\r\n");
}

// Names the writer could not write back as they were read are refused.
TEST(XMLParser, ElementAndAttributeNamesAreChecked) {
    // Among the refused forms are names starting with a digit or a minus, markup characters inside
    // a name, an attribute without a name, and a tab in place of the blank after the element name.
    const QByteArray docs[] = {
        "<A b<c=\"1\"/>",   "<1A/>",        "<A/B>",  "<R><A =\"1\"/></R>",    "<A x\"=\"1\">", "<?pi x?>",
        "<!DOCTYPE A><A/>", "<R>\r\n</A/>", "<A&B/>", "<A x=\"1\" -y=\"2\"/>", "<A\tx=\"1\"/>",
    };
    for (const QByteArray &doc : docs) {
        TKVXMLParser xml;
        try {
            Load(xml, doc);
            ADD_FAILURE() << doc.constData() << " was accepted";
        } catch (const EKVXMLParserError &e) {
            // The start of the message is checked so that a refusal for some other reason does not
            // count.
            EXPECT_TRUE(e.Message.startsWith(QString::fromUtf8("Ungültiger Name"))) << e.Message.toStdString();
        }
    }
}

// Deep trees free and save without recursion, in time linear in what is
// written; documents nested deeper than the bound are refused.
TEST(XMLParser, DeepTreesFreeAndSaveWithoutRecursionAndDeepDocumentsAreRefused) {
    // Far deeper than recursion on an ordinary stack can go. The tree is built in code because the
    // reader would refuse such a document.
    constexpr int kDeep = 100000;
    constexpr qint64 kWithinMs = 5000; // linear work takes milliseconds
    {
        TKVXMLParser xml;
        xml.Root()->SetName("R");
        TXMLItem *item = xml.Root();
        for (int i = 0; i < kDeep; ++i) {
            // Each new item goes below the previous one, giving a single chain with one item per
            // level.
            item = item->New();
            item->SetName("a");
        }
        // With indentation, each level would add two blanks per depth to both of its lines, about
        // 20 GB in all for this chain.
        xml.SetCrLfInAsString(false);
        QElapsedTimer timer;
        timer.start();
        const QByteArray saved = Save(xml);
        EXPECT_LT(timer.elapsed(), kWithinMs);
        // After the declaration come <R> with 3 bytes, 99999 pairs <a></a> with 7 each, the
        // innermost <a/> with 4 and </R> with 4.
        EXPECT_EQ(saved.size(), kDecl.size() + 3 + 4 + (kDeep - 1) * 7 + 4);
    } // freed here: a recursive free overflows the stack

    // The deepest document the reader takes saves and loads back quickly.
    TKVXMLParser deep;
    deep.Root()->SetName("R");
    TXMLItem *item = deep.Root();
    // Starts at 1 because the root is the first level, so the chain ends exactly at the bound.
    for (int i = 1; i < kMaxXMLDepth; ++i) {
        item = item->New();
        item->SetName("a");
        // A different number on each level lets TreeDiff notice a lost or swapped level, which
        // equal names would hide.
        item->SetParams({"n=" + QString::number(i)});
    }
    item->SetText("bottom");
    QElapsedTimer timer;
    timer.start();
    const QByteArray saved = Save(deep);
    TKVXMLParser back;
    ASSERT_NO_THROW(Load(back, saved));
    EXPECT_LT(timer.elapsed(), kWithinMs);
    EXPECT_EQ(TreeDiff(deep.Root(), back.Root()), "");

    // One level more is refused, with the bound in the message; so is an
    // absurdly deep document, whose partial tree frees without harm.
    item->New()->SetName("b");
    try {
        // Saving has no such limit, as the chain above shows, so the exception has to come from
        // loading.
        Load(back, Save(deep));
        ADD_FAILURE() << "a document deeper than the bound was accepted";
    } catch (const EKVXMLParserError &e) {
        EXPECT_TRUE(e.Message.contains(QString::number(kMaxXMLDepth))) << e.Message.toStdString();
    }
    QByteArray absurd;
    for (int i = 0; i < kDeep; ++i)
        absurd += "<a>";
    // The tags are never closed, but the reader accepts unclosed elements, so depth is what
    // remains to be refused.
    EXPECT_THROW(Load(back, absurd), EKVXMLParserError);
}

} // namespace
