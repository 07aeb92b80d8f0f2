// The sensor pages of the main window against the simulated logger through
// the real socket: panels built from the logger's desktop, edited, saved
// page by page, found again after a reconnect; refused writes end in their
// messages.

#include "base/KVLocalization.h"
#include "mdl/KVMake_MDLV2.h"
#include "programs/multilogger/SensorPages.h"
#include "tests/multilogger/SimRig.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVPad_MDLV2.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using mltest::Rig;
using namespace MDLV2;

namespace {

namespace SP = KVSensorPanel_MDLV2;

struct PagesRig : Rig {
    PagesRig() : Rig(MdlFirmware::V3, {}, 0) { server.sim.cfg.recStatus = 3; }
    // The desktop writes since the mark, with the page of 209 and 211.
    std::vector<std::pair<int, int>> Writes() const {
        std::vector<std::pair<int, int>> out;
        for (size_t i = mark; i < server.sim.received.size(); ++i) {
            const auto &[cmd, data] = server.sim.received[i];
            if (cmd == kCmdDesktopWrite || cmd == kCmdDesktopColorWrite)
                out.emplace_back(cmd, data.empty() ? -1 : data[0]);
            else if (cmd == kCmdDesktopMainWrite)
                out.emplace_back(cmd, -1);
        }
        return out;
    }
    bool Done() {
        return QTest::qWaitFor([&] { return !form->IsNewCmdPending && !form->KeepDisabled; }, kWaitMs);
    }
    // Values asked for again after the sequence: it has ended on the wire.
    bool ValuesAfterMark() {
        return QTest::qWaitFor(
            [&] {
                const std::vector<int> s = Since();
                return std::count(s.begin(), s.end(), int(kCmdValuesV3)) >= 2;
            },
            kWaitMs);
    }
    TKVSensorPanelMDL *Panel(int aPage, int aIndex) { return SP::FindPanel(form->SensorPanels, aPage, aIndex); }
    QString PartText(int aPage, int aIndex, const char *aPrefix) {
        QWidget *page = form->TabMain->MainTabs->widget(aPage);
        auto *l = page ? page->findChild<QLabel *>(SP::PartName(QString::fromLatin1(aPrefix), aPage, aIndex)) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
};

// A mouse event at the screen position aGlobal, sent to the panel itself.
void SendMouse(QWidget *w, QEvent::Type aType, const QPoint &aGlobal, Qt::MouseButton aButton,
               Qt::MouseButtons aButtons) {
    QMouseEvent e(aType, QPointF(w->mapFromGlobal(aGlobal)), QPointF(aGlobal), aButton, aButtons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Left button down on the panel at aAt, moved by aBy, released.
void Drag(QWidget *aPanel, const QPoint &aAt, const QPoint &aBy) {
    const QPoint g = aPanel->mapToGlobal(aAt);
    SendMouse(aPanel, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    SendMouse(aPanel, QEvent::MouseMove, g + aBy / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(aPanel, QEvent::MouseMove, g + aBy, Qt::NoButton, Qt::LeftButton);
    SendMouse(aPanel, QEvent::MouseButtonRelease, g + aBy, Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(MultiSensorPages, PanelsAreBuiltFromTheDesktopAndShowValues) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    QTabWidget *tabs = rig.form->TabMain->MainTabs;
    ASSERT_EQ(tabs->count(), 8);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&1-Page 1"));
    EXPECT_EQ(tabs->tabText(7), QStringLiteral("&8-Page 8"));
    EXPECT_TRUE(tabs->isTabVisible(2));
    EXPECT_FALSE(tabs->isTabVisible(3));
    TKVSensorPanelMDL *p = rig.Panel(1, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pos(), QPoint(6, 90)); // left 5 + page, top 10 + 40 * element
    EXPECT_EQ(p->ListIndex(), 2);
    // Page 6 is refused by the logger: no panels there.
    EXPECT_EQ(rig.Panel(5, 0), nullptr);
    EXPECT_EQ(rig.PartText(0, 1, "LABEL_TABMAIN_HEADER_"), QStringLiteral("Head 1"));
    EXPECT_EQ(rig.PartText(0, 1, "LABEL_TABMAIN_NAME_"), QStringLiteral("AI [2]"));
    // Values of the page shown arrive with the value results.
    const int values = rig.form->ValueCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->ValueCount > values + 1; }, kWaitMs));
    EXPECT_NE(rig.PartText(0, 0, "PANEL_TABMAIN_VALUE_"), QStringLiteral("--,--"));
    EXPECT_EQ(rig.form->TabMain->LabelTabMainSerial->text(), QStringLiteral("1234"));
    EXPECT_FALSE(rig.form->TabMain->PanelTabMainStatus->text().isEmpty());
    // The six actions are offered while connected, and gone after.
    for (QAction *a : rig.form->Acts.SensorPageActions())
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
    rig.answer = mrNo;
    rig.form->ConnectOFF(false);
    EXPECT_EQ(rig.form->SensorPanels.Pages->findChild<TKVSensorPanelMDL *>(QStringLiteral("PANEL_TABMAIN_1_2")),
              nullptr);
    for (QAction *a : rig.form->Acts.SensorPageActions())
        EXPECT_FALSE(a->isVisible() && a->isEnabled()) << a->objectName().toStdString();
}

TEST(MultiSensorPages, NewPanelSavedPageByPageAndFoundAfterReconnect) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    int dialogs = 0, kind = -1;
    f.OnSensorDialog = [&](MultiV2::TSensorDlgFields &d, int aKind) {
        ++dialogs;
        kind = aKind;
        if (aKind != 0)
            return false;                     // cancelled: nothing changes
        EXPECT_EQ(d.SelectedCol5, 0x808080u); // a new panel's grey title
        d.SelectedGroup = 1;
        d.SelectedIdx = 1;
        d.SelectedSubIdx = 0;
        d.SelectedTitle = QStringLiteral("Pegel Brunnen"); // 13: the page keeps 12
        d.SelectedPrec = 3;
        d.SelectedCol1 = 0x00AA00;
        return true;
    };
    // A new panel on page 2: the first free element, at the page's next place.
    f.TabMain->MainTabs->setCurrentIndex(1);
    f.Acts.TabMainNew->trigger();
    TKVSensorPanelMDL *added = rig.Panel(1, 3);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->pos(), QPoint(0, 0));
    EXPECT_EQ(f.TabMainNewX[1], 10);
    EXPECT_EQ(f.TabMainNewY[1], 10);
    f.Acts.TabMainSelectSen->trigger();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(kind, 0); // no sensor yet: the sensor choice
    const TKVDesktopElem &e = f.MDL.DESK.Tabs[1].Items[3];
    EXPECT_EQ(e.Group, 1);
    EXPECT_EQ(e.GroupIdx, 1);
    ASSERT_NE(e.Sensor, nullptr);
    EXPECT_EQ(e.Len, 6);
    EXPECT_EQ(e.Header, QStringLiteral("Pegel Brunne"));
    // Page 3: a panel dragged by the mouse.
    f.TabMain->MainTabs->setCurrentIndex(2);
    TKVSensorPanelMDL *moved = rig.Panel(2, 0);
    ASSERT_NE(moved, nullptr);
    const QPoint from = moved->pos();
    Drag(moved, QPoint(20, 20), QPoint(100, 60));
    EXPECT_EQ(moved->pos(), from + QPoint(100, 60));
    EXPECT_TRUE(f.MDL.DESK.Tabs[2].IsChanged);
    EXPECT_FALSE(f.MDL.DESK.Tabs[0].IsChanged);
    // The page menu's settings act on the panel just moved.
    f.Acts.TabMainSelectSen->trigger();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(kind, 1);

    rig.Mark();
    f.Acts.TabMainSave->trigger();
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(rig.ValuesAfterMark());
    using W = std::vector<std::pair<int, int>>;
    EXPECT_EQ(rig.Writes(), (W{{209, 1}, {211, 1}, {209, 2}, {211, 2}}));
    EXPECT_FALSE(f.MDL.DESK.IsDesktopChanged());
    const auto &pages = rig.server.sim.cfg.pages;
    EXPECT_EQ(pages[1].elems[3].group, 1);
    EXPECT_EQ(pages[1].elems[3].groupIdx, 1);
    EXPECT_EQ(pages[1].elems[3].prec, 3);
    EXPECT_EQ(pages[1].elems[3].header, "Pegel Brunne");
    EXPECT_EQ(pages[1].elems[3].colors[0], 0x00AA00u);
    EXPECT_EQ(pages[2].elems[0].left, from.x() + 100);
    EXPECT_EQ(pages[2].elems[0].top, from.y() + 60);
    for (QAction *a : f.Acts.SensorPageActions())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    // Connected again, the logger's pages hold what was saved.
    rig.answer = mrNo;
    f.ConnectOFF(false);
    ASSERT_TRUE(rig.ConnectAndWait());
    TKVSensorPanelMDL *again = rig.Panel(1, 3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), QPoint(0, 0));
    EXPECT_EQ(rig.PartText(1, 3, "LABEL_TABMAIN_HEADER_"), QStringLiteral("Pegel Brunne"));
    EXPECT_EQ(rig.PartText(1, 3, "LABEL_TABMAIN_NAME_"), QStringLiteral("AI [2]"));
    ASSERT_NE(rig.Panel(2, 0), nullptr);
    EXPECT_EQ(rig.Panel(2, 0)->pos(), from + QPoint(100, 60));
}

TEST(MultiSensorPages, SavingWithNothingChangedSendsOnlyValues) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.Mark();
    rig.form->Acts.TabMainSave->trigger();
    ASSERT_TRUE(rig.ValuesAfterMark());
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_FALSE(rig.form->IsNewCmdPending);
    EXPECT_TRUE(rig.form->Acts.TabMainSave->isEnabled());
}

