// The graph page against the simulated logger through the real socket:
// after the automatic read it shows the logger's graph list over the
// recorded channels; scan, delete, move, the element dialogs and the
// graph list sent back with job 65.

#include "base/KVColorPickerButton.h"
#include "base/KVLocalization.h"
#include "mdl/KVGraphListMDL.h"
#include "programs/multilogger/GraphPage.h"
#include "tests/common/TestEnv.h"
#include "tests/multilogger/SimRig.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphEditDlgMDL.h"
#include "views/KVGraphElemMDL.h"
#include "views/KVGraphMDL.h"
#include "views/KVSelectGraphDlgMDL.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using mltest::Rig;
using MultiV2::TMainForm;

namespace {

constexpr uint8_t kCmdGraphicWrite = 213;

struct GraphRig : Rig {
    limnoro::test::IsolatedHome home;
    QString prj;
    explicit GraphRig(MdlFirmware fw) : Rig(fw, {}, 40) {
        prj = home.path(QStringLiteral("project/"));
        QDir().mkpath(prj);
        form.reset();
        Start(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                          QStringLiteral("PRJROOT=") + prj});
    }
    bool WaitRead() {
        return QTest::qWaitFor([&] { return form->ReadCount >= 1 && !form->IsNewCmdPending; }, kWaitMs);
    }
};

// The recorded channels of the simulator in scan order: probe sensors,
// analog inputs, digital inputs (group, index, sub index).
std::vector<std::array<int, 3>> RecordedChannels(TMainForm &f) {
    std::vector<std::array<int, 3>> out;
    for (int s = 0; s < f.MDL.NumPB(); ++s)
        for (int j = 0; j < f.MDL.PB[size_t(s)].NumOfSen; ++j)
            if (f.MDL.PB[size_t(s)].SEN[size_t(j)].IsRec)
                out.push_back({kGroupPB, s, j});
    for (int i = 0; i < f.MDL.NumAI(); ++i)
        if (f.MDL.AI[size_t(i)].IsRec)
            out.push_back({kGroupAI, i, -1});
    for (int i = 0; i < f.MDL.NumDI(); ++i)
        if (f.MDL.DI[size_t(i)].IsRec)
            out.push_back({kGroupDI, i, -1});
    return out;
}

std::vector<std::array<int, 3>> ListedChannels(TMainForm &f) {
    std::vector<std::array<int, 3>> out;
    for (const auto &e : f.MDL.GRAPHIC.fMainList)
        out.push_back({e->iGroup, e->iGroupIdx, e->iGroupSubIdx});
    return out;
}

