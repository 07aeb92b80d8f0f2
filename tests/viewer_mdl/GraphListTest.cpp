// Logger data viewer: the graph-list file (write, read, the copy of the
// logger program's list, damaged and hostile files), the list in the main
// window, and the column list of the measurement table.

#include "programs/viewer_mdl/GraphList.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "tests/viewer_mdl/ViewerMdlFixture.h"

#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "mdl/KVSen_MDLV2.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVOptTab_MDLV2.h"

#include <QAction>
#include <QListWidget>

using namespace Viewer::MDL;
using namespace ViewerMdlTest;

namespace {

// Values come in as text, not numbers, so a case can put "x" or 4294967296 into a field. Index,
// Options, UnitID and ModeID are fixed, which means Options 3 gives each element built here bits 0
// and 1 set. A default-constructed QString for aColor leaves the Color child out.
QByteArray Element(const QString &aGroup, const QString &aIdx, const QString &aSub, const QString &aColor,
                   const QString &aDot = "1", const QString &aLine = "1") {
    QByteArray e = "<ELEMENT Index=\"0\"><Group>" + aGroup.toLatin1() + "</Group><GroupIdx>" + aIdx.toLatin1() +
                   "</GroupIdx><GroupSubIdx>" + aSub.toLatin1() +
                   "</GroupSubIdx><Options>3</Options><UnitID>0</UnitID><ModeID>0</ModeID><DotID>" + aDot.toLatin1() +
                   "</DotID><LineID>" + aLine.toLatin1() + "</LineID>";
    // isNull, not isEmpty: an empty but non-null string would still write a Color child with no
    // content, which is a different case from a missing one.
    if (!aColor.isNull())
        e += "<Color>" + aColor.toLatin1() + "</Color>";
    return e + "</ELEMENT>";
}

// aNum goes into the Num attribute as given and is not counted from aElements, so a case can make
// the two disagree.
QByteArray Document(const QByteArray &aElements, int aNum = 1) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<GRAPHIC Num=\"" + QByteArray::number(aNum) + "\">" +
           aElements + "</GRAPHIC>\r\n";
}

// Dot 4 and line width 2 lie inside the ranges the reader leaves alone (1 to 10 and 0 to 7), so an
// element built here compares equal after a write and a read.
TKVGraphElemMDL Elem(int32_t g, int32_t i, int32_t sub, int32_t color) {
    TKVGraphElemMDL e;
    e.iGroup = g;
    e.iGroupIdx = i;
    e.iGroupSubIdx = sub;
    e.iColor = color;
    e.iLineID = 2;
    e.iDotID = 4;
    e.iOptions = 7;
    e.iUnitID = 36;
    e.iModeID = 2;
    return e;
}

} // namespace

TEST(ViewerMdlGraphListFile, WriteReadRoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("GM123005_MNG.JSON");
    // One element per group. Inputs have no sensor and carry sub index -1, the probe names sensor
    // 1, and the digital input uses the high index 31.
    const std::vector<TKVGraphElemMDL> list = {Elem(kGroupPB, 0, 1, 0x123456), Elem(kGroupAI, 3, -1, 0xFF),
                                               Elem(kGroupDI, 31, -1, 0)};
    ASSERT_TRUE(WriteGraphListFile(path, list));
    const QByteArray text = Read(path);
    // Num is the length of the list, while Index counts from 0, so the last of three elements has
    // Index 2.
    EXPECT_TRUE(text.contains("<GRAPHIC Num=\"3\">")) << text.constData();
    EXPECT_TRUE(text.contains("<ELEMENT Index=\"2\">"));
    // The children in their order.
    const int g = int(text.indexOf("<Group>")), c = int(text.indexOf("<Color>"));
    // indexOf gives -1 for a missing tag. Asking for g >= 0 and then c > g shows that both tags
    // are there as well as their order.
    EXPECT_TRUE(g >= 0 && c > g);
    EXPECT_LT(text.indexOf("<Options>"), text.indexOf("<UnitID>"));
    EXPECT_LT(text.indexOf("<DotID>"), text.indexOf("<LineID>"));
    std::vector<TKVGraphElemMDL> back;
    QString error;
    ASSERT_TRUE(ReadGraphListFile(path, back, &error)) << qPrintable(error);
    EXPECT_EQ(back, list);
    // back still holds three elements at this point, so finding it empty afterwards shows that the
    // reader replaces the list and that a file without elements counts as a good read.
    ASSERT_TRUE(WriteGraphListFile(path, {}));
    ASSERT_TRUE(ReadGraphListFile(path, back));
    EXPECT_TRUE(back.empty());
}