TEST(MultiSensorPages, PageManagerWritesNamesAndVisibility) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TPageManagerFields seen;
    rig.form->OnPageManagerDialog = [&](MultiV2::TPageManagerFields &m) {
        seen = m;
        m.Texts[0] = QStringLiteral("Übersicht Brunnen Nord und Süd"); // 30: the logger keeps 24
        m.Shown[1] = false;
        m.Texts[3] = QStringLiteral("Pumpen");
        m.Shown[3] = true;
        return true;
    };
    rig.Mark();
    rig.form->Acts.TabMainManage->trigger();
    EXPECT_EQ(seen.Texts[0], QStringLiteral("Page 1"));
    EXPECT_TRUE(seen.Shown[2]);
    EXPECT_FALSE(seen.Shown[3]);
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(rig.ValuesAfterMark());
    using W = std::vector<std::pair<int, int>>;
    EXPECT_EQ(rig.Writes(), (W{{215, -1}}));
    const auto &pages = rig.server.sim.cfg.pages;
    EXPECT_EQ(pages[0].name, "\xDC"
                             "bersicht Brunnen Nord u");
    EXPECT_FALSE(pages[1].visible);
    EXPECT_TRUE(pages[3].visible);
    EXPECT_EQ(pages[3].name, "Pumpen");
    QTabWidget *tabs = rig.form->TabMain->MainTabs;
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("&4-Pumpen"));
    EXPECT_TRUE(tabs->isTabVisible(3));
    EXPECT_FALSE(tabs->isTabVisible(1));
    // Without a dialog nothing happens.
    rig.form->OnPageManagerDialog = nullptr;
    rig.Mark();
    rig.form->Acts.TabMainManage->trigger();
    EXPECT_FALSE(rig.form->IsNewCmdPending);
}