TEST(MultiGraph, GraphPageAfterAReadShowsTheRecordedChannelsAndSendsTheListBack) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        GraphRig rig(fw);
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        ASSERT_TRUE(rig.WaitRead());
        TMainForm &f = *rig.form;
        MultiV2::TGraphPage &g = *f.GraphPage;
        ASSERT_TRUE(f.Pages->isTabVisible(f.Pages->indexOf(&g)));
        // The logger's list (an analog input and a probe sensor, both recorded).
        ASSERT_EQ(g.NumOfElements(), 2);
        EXPECT_EQ(g.ListBoxGrp->count(), 2);
        EXPECT_EQ(g.GRP->AxisYList.size(), 2u);
        EXPECT_TRUE(g.IsGraphView);
        EXPECT_EQ(g.ListBoxGrp->item(0)->text(), QStringLiteral("Analog-IN[1] "));
        EXPECT_TRUE(g.ListBoxGrp->item(1)->text().startsWith(QStringLiteral("Probe")));
        // The list file beside the data holds the list.
        std::vector<TKVGraphElemMDL> onDisk;
        ASSERT_TRUE(LoadGrpFromXml(f.Files.sRootPathGRP, onDisk));
        EXPECT_EQ(onDisk.size(), 2u);

        // Scan: every recorded channel, probes first.
        f.Pages->setCurrentWidget(&g);
        rig.answer = mbNo;
        f.GraphScanExecute();
        EXPECT_EQ(g.NumOfElements(), 2);
        rig.answer = mbYes;
        f.GraphScanExecute();
        const auto recorded = RecordedChannels(f);
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(ListedChannels(f), recorded);
        EXPECT_EQ(g.ListBoxGrp->count(), int(recorded.size()));
        EXPECT_EQ(g.GRP->AxisYList.size(), recorded.size());
        for (int i = 0; i < g.NumOfElements(); ++i) {
            EXPECT_EQ(g.Element(i)->iColor, MDL::GraphPaletteColor(i));
            EXPECT_EQ(g.Element(i)->iOptions, 3);
        }
        EXPECT_TRUE(f.IsGrpListChanged);

        // Moving the first up or the last down does nothing; down moves.
        const auto before = ListedChannels(f);
        g.ListBoxGrp->setCurrentRow(0);
        f.GraphListUpExecute();
        EXPECT_EQ(ListedChannels(f), before);
        g.ListBoxGrp->setCurrentRow(g.ListBoxGrp->count() - 1);
        f.GraphListDownExecute();
        EXPECT_EQ(ListedChannels(f), before);
        g.ListBoxGrp->setCurrentRow(0);
        f.GraphListDownExecute();
        EXPECT_EQ(ListedChannels(f)[1], before[0]);
        EXPECT_EQ(ListedChannels(f)[0], before[1]);
        EXPECT_EQ(g.ListBoxGrp->currentRow(), 1);
        EXPECT_EQ(g.ListBoxGrp->item(1)->text(), MDL::GraphElementListText(f.MDL, *g.Element(1)));

        // Unchecking hides: the visible bit follows the check mark.
        g.ListBoxGrp->item(1)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(g.Element(1)->iOptions & 2, 0);

        // Delete asks; No keeps, Yes removes.
        const int n = g.NumOfElements();
        rig.answer = mbNo;
        f.GraphDeleteExecute();
        EXPECT_EQ(g.NumOfElements(), n);
        rig.answer = mbYes;
        f.GraphDeleteExecute();
        EXPECT_EQ(g.NumOfElements(), n - 1);
        EXPECT_EQ(int(g.GRP->AxisYList.size()), n - 1);
        EXPECT_EQ(g.ListBoxGrp->count(), n - 1);

        // Save sends the list with command 213, element by element.
        rig.server.sim.received.clear();
        f.GraphSaveExecute();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto &r : rig.server.sim.received)
                    if (r.first == kCmdGraphicWrite)
                        return true;
                return false;
            },
            kWaitMs));
        ASSERT_TRUE(LoadGrpFromXml(f.Files.sRootPathGRP, onDisk));
        ASSERT_EQ(int(onDisk.size()), n - 1);
        for (int i = 0; i < n - 1; ++i)
            EXPECT_EQ(onDisk[size_t(i)].iGroupIdx, g.Element(i)->iGroupIdx);

        // A disconnect clears page and list.
        f.ConnectOFF(false);
        EXPECT_FALSE(f.IsConnected);
        EXPECT_EQ(g.NumOfElements(), 0);
        EXPECT_EQ(g.ListBoxGrp->count(), 0);
        EXPECT_TRUE(g.GRP->AxisYList.empty());
    }
}