TEST(ViewerMdlGraphListFile, DamagedAndHostileFiles) {
    QTemporaryDir dir;
    const QString ok = Element("4", "0", "1", "255");
    QByteArray many;
    for (int i = 0; i < kMaxGraphListFileItems + 1; ++i)
        many += Element("1", "0", "-1", "1");
    // Exactly as many elements as the reader takes, all of the same byte length. That is why the
    // prefix of size * 70 / kMaxGraphListFileItems used below ends cleanly after the 70th element.
    QByteArray limit;
    for (int i = 0; i < kMaxGraphListFileItems; ++i)
        limit += Element("1", "0", "-1", "1");
    struct Case {
        // read is the expected return value and kept the expected list length. A bad element is
        // dropped while its neighbours stay and the read still succeeds; only a file that is not
        // XML at all fails. 4294967296 is 2^32: cut to 32 bits it would become 0, a valid index,
        // so it must be refused and not truncated.
        const char *what;
        QByteArray bytes;
        bool read;
        size_t kept;
    } cases[] = {
        {"two good elements", Document(ok.toLatin1() + Element("2", "1", "-1", "0"), 2), true, 2},
        {"missing Color", Document(ok.toLatin1() + Element("1", "0", "-1", QString())), true, 1},
        {"group 3", Document(ok.toLatin1() + Element("3", "0", "-1", "0")), true, 1},
        {"text instead of a number", Document(Element("1", "x", "-1", "0") + ok.toLatin1()), true, 1},
        {"number beyond 32 bits", Document(Element("1", "4294967296", "-1", "0")), true, 0},
        {"analog input 32", Document(Element("1", "32", "-1", "0")), true, 0},
        {"negative index", Document(Element("2", "-1", "-1", "0")), true, 0},
        {"probe slot 8", Document(Element("4", "8", "0", "0")), true, 0},
        {"probe sensor 8", Document(Element("4", "0", "8", "0")), true, 0},
        {"probe sensor -1", Document(Element("4", "0", "-1", "0")), true, 0},
        {"Num and Index not looked at", Document(ok.toLatin1(), 100000), true, 1},
        {"more than 64 elements", Document(limit.left(limit.size() * 70 / kMaxGraphListFileItems), 1), true, 70},
        {"as many elements as are read", Document(limit, 1), true, size_t(kMaxGraphListFileItems)},
        {"the ones past those passed over", Document(many, 1), true, size_t(kMaxGraphListFileItems)},
        {"not XML", "\x01\x02 this is no document <", false, 0},
        {"empty file", "", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("G.JSON");
        Write(path, c.bytes);
        // The list starts with one element, so the failing cases, which expect 0, also show that
        // old content does not survive a failed read.
        std::vector<TKVGraphElemMDL> list{Elem(1, 0, -1, 0)};
        QString error;
        EXPECT_EQ(ReadGraphListFile(path, list, &error), c.read);
        EXPECT_EQ(list.size(), c.kept);
        // The error text is filled only when the read fails. Dropped elements leave it empty, so a
        // caller cannot learn from it that something was passed over.
        EXPECT_EQ(error.isEmpty(), c.read) << qPrintable(error);
    }
    std::vector<TKVGraphElemMDL> list;
    QString error;
    EXPECT_FALSE(ReadGraphListFile(dir.filePath("missing.JSON"), list, &error));
    EXPECT_FALSE(error.isEmpty());

    // A symbol or line width the graph cannot draw becomes the nearest one
    // it can; the element stays.
    struct Style {
        // The texts are what the file holds and the numbers what the element must have after
        // reading. Dot is held to 1..10 and line to 0..7: "11" becomes 10, "-7" becomes 1, and
        // line "8" becomes 7.
        const char *dot, *line;
        int32_t dotIs, lineIs;
    } const styles[] = {{"11", "1", 10, 1}, {"0", "1", 1, 1},  {"-7", "8", 1, 7},
                        {"10", "0", 10, 0}, {"4", "-3", 4, 0}, {"2147483647", "99", 10, 7}};
    for (const Style &st : styles) {
        SCOPED_TRACE(std::string(st.dot) + "/" + st.line);
        const QString path = dir.filePath("G.JSON");
        Write(path, Document(Element("1", "0", "-1", "0", st.dot, st.line)));
        ASSERT_TRUE(ReadGraphListFile(path, list));
        // An ASSERT, because list[0] below must not be touched when the element was dropped.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].iDotID, st.dotIs);
        EXPECT_EQ(list[0].iLineID, st.lineIs);
    }
}

TEST(ViewerMdlGraphListFile, ElementTexts) {
    Project p;
    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(p.root + "/M/M123/AM123005.DEV"));
    // 0 selects the German texts and 1 the English ones. The input names expected below are the
    // same in both.
    for (int lang : {0, 1}) {
        CachedLanguage = lang;
        TKVGraphElemMDL ai = Elem(kGroupAI, 0, -1, 0);
        EXPECT_EQ(GraphElementListText(t, ai), "Analog-IN[1] ");
        EXPECT_EQ(GraphElementAxisText(t, ai),
                  "Analog-IN[1] " + t.AI[0].READ.sAlias + " [" + t.AI[0].READ.sAliasUnit + "]");
        // The hint text numbers the input from 0, while the list and axis texts number it from 1:
        // index 0 reads [1] there and [0] here.
        EXPECT_TRUE(GraphElementHintText(t, ai).startsWith("Analog-IN[0] "));
        TKVGraphElemMDL di = Elem(kGroupDI, 1, -1, 0);
        EXPECT_EQ(GraphElementListText(t, di), "Digital-IN[2] ");
        // For a digital input the hint ends with the names of its two states, off before on, taken
        // from the device file.
        EXPECT_TRUE(
            GraphElementHintText(t, di).endsWith(" (" + t.DI[1].READ.sAliasOFF + "/" + t.DI[1].READ.sAliasON + ")"));
        TKVGraphElemMDL pb = Elem(kGroupPB, 0, 0, 0);
        EXPECT_EQ(GraphElementListText(t, pb), "Sonde" + t.GetNameOfPBi8144(0) + ", ");
        EXPECT_TRUE(GraphElementAxisText(t, pb).endsWith(" [m]")) << qPrintable(GraphElementAxisText(t, pb));
        // The list's second line names the channel: the mode of a level, and
        // for the raw level (mode 0, no mode text) the level over the sensor.
        ASSERT_TRUE(t.PB[0].SEN[0].IsLevelSensor());
        pb.iModeID = 0;
        EXPECT_EQ(GraphElementSensorName(t, pb), lang ? "Level o.Sen." : QString::fromUtf8("Pegel ü.Sen."));
        pb.iModeID = 2;
        EXPECT_EQ(GraphElementSensorName(t, pb), lang ? "Datum ROK" : "Abstich ROK");
        // 3 is none of the groups in use. The text function answers with a general wording and
        // does not fail on it.
        TKVGraphElemMDL bad = Elem(3, 0, 0, 0);
        EXPECT_EQ(GraphElementListText(t, bad), lang ? "unknown sensor" : "unbekannter Sensor");
    }
}