// The panel's own actions reach its own element: page and element come
// from the panel, so element 2 of page 2 is what "Remove" takes.
TEST(MultiSensorPages, PanelActionsWorkOnTheirOwnElement) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    QWidget *page = f.TabMain->MainTabs->widget(1);
    int kind = -1;
    MultiV2::TSensorDlgFields given;
    f.OnSensorDialog = [&](MultiV2::TSensorDlgFields &d, int aKind) {
        kind = aKind;
        given = d;
        d.SelectedCol6 = 0x0000FF;
        d.SelectedTitle = QStringLiteral("Neu");
        d.SelectedPrec = 1;
        d.SelectedUnitID = 99; // not an analog input's to change
        return true;
    };
    auto *settings = page->findChild<QAction *>(QStringLiteral("ACTION_TABMAIN_SEN_1_1"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(given.SelectedTitle, QStringLiteral("Head 1"));
    EXPECT_EQ(given.SelectedCol1, 0x112234u);
    EXPECT_EQ(given.SelectedIdx, 1);
    const TKVDesktopElem &e = f.MDL.DESK.Tabs[1].Items[1];
    EXPECT_EQ(e.Header, QStringLiteral("Neu"));
    EXPECT_EQ(e.ColorHeader, 0x0000FFu);
    EXPECT_EQ(e.Prec, 1);
    EXPECT_EQ(e.UnitID, 33);
    EXPECT_EQ(e.Len, 6);
    EXPECT_EQ(rig.PartText(1, 1, "LABEL_TABMAIN_HEADER_"), QStringLiteral("Neu"));

    f.MDL.DESK.Tabs[1].IsChanged = false;
    auto *remove = page->findChild<QAction *>(QStringLiteral("ACTION_TABMAIN_DEL_1_2"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(f.MDL.DESK.Tabs[1].Items[2].Group, 0);
    EXPECT_EQ(f.MDL.DESK.Tabs[1].Items[1].Group, 1);
    EXPECT_EQ(f.MDL.DESK.Tabs[1].Items[0].Group, 1);
    EXPECT_TRUE(f.MDL.DESK.Tabs[1].IsChanged);
    EXPECT_EQ(rig.Panel(1, 2), nullptr);
    EXPECT_NE(rig.Panel(1, 1), nullptr);
    // The element is free again for the next new panel.
    f.TabMain->MainTabs->setCurrentIndex(1);
    f.Acts.TabMainNew->trigger();
    EXPECT_NE(rig.Panel(1, 2), nullptr);
}

TEST(MultiSensorPages, SnapToGridAlignsThePageShown) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    f.TabMain->MainTabs->setCurrentIndex(2);
    rig.Panel(2, 0)->move(37, 15);
    rig.Panel(0, 0)->move(37, 15);
    f.Acts.TabMainSnapToGrid->trigger();
    EXPECT_EQ(rig.Panel(2, 0)->pos(), QPoint(32, 8));
    EXPECT_EQ(rig.Panel(0, 0)->pos(), QPoint(37, 15));
    EXPECT_TRUE(f.MDL.DESK.Tabs[2].IsChanged);
    EXPECT_FALSE(f.MDL.DESK.Tabs[0].IsChanged);
}

// A refused element write ends in its message; the colours of that page
// may still be taken, but the page stays to be saved.
TEST(MultiSensorPages, RefusedPageWriteEndsInItsMessageAndThePageStaysChanged) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    f.TabMain->MainTabs->setCurrentIndex(0);
    f.Acts.TabMainSnapToGrid->trigger();
    rig.server.sim.faults.push_back({kCmdDesktopWrite, MdlFault::Nak, 1});
    rig.Mark();
    f.Acts.TabMainSave->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    ASSERT_TRUE(rig.ValuesAfterMark());
    EXPECT_EQ(rig.messages.value(0),
              LangText("Desktop konnte nicht gespeichert werden.", "Desktop could not be saved."));
    EXPECT_TRUE(f.MDL.DESK.Tabs[0].IsChanged);
    EXPECT_TRUE(f.IsConnected);

    // Refused colours and names end in theirs.
    struct Case {
        int cmd;
        QString text;
    };
    const Case cases[] = {
        {kCmdDesktopColorWrite,
         LangText("Desktopfarben konnte nicht gespeichert werden.", "Desktop colors could not be saved.")},
        {kCmdDesktopMainWrite, LangText("Desktop konnte nicht gespeichert werden.", "Desktop could not be saved.")},
    };
    f.OnPageManagerDialog = [](MultiV2::TPageManagerFields &) { return true; };
    for (const Case &c : cases) {
        ASSERT_TRUE(rig.Done());
        rig.messages.clear();
        rig.server.sim.faults.push_back({c.cmd, MdlFault::Nak, 1});
        if (c.cmd == kCmdDesktopMainWrite)
            f.Acts.TabMainManage->trigger();
        else
            f.Acts.TabMainSave->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs)) << c.cmd;
        EXPECT_EQ(rig.messages.value(0), c.text) << c.cmd;
    }
    EXPECT_TRUE(f.MDL.DESK.Tabs[0].IsChanged);
}