TEST(MultiGraph, NewElementIsLimitedToSixteenAndTakesTheChosenLook) {
    GraphRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_TRUE(rig.WaitRead());
    TMainForm &f = *rig.form;
    MultiV2::TGraphPage &g = *f.GraphPage;
    f.Pages->setCurrentWidget(&g);

    // The real new-element dialog, driven as a user does: analog input 1,
    // line width item 0, crosses, no lines.
    MDL::TSelectGraphDlgForm dlg;
    dlg.Target = &f.MDL;
    dlg.FormShow();
    ASSERT_TRUE(dlg.RadioAI->isEnabled());
    EXPECT_TRUE(dlg.RadioAI->isChecked());
    EXPECT_FALSE(dlg.BtnBack->isEnabled());
    EXPECT_TRUE(dlg.BtnOK->isHidden());
    dlg.Next();
    EXPECT_EQ(dlg.Pages->currentIndex(), int(MDL::TSelectGraphDlgForm::pgAI));
    ASSERT_GT(dlg.ListAI->count(), 0);
    EXPECT_TRUE(dlg.ListAI->item(0)->text().startsWith(QStringLiteral("(1) ")));
    dlg.Next();
    EXPECT_EQ(dlg.Pages->currentIndex(), int(MDL::TSelectGraphDlgForm::pgOptions));
    dlg.ListWidth->setCurrentRow(0);
    dlg.GroupDots->button(4)->setChecked(true);
    dlg.CheckLines->setChecked(false);
    dlg.BtnColor->SetSelectionColor(0x00123456);
    dlg.done(mrOk);
    const TKVGraphElemMDL made = dlg.Data;
    EXPECT_EQ(made.iGroup, kGroupAI);
    EXPECT_EQ(made.iGroupIdx, f.MDL.FindNextRecAI(0));
    EXPECT_EQ(made.iLineID, 1);
    EXPECT_EQ(made.iDotID, 5);
    EXPECT_EQ(made.iOptions, 2);
    EXPECT_EQ(made.iColor, 0x00123456);

    // The edit dialog shows that width as item 1 and gives it back unchanged.
    MDL::TGraphEditDlgForm edit;
    edit.Target = &f.MDL;
    edit.Data = made;
    edit.FormShow();
    EXPECT_EQ(edit.ListWidth->currentRow(), 1);
    EXPECT_EQ(edit.GroupDots->checkedId(), 4);
    EXPECT_FALSE(edit.BoxUnit->isEnabled()); // an input has no unit list
    EXPECT_FALSE(edit.BoxMode->isEnabled());
    edit.TakeData();
    EXPECT_EQ(edit.Data.iLineID, made.iLineID);
    EXPECT_EQ(edit.Data.iOptions, made.iOptions);
    // Pixel always connects; large symbols is bit 2; the visible bit stays.
    edit.GroupDots->button(0)->setChecked(true);
    edit.CheckBig->setChecked(true);
    edit.TakeData();
    EXPECT_EQ(edit.Data.iDotID, 1);
    EXPECT_EQ(edit.Data.iOptions, 1 | 2 | 4);

    // New elements through the main window until the graph is full.
    f.OnSelectGraph = [&](TKVGraphElemMDL &e) {
        e = made;
        return true;
    };
    f.UpdateHotKeys();
    while (g.NumOfElements() < MDL::kMaxGraphElements)
        f.GraphNewExecute();
    EXPECT_EQ(g.ListBoxGrp->count(), MDL::kMaxGraphElements);
    f.GraphNewExecute();
    EXPECT_EQ(g.NumOfElements(), MDL::kMaxGraphElements);
    f.EnableConnectedActions();
    MultiV2::EnableGraphActions(f.Acts, true, g.NumOfElements(), false);
    EXPECT_FALSE(f.Acts.GraphNew->isEnabled());
    rig.answer = mbYes;
    g.ListBoxGrp->setCurrentRow(3);
    f.GraphDeleteExecute();
    MultiV2::EnableGraphActions(f.Acts, true, g.NumOfElements(), false);
    EXPECT_TRUE(f.Acts.GraphNew->isEnabled());

    // An edit through the main window reaches graph and list.
    f.OnEditGraph = [](TKVGraphElemMDL &e) {
        e.iColor = 0x000000FF;
        e.iLineID = 3;
        return true;
    };
    g.ListBoxGrp->setCurrentRow(2);
    f.GraphEditExecute();
    EXPECT_EQ(g.Element(2)->iColor, 0x000000FF);
    EXPECT_EQ(g.Element(2)->iLineID, 3);
}

} // namespace