// Each test gets a project and a form of its own. mng() is the working list that the viewer reads
// and writes, src() the list of the logger program, which it only copies from. The form is
// declared after the project and so is destroyed first, while the files still exist.
class ViewerMdlGraphPage : public ::testing::Test {
protected:
    Project p;
    std::unique_ptr<TMainForm> form;
    QString mng() const { return p.root + "/M/M123/005/GM123005_MNG.JSON"; }
    QString src() const { return p.root + "/M/M123/005/GM123005.JSON"; }
    // Called by the tests themselves and not from SetUp, because the list files have to be in
    // place before the form loads them.
    void Open() {
        form = std::make_unique<TMainForm>();
        // Set before FormShow, so a message raised during loading fails the test too. Tests that
        // open a damaged list rely on this to show that no message box appears.
        form->OnMessage = [](const QString &m, int) { ADD_FAILURE() << qPrintable(m); };
        form->show();
        form->FormShow({"DEV=AM123005.DEV", "PRJROOT=" + p.root});
    }
};

TEST_F(ViewerMdlGraphPage, LoggerProgramsListIsCopiedOnceAndNeverWritten) {
    const QByteArray list = Document(Element("1", "0", "-1", "255") + Element("4", "2", "1", "65280"), 2);
    Write(src(), list);
    Open();
    // A byte for byte comparison: the copy is the file itself and not a list that was read and
    // written again.
    EXPECT_EQ(Read(mng()), list);
    ASSERT_EQ(form->GraphList.size(), 2u);
    EXPECT_EQ(form->GraphList[1].iGroup, kGroupPB);
    EXPECT_EQ(form->ListBoxGrp->count(), 2);
    EXPECT_EQ(form->GRP->AxisYList.size(), 2u);
    // Changes go to the working list only.
    form->OnConfirm = [](const QString &) { return int(mbYes); };
    form->ListBoxGrp->setCurrentRow(0);
    form->GraphDelete();
    // The deletion above wrote the working list, yet the logger program's file must still hold
    // both elements.
    EXPECT_EQ(Read(src()), list);
    std::vector<TKVGraphElemMDL> stored;
    ASSERT_TRUE(ReadGraphListFile(mng(), stored));
    EXPECT_EQ(stored, form->GraphList);
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(ViewerMdlGraphPage, ListLimitsNewDeleteScanAndMoves) {
    // 20 elements of recorded channels: all 20 load into list, list box and
    // graph, and no new element is offered until fewer than 16 remain.
    QByteArray many;
    // Odd elements are analog input 1 and even ones digital input 0, so the same two channels
    // repeat; duplicates are allowed. The colour is the element's number, which tells the copies
    // apart and shows that their order is kept.
    for (int i = 0; i < 20; ++i)
        many += Element(i % 2 ? "1" : "2", QString::number(i % 2), "-1", QString::number(i));
    Write(mng(), Document(many, 20));
    Open();
    ASSERT_EQ(form->GraphList.size(), 20u);
    EXPECT_EQ(form->ListBoxGrp->count(), 20);
    EXPECT_EQ(form->GRP->AxisYList.size(), 20u);
    EXPECT_EQ(form->GraphList[19].iColor, 19);
    EXPECT_FALSE(form->A("GraphNew")->isEnabled());
    EXPECT_TRUE(form->A("GraphDelete")->isEnabled());
    int asked = 0;
    // The confirm handler captures this by reference, so changing it later changes the reply
    // without installing a new handler.
    int answer = mbNo;
    form->OnConfirm = [&](const QString &) {
        ++asked;
        return answer;
    };
    form->ListBoxGrp->setCurrentRow(3);
    form->GraphDelete();
    EXPECT_EQ(form->GraphList.size(), 20u);
    answer = mbYes;
    // left is the length expected after the deletion. With a limit of 16 the loop runs for 19, 18,
    // 17 and 16, and at 16 a new element is still not offered.
    for (size_t left = 19; left >= size_t(kMaxGraphElements); --left) {
        // The row is selected anew in each round, so the test does not depend on where a deletion
        // leaves the selection.
        form->ListBoxGrp->setCurrentRow(3);
        form->GraphDelete();
        ASSERT_EQ(form->GraphList.size(), left);
        EXPECT_EQ(form->GRP->AxisYList.size(), left);
        EXPECT_FALSE(form->A("GraphNew")->isEnabled()) << left;
    }
    form->ListBoxGrp->setCurrentRow(3);
    form->GraphDelete();
    // One refused question, four in the loop and the last one that brings the list to 15 make 6:
    // each deletion asks exactly once.
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(form->GraphList.size(), size_t(kMaxGraphElements - 1));
    EXPECT_TRUE(form->A("GraphNew")->isEnabled());

    // Moving changes the order in memory, the file only with the next write.
    const QByteArray before = Read(mng());
    form->ListBoxGrp->setCurrentRow(1);
    const TKVGraphElemMDL second = form->GraphList[1];
    form->GraphListUp();
    EXPECT_EQ(form->GraphList[0], second);
    // The selection moves along with the element, so repeated calls keep moving the same one.
    EXPECT_EQ(form->ListBoxGrp->currentRow(), 0);
    EXPECT_TRUE(form->IsGrpListChanged);
    EXPECT_EQ(Read(mng()), before);
    form->GraphListUp(); // at the top: nothing
    EXPECT_EQ(form->GraphList[0], second);
    form->GraphListDown();
    EXPECT_EQ(form->GraphList[1], second);

    // The check mark reaches bit 1 of the element.
    form->ListBoxGrp->setCurrentRow(1);
    form->ListBoxGrp->item(1)->setCheckState(Qt::Unchecked);
    // The file gave each element options 3, so bit 1 (value 2) was set until the mark was taken
    // away.
    EXPECT_EQ(form->GraphList[1].iOptions & 2, 0);

    // The scan replaces the list with the recorded channels.
    answer = mbCancel;
    form->GraphScan();
    // Cancel must leave the 15 elements as they are; the scan replaces the list only after a Yes.
    EXPECT_EQ(form->GraphList.size(), size_t(kMaxGraphElements - 1));
    answer = mbYes;
    form->GraphScan();
    EXPECT_EQ(form->GraphList, ScanGraphElements(form->MDL));
    std::vector<TKVGraphElemMDL> stored;
    ASSERT_TRUE(ReadGraphListFile(mng(), stored));
    // Unlike a move, the scan writes the working list at once.
    EXPECT_EQ(stored, form->GraphList);
}

TEST_F(ViewerMdlGraphPage, AnInputKeepsItsElementsUnitAndModeButIsShownWithoutThem) {
    Open();
    struct Case {
        int32_t group, idx;
    } const cases[] = {{kGroupAI, 1}, {kGroupDI, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        // What the select-graph dialog gives after a probe sensor: the
        // probe's unit, mode and sub index stay in the element.
        const TKVGraphElemMDL made{c.group, c.idx, 1, 2, 36, 0xFF, 1, 1, 3};
        // Takes the place of the dialog: it fills the element and returns true, which stands for
        // OK.
        form->OnSelectGraph = [&](TKVGraphElemMDL &e) {
            e = made;
            return true;
        };
        const size_t before = form->GraphList.size();
        form->GraphNew();
        // A new element is appended, which is why back() is used for the list, the stored file and
        // the axes alike.
        ASSERT_EQ(form->GraphList.size(), before + 1);
        EXPECT_EQ(form->GraphList.back(), made);
        std::vector<TKVGraphElemMDL> stored;
        ASSERT_TRUE(ReadGraphListFile(mng(), stored));
        EXPECT_EQ(stored.back(), made);
        // The value axis of an input has no datum mode: it is not turned round.
        const ::MDL::TKVAxisY *axis = form->GRP->AxisYList.back();
        // The axis gets mode and unit 0, although the element and the file keep the values they
        // were given.
        EXPECT_EQ(axis->fModeID, 0);
        EXPECT_EQ(axis->fUnitID, 0);
        form->ListBoxGrp->setCurrentRow(int(before));
        // Accepts the edit without changing anything. The axis has to come out with mode 0 on this
        // path as well, and the element must not be altered along the way.
        form->OnEditGraph = [](TKVGraphElemMDL &) { return true; };
        form->GraphEdit();
        EXPECT_EQ(form->GRP->AxisYList.back()->fModeID, 0);
        EXPECT_EQ(form->GraphList.back(), made);
    }
}

TEST_F(ViewerMdlGraphPage, DamagedWorkingListGivesEmptyGraphAndAReason) {
    const QByteArray junk = "\x01\x02 <GRAPHIC>< no list";
    Write(mng(), junk);
    Open();
    EXPECT_TRUE(form->GraphList.empty());
    // The reason is kept in the form and not shown as a message; the handler set in Open would
    // fail the test otherwise.
    EXPECT_FALSE(form->GraphListError.isEmpty());
    EXPECT_EQ(form->ListBoxGrp->count(), 0);
    EXPECT_EQ(Read(mng()), junk); // not rewritten until the next change
    // An empty list is below the limit, so a new element is offered, while there is nothing that
    // could be deleted.
    EXPECT_TRUE(form->A("GraphNew")->isEnabled());
    EXPECT_FALSE(form->A("GraphDelete")->isEnabled());
}

TEST(ViewerMdlTableColumns, LayoutModesAndOptions) {
    // 2 recorded DI of 3, 3 recorded AI, a probe with four sensors in slot 1.
    TKVTarget_MDLV2 t;
    // The third digital input exists but is not recorded, so it must not get a column.
    t.MAIN.iNumOfDI = 3;
    t.DI[0].IsRec = t.DI[1].IsRec = true;
    t.MAIN.iNumOfAI = 3;
    for (int i = 0; i < 3; ++i) {
        t.AI[size_t(i)].IsRec = true;
        t.AI[size_t(i)].READ.iUnitID = 100 + i;
    }
    // Two probe slots, of which only the second is filled in below; slot 0 is not recorded and
    // must not appear.
    t.MAIN.iNumOfPB = 2;
    TPbMDL &pb = t.PB[1];
    pb.IsRec = true;
    pb.NumOfSen = 4;
    const int ids[4] = {16, 48, 64, 80};
    for (int j = 0; j < 4; ++j) {
        pb.SEN[size_t(j)].SensorID = ids[j];
        pb.SEN[size_t(j)].IsRec = true;
    }
    TKVOptTab_MDLV2 o;
    KVOptTab_MDLV2::SetDefaults(o);
    o.PrsMode = 4; // the probe has no ROK: level over the sensor
    TKVPad_MDLV2 pad = BuildTableColumnsMDL(o, t);
    // idx and rec are -1 for columns that belong to no channel, such as date, time and the spare
    // ones.
    struct Col {
        int what, group, idx, rec, unit, len, prec, mode;
    };
    // The columns run probe, analog, digital, but rec counts the other way round: digital inputs
    // take 0 and 1, analog ones 2 to 4 and the probe's sensors 5 to 8. Mixing up the two orders
    // would show values under the wrong heading. PrsMode 4 falls back to mode 0 for the level.
    const Col expect[] = {{kColDateMDL, 0, -1, -1, 0, 10, 3, 0},     {kColTimeMDL, 0, -1, -1, 0, 10, 3, 0},
                          {kColValueMDL, 4, 1, 5, 36, 6, 2, 0},      {kColValueMDL, 4, 1, 6, 51, 6, 2, 0},
                          {kColValueMDL, 4, 1, 7, 67, 6, 0, 0},      {kColValueMDL, 4, 1, 8, 83, 6, 2, 0},
                          {kColValueMDL, 1, 0, 2, 100, 6, 2, 0},     {kColValueMDL, 1, 1, 3, 101, 6, 2, 0},
                          {kColValueMDL, 1, 2, 4, 102, 6, 2, 0},     {kColValueMDL, 2, 0, 0, 0, 6, 3, 0},
                          {kColValueMDL, 2, 1, 1, 0, 6, 3, 0},       {kColSpareMDL, 0, -1, -1, 0, 10, 3, 0},
                          {kColSpareWideMDL, 0, -1, -1, 0, 10, 3, 0}};
    ASSERT_EQ(pad.Count(), int(std::size(expect)));
    for (int i = 0; i < pad.Count(); ++i) {
        SCOPED_TRACE(i);
        const TKVPadItemMDL &c = pad.Items[size_t(i)];
        const Col &e = expect[i];
        EXPECT_EQ(c.What, e.what);
        EXPECT_EQ(c.Group, e.group);
        EXPECT_EQ(c.GroupIdx, e.idx);
        EXPECT_EQ(c.RecIdx, e.rec);
        EXPECT_EQ(c.UnitID, e.unit);
        EXPECT_EQ(c.Len, e.len);
        EXPECT_EQ(c.Prec, e.prec);
        EXPECT_EQ(c.ModeID, e.mode);
    }
    EXPECT_EQ(pad.Items[0].FormatStr, "dd.mm.yy");
    EXPECT_EQ(pad.Items[1].FormatStr, "hh:nn:ss");
    // Column 9 is the first digital input, after date, time, four sensors and three analog inputs.
    // It has no number format while DIVal is off.
    EXPECT_TRUE(pad.Items[9].FormatStr.isEmpty());

    // Every optional column, digital values as numbers.
    o.WithIndex = o.WithTimeDiff = o.WithTimeOffs = o.DIVal = true;
    o.TimeOffsUnit = 247;
    o.TimeOffsPrec = 1;
    o.TimeDiffUnit = 245;
    pad = BuildTableColumnsMDL(o, t);
    // Three more columns: the row number in front, and the two time columns directly behind date
    // and time. Everything after them moves by three.
    ASSERT_EQ(pad.Count(), int(std::size(expect)) + 3);
    EXPECT_EQ(pad.Items[0].What, kColRowMDL);
    EXPECT_EQ(pad.Items[3].What, kColSinceFirstMDL);
    EXPECT_EQ(pad.Items[3].UnitID, 247);
    EXPECT_EQ(pad.Items[3].Prec, 1);
    EXPECT_EQ(pad.Items[4].What, kColSincePrevMDL);
    // The same digital input as column 9 before, now at 9 + 3 = 12, and with a number format
    // because DIVal is on.
    EXPECT_EQ(pad.Items[12].FormatStr, "%d");
}

TEST(ViewerMdlTableColumns, LevelModeFollowsTheProbesReferences) {
    Project p;
    TKVTarget_MDLV2 t;
    ASSERT_TRUE(t.ReadFromFile(p.root + "/M/M123/AM123005.DEV"));
    // Slot 0 has its datum references, slot 2 none.
    for (int mode : {0, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        TKVOptTab_MDLV2 o;
        o.PrsMode = mode;
        const TKVPad_MDLV2 pad = BuildTableColumnsMDL(o, t);
        // These flags make sure that a level column was really found for both slots; without them
        // the test would pass on a table that has none.
        bool seen0 = false, seen2 = false;
        for (int i = 0; i < pad.Count(); ++i) {
            const TKVPadItemMDL &c = pad.Items[size_t(i)];
            // Date, time and input columns have no level sensor to ask, so group and pointer are
            // checked before the call.
            if (c.Group != kGroupPB || !c.Sensor || !c.Sensor->IsPrsSensor())
                continue;
            if (c.GroupIdx == 0) {
                seen0 = true;
                const TPbMDL &pb = t.PB[0];
                // What each mode needs from the probe: 0 nothing, 2 TOC, 3 ROK, GOK and TOC, 4 ROK
                // and TOC. If one of them is not defined, the column falls back to mode 0.
                const bool can = mode == 0 || (mode == 2 && pb.IsTOCDefined()) ||
                                 (mode == 3 && pb.IsROKDefined() && pb.IsGOKDefined() && pb.IsTOCDefined()) ||
                                 (mode == 4 && pb.IsROKDefined() && pb.IsTOCDefined());
                EXPECT_EQ(c.ModeID, can ? mode : 0);
            } else if (c.GroupIdx == 2) {
                seen2 = true;
                EXPECT_EQ(c.ModeID, 0);
            }
        }
        EXPECT_TRUE(seen0 && seen2);
    }
    // Without TOC every expectation for slot 0 would be the fallback 0, and the loop would say
    // nothing about modes 2 to 4.
    EXPECT_TRUE(t.PB[0].IsTOCDefined());
}

TEST(ViewerMdlTableColumns, RecordSurvivesTheRegistry) {
    limnoro::test::IsolatedHome home;
    TKVOptTab_MDLV2 o;
    KVOptTab_MDLV2::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, o);
    // Nothing has been saved at this point, so loading has to leave the values of a freshly made
    // record.
    const TKVOptTab_MDLV2 defaults;
    EXPECT_EQ(o.DateFormat, defaults.DateFormat);
    o.RdxUnit = 147;
    o.RdxLen = 9;
    o.RdxPrec = 3;
    o.DateFormat = "dd.mm.yyyy";
    o.DIVal = true;
    KVOptTab_MDLV2::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, o);
    // A fresh record, so the values checked below can only come from the registry.
    TKVOptTab_MDLV2 back;
    KVOptTab_MDLV2::LoadFromRegistry(kvplatform::HKEY_CURRENT_USER, kOptTabMDLKey, back);
    EXPECT_EQ(back.RdxUnit, 147);
    EXPECT_EQ(back.RdxLen, 9);
    EXPECT_EQ(back.RdxPrec, 3);
    EXPECT_EQ(back.DateFormat, "dd.mm.yyyy");
    EXPECT_TRUE(back.DIVal);
    // Not set anywhere in this test: a field left at its default has to survive the saving as
    // well.
    EXPECT_EQ(back.TimeOffsUnit, 246);
}

TEST_F(ViewerMdlGraphPage, HotKeysAfterAListChangeAndTheTableHeader) {
    Open();
    // Nothing registers hot keys at start.
    EXPECT_EQ(form->HotKeys->Count(), 0);
    // Without a graph list the graph starts empty; the user's scan fills it.
    EXPECT_TRUE(form->GraphList.empty());
    form->OnConfirm = [](const QString &) { return int(mbYes); };
    form->GraphScan();
    ASSERT_GE(form->GraphList.size(), 2u);
    // From here on a deletion is refused, so the list keeps the two or more rows that the keys
    // below move between.
    form->OnConfirm = [](const QString &) { return int(mbNo); };
    form->Pages->setCurrentWidget(form->TabGraph);
    form->GraphDelete();
    // The refused deletion changes nothing in the list, and still the keys are registered by now.
    EXPECT_EQ(form->HotKeys->Count(), 24);
    // Keys act on the graph page only.
    form->ListBoxGrp->setCurrentRow(0);
    form->HotKeyPressed(kHotKeyCtrl | 0x28); // Ctrl+Down
    EXPECT_EQ(form->ListBoxGrp->currentRow(), 1);
    form->HotKeyPressed(kHotKeyCtrl | 0x20); // Ctrl+Space
    EXPECT_EQ(form->GraphList[1].iOptions & 2, 0);
    form->Pages->setCurrentWidget(form->TabProbe);
    form->HotKeyPressed(kHotKeyCtrl | 0x26); // Ctrl+Up: not here
    EXPECT_EQ(form->ListBoxGrp->currentRow(), 1);

    // The level column of the probe with its datum steps to the next mode.
    int col = -1;
    for (int i = 0; i < form->GridDTA->ColCount(); ++i) {
        const TKVPadItemMDL &c = form->GridDTA->Pad.Items[size_t(i)];
        // The pointer is checked before use, and if several columns match, the last one is taken.
        if (c.What == kColValueMDL && c.Group == kGroupPB && c.GroupIdx == 0 && c.Sensor && c.Sensor->IsPrsSensor())
            col = i;
    }
    ASSERT_GE(col, 0);
    EXPECT_EQ(form->GridDTA->Pad.Items[size_t(col)].ModeID, 0);
    form->TableHeaderClick(col);
    // A click goes from mode 0 straight to 2 here; there is no mode 1 in the sequence.
    EXPECT_EQ(form->GridDTA->Pad.Items[size_t(col)].ModeID, 2);
    form->TableHeaderClick(0); // the date column: nothing
    EXPECT_EQ(form->GridDTA->Pad.Items[0].What, kColDateMDL);
}

TEST_F(ViewerMdlGraphPage, LogarithmicTimeAxisTurnsTheTimeActionsOff) {
    Open();
    EXPECT_TRUE(form->A("GraphZoomAll")->isEnabled());
    form->A("GraphLogX")->trigger();
    EXPECT_TRUE(form->A("GraphLogX")->isChecked());
    for (const char *n : {"GraphZoomAllX", "GraphZoomAll", "GraphScrollHomeX", "GraphScrollEndX", "GraphZoomUndo"})
        EXPECT_FALSE(form->A(n)->isEnabled()) << n;
    // Triggering a checkable action toggles it, so this second call goes back to the linear axis
    // and the time actions return.
    form->A("GraphLogX")->trigger();
    EXPECT_TRUE(form->A("GraphZoomAll")->isEnabled());
    // The filter commands stay hidden after a load.
    EXPECT_FALSE(form->A("FilterMDL")->isVisible());
    EXPECT_FALSE(form->A("ShowFilterMDL")->isVisible());
}