// A page number carried by a job selects a page only inside 0..7.
TEST(MultiSensorPages, PageNumberOfAJobIsChecked) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    for (const auto &[job, page] : std::vector<std::pair<int, int>>{{61, 8}, {63, -1}, {63, 200}}) {
        ASSERT_TRUE(rig.Done());
        rig.messages.clear();
        rig.Mark();
        f.ExecMD.Flush();
        f.IsNewCmdPending = true;
        f.ExecMD.Insert(job, page);
        f.ExecMD.Insert(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs)) << job << " " << page;
        ASSERT_TRUE(rig.ValuesAfterMark());
        EXPECT_TRUE(rig.Writes().empty()) << job << " " << page;
        EXPECT_TRUE(f.IsConnected);
    }
}

// A release on the heading of a probe sensor's column steps its value mode.
TEST(MultiSensorPages, TableHeadingStepsAProbeColumnsMode) {
    PagesRig rig;
    ASSERT_TRUE(rig.ConnectAndWait());
    MultiV2::TMainForm &f = *rig.form;
    TKVPad_MDLV2 pad;
    pad.Add(MakeValuePadItemMDL(f.MDL, 1, 0, 0));
    pad.Add(MakeValuePadItemMDL(f.MDL, 4, 0, 0)); // the level sensor of probe 1
    ASSERT_NE(pad.Items[1].Sensor, nullptr);
    f.Pages->setTabVisible(f.Pages->indexOf(f.TabTable), true);
    f.Pages->setCurrentWidget(f.TabTable);
    f.GridDTA->show();
    f.GridDTA->AssignPad(pad);
    QHeaderView *h = f.GridDTA->horizontalHeader();
    const auto click = [&](int aCol) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(aCol) + 5, 5));
    };
    const int before = f.GridDTA->Pad.Items[1].ModeID;
    EXPECT_EQ(before, 0);
    click(1);
    EXPECT_EQ(f.GridDTA->Pad.Items[1].ModeID, 2); // datum below top of casing
    EXPECT_EQ(pad.Items[1].Sensor->READ.iModeID, 2);
    click(1);
    EXPECT_EQ(f.GridDTA->Pad.Items[1].ModeID, 3);
    // An analog column keeps its mode.
    click(0);
    EXPECT_EQ(f.GridDTA->Pad.Items[0].ModeID, 0);
}

// Stored places stay where they are on a page of the window's size, even
// though the sensor pages were not shown yet when the panels were built; a
// place below the page is pulled back into it.
TEST(MultiSensorPages, StoredPlacesAreKeptInsideThePage) {
    PagesRig rig;
    auto &elems = rig.server.sim.cfg.pages[0].elems;
    elems[0].top = 400;
    elems[0].left = 600;
    elems[1].top = 3000;
    elems[1].left = 20;
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_NE(rig.Panel(0, 0), nullptr);
    ASSERT_NE(rig.Panel(0, 1), nullptr);
    EXPECT_EQ(rig.Panel(0, 0)->pos(), QPoint(600, 400));
    rig.form->Pages->setCurrentWidget(rig.form->TabMain);
    QWidget *page = rig.form->TabMain->MainTabs->widget(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->isVisible() && page->height() > 300; }, kWaitMs));
    const int bottom = page->height() - TKVSensorPanelMDL::kHeight / 2;
    EXPECT_NEAR(rig.Panel(0, 1)->y(), bottom, 16);
    EXPECT_EQ(rig.Panel(0, 1)->x(), 20);
    EXPECT_EQ(rig.form->MDL.DESK.Tabs[0].Items[1].Top, rig.Panel(0, 1)->y());
    EXPECT_FALSE(rig.form->MDL.DESK.Tabs[0].IsChanged);
}

// Disconnecting with a changed sensor page asks first: No disconnects,
// Cancel keeps everything, Yes saves the page and stays connected.
TEST(MultiSensorPages, DisconnectAsksToSaveAChangedPage) {
    for (const int answer : {mrCancel, mrYes, mrNo}) {
        PagesRig rig;
        ASSERT_TRUE(rig.ConnectAndWait());
        MultiV2::TMainForm &f = *rig.form;
        f.MDL.DESK.Tabs[1].IsChanged = true;
        rig.answer = answer;
        rig.messages.clear();
        rig.Mark();
        f.ActConnect->trigger();
        ASSERT_EQ(rig.messages.size(), 1) << answer;
        EXPECT_TRUE(rig.messages[0].contains(QStringLiteral("Overview"))) << rig.messages[0].toStdString();
        EXPECT_EQ(f.IsConnected, answer != mrNo) << answer;
        if (answer == mrYes) {
            ASSERT_TRUE(rig.Done());
            EXPECT_TRUE(rig.InOrder({kCmdDesktopWrite, kCmdDesktopColorWrite}));
            EXPECT_FALSE(f.MDL.DESK.IsDesktopChanged());
        } else {
            EXPECT_FALSE(rig.Seen(kCmdDesktopWrite)) << answer;
        }
    }
}
