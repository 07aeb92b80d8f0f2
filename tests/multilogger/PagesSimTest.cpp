// Pieces of the main window's pages against the simulated logger: the
// overview's probe columns (level over the sensor, the datum row, the
// separators), the battery state of the probe page, the table page before
// and after the recording began with the administrator's raw values, the
// graph page's tool bars, and dialog titles that fit.

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/GraphPage.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/StatusPages.h"
#include "tests/common/TestEnv.h"
#include "tests/multilogger/SimRig.h"
#include "views/KVGrid_MDLV2.h"
#include "views/KVGroundWater.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>

using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using mltest::Rig;
using MultiV2::TMainForm;

namespace {

// The window on a project of its own, so that a read has somewhere to go.
struct ProjectRig : Rig {
    limnoro::test::IsolatedHome home;
    QString prj;
    ProjectRig(MdlFirmware fw, int records, const QStringList &extra = {}) : Rig(fw, {}, records) {
        server.sim.cfg.growWhileRunning = false;
        prj = home.path(QStringLiteral("project/"));
        QDir().mkpath(prj);
        form.reset();
        Start(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                          QStringLiteral("PRJROOT=") + prj} +
              extra);
    }
    bool WaitRead() {
        return QTest::qWaitFor([&] { return form->ReadCount >= 1 && !form->IsNewCmdPending; }, kWaitMs);
    }
};

QString Shown(double v, const TSenMDL &s) {
    return QString::number(v, 'f', s.READ.iPrec) + QLatin1Char(' ') + UnitIDToSymbol(s.READ.iUnitID);
}

} // namespace

TEST(MultiPages, OverviewColumnShowsLevelOverSensorTheDatumRowAndSeparators) {
    struct Case {
        const char *what;
        MdlFirmware fw;
        bool datum; // the level sensor has its datum set
    };
    for (const Case &c :
         {Case{"V3 with datum", MdlFirmware::V3, true}, Case{"classic without", MdlFirmware::Classic, false}}) {
        SCOPED_TRACE(c.what);
        Rig rig(c.fw, {}, 0);
        if (!c.datum)
            rig.server.sim.cfg.pbSlots[0].sensors[0].optFlags = 0x02;
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        TMainForm &f = *rig.form;
        QWidget *column = f.OverviewColumns[0];
        TPbMDL &pb = f.MDL.PB[0];
        ASSERT_EQ(pb.NumOfSen, 2);
        const QString suffix = QStringLiteral("PBAUTO_0_");
        for (int i = 0; i < pb.NumOfSen; ++i)
            EXPECT_NE(column->findChild<QFrame *>(QStringLiteral("BEVEL_VAL_") + suffix + QString::number(i)), nullptr)
                << i;
        QLabel *rokMode = column->findChild<QLabel *>(QStringLiteral("PROBE_MODE_ROK_") + suffix);
        QLabel *rokValue = column->findChild<QLabel *>(QStringLiteral("PROBE_VAL_ROK_") + suffix);
        ASSERT_TRUE(rokMode && rokValue);
        const TSenMDL &s = pb.SEN[0];
        EXPECT_EQ(rokMode->text(), ModeIDToLongText(2, s.SensorID));
        EXPECT_EQ(rokValue->text(), c.datum ? Shown(3.5, s) : QString());
        // The level sensor's own row: its level over the sensor, also when
        // it is set to show another mode elsewhere.
        pb.SEN[0].READ.iModeID = 2;
        MultiV2::UpdateProbeColumn(pb, column, suffix);
        const double level = s.BasVal2EndVal(s.READ.iUnitID, s.SenVal2BasVal(s.UnitID, s.DigVal2SenVal(s.ValueDig)));
        EXPECT_EQ(column->findChild<QLabel *>(QStringLiteral("PROBE_VAL_") + suffix + "0")->text(), Shown(level, s));
        EXPECT_EQ(column->findChild<QLabel *>(QStringLiteral("PROBE_MODE_") + suffix + "0")->text(),
                  ModeIDToLongText(0, s.SensorID));
    }
}

TEST(MultiPages, BatteryStateOnlyWhereTheLoggerReportsOne) {
    for (MdlFirmware fw : {MdlFirmware::V3, MdlFirmware::XL}) {
        SCOPED_TRACE(int(fw));
        Rig rig(fw, {}, 0);
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        QLabel *battery = rig.form->ProbePage->Find(QStringLiteral("LABEL_VAL_BATT_PBI8144_"));
        if (fw == MdlFirmware::V3) {
            // A V3 logger's probe data carry no battery state: no "0.0V = 0%".
            EXPECT_EQ(battery, nullptr);
        } else {
            ASSERT_NE(battery, nullptr);
            EXPECT_EQ(battery->text(), QStringLiteral("3.6V = 90%"));
        }
    }
}

TEST(MultiPages, ProbePageShowsTheWellOfTheLevelSensorWithItsWarning) {
    // Digits of 4 or less: the sensor is out of water. The view unit 1/10 mm
    // and a level far over the datum's reference: flooded.
    struct Case {
        const char *what;
        bool levelSecond; // the level sensor is the probe's second one
        uint32_t value;
        uint8_t viewUnit;
        QString text;
    };
    const Case cases[] = {
        {"in water", false, 30000, 36, QString()},
        {"level sensor second", true, 30000, 36, QString()},
        {"fallen dry", false, 3, 36, QStringLiteral("Probe has fallen dry!")},
        {"flooded", false, 65000, 32, QStringLiteral("Probe is flooded!")},
    };
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::XL, MdlFirmware::V3})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " fw " + std::to_string(int(fw)));
            Rig rig(fw, {}, 0);
            auto &sensors = rig.server.sim.cfg.pbSlots[0].sensors;
            sensors[0].value = c.value;
            sensors[0].viewUnitId = c.viewUnit;
            if (c.levelSecond)
                std::swap(sensors[0], sensors[1]);
            ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
            TMainForm &f = *rig.form;
            f.Pages->setCurrentWidget(f.ProbePage);
            const int k = c.levelSecond ? 1 : 0;
            EXPECT_TRUE(f.MDL.PB[0].PrsExist);
            EXPECT_EQ(f.MDL.PB[0].PrsSenIdx, k);
            EXPECT_TRUE(f.ProbePage->WaterPBi8144->isVisible());
            EXPECT_FALSE(f.ProbePage->WaterPBi8144->IsError);
            EXPECT_EQ(f.ProbePage->PanelPBi8144Water->text(), c.text);
        }
}

// The well picture is as wide as its captions and values need: every text
// it draws ends inside it, a long level above sea level included, in both
// languages.
TEST(MultiPages, TheWellPictureShowsItsTextsWhole) {
    const int saved = CachedLanguage;
    for (int lang : {kLangGerman, kLangEnglish}) {
        SCOPED_TRACE(lang);
        CachedLanguage = lang;
        Rig rig(MdlFirmware::V3, {}, 0);
        rig.server.sim.cfg.pbSlots[0].sensors[0].value = 60000;
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        TMainForm &f = *rig.form;
        f.Pages->setCurrentWidget(f.ProbePage);
        TKVGroundWater &w = *f.ProbePage->WaterPBi8144;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isVisible() && !w.IsError; }, kWaitMs));
        QApplication::processEvents();
        w.Paint();
        int texts = 0;
        for (const TKVGroundWaterShape &sh : w.Shapes()) {
            if (sh.kind != TKVGroundWaterShape::Text)
                continue;
            ++texts;
            const int right = sh.a.x() + QFontMetrics(w.TextFont(sh.bold)).horizontalAdvance(sh.text);
            EXPECT_LE(right, w.width()) << sh.text.toStdString();
            EXPECT_GE(sh.a.x(), 0) << sh.text.toStdString();
        }
        EXPECT_GE(texts, 4);
        // The probe list beside it still shows its entries whole.
        QListWidget *list = f.ProbePage->ListBoxPBi8144;
        EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0)) << list->item(0)->text().toStdString();
    }
    CachedLanguage = saved;
}

// A reading reads alike in the value row and in the well picture beside it:
// levels of whole half millimetres, shown in metres with three decimals,
// lie on a decimal half, which both round the suite's way.
TEST(MultiPages, TheWellAndTheValueRowsReadAlike) {
    Rig rig(MdlFirmware::V3, {}, 0);
    auto &sensor = rig.server.sim.cfg.pbSlots[0].sensors[0];
    sensor.digits = 60000; // a digit is a tenth of a millimetre
    sensor.rangeMax = 60000;
    sensor.viewUnitId = 36;
    sensor.prec = 3;
    sensor.value = 20000;
    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    TMainForm &f = *rig.form;
    f.Pages->setCurrentWidget(f.ProbePage);
    TKVGroundWater &w = *f.ProbePage->WaterPBi8144;
    QLabel *row = f.ProbePage->Find(QStringLiteral("PROBE_VAL_0_LVL_0_") + MultiV2::kSuffixProbePage);
    ASSERT_NE(row, nullptr);
    int differing = 0, halves = 0;
    for (int32_t digits = 20000; digits < 21000; ++digits) {
        f.MDL.PB[0].SEN[0].ValueDig = digits;
        f.ProbePage->UpdateProbeDetail(f.MDL);
        f.ProbePage->UpdateProbeWell(f.MDL);
        w.Paint();
        halves += digits % 10 == 5;
        const bool shown = std::any_of(w.Shapes().begin(), w.Shapes().end(), [&](const TKVGroundWaterShape &sh) {
            return sh.kind == TKVGroundWaterShape::Text && sh.text == row->text();
        });
        if (!shown && ++differing <= 3)
            ADD_FAILURE() << digits << ": the row reads " << row->text().toStdString() << ", the picture not";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(halves, 100);
}

// Each entry of the probe list is closed by a black line at its bottom
// edge; the text and the fill above it are not black.
TEST(MultiPages, ProbeListEntriesAreSeparatedByLines) {
    MultiV2::TProbePage page;
    for (const char *t : {"Channel 1: Probe 0", "Channel 2: Probe 1", "Channel 3: -"})
        page.ListBoxPBi8144->addItem(QString::fromLatin1(t));
    page.resize(700, 500);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage img = page.ListBoxPBi8144->viewport()->grab().toImage();
    ASSERT_FALSE(img.isNull());
    SCOPED_TRACE(::testing::Message() << "image " << img.width() << "x" << img.height() << " dpr "
                                      << img.devicePixelRatio());
    for (int row = 0; row < page.ListBoxPBi8144->count(); ++row) {
        SCOPED_TRACE(row);
        const QRect r = page.ListBoxPBi8144->visualItemRect(page.ListBoxPBi8144->item(row));
        ASSERT_TRUE(r.isValid());
        const int dpr = int(img.devicePixelRatio());
        const int right = std::min(r.right(), img.width() / dpr - 1);
        for (int x : {r.left() + 1, (r.left() + right) / 2, right - 1})
            EXPECT_EQ(img.pixelColor(x * dpr, r.bottom() * dpr), QColor(Qt::black)) << x;
        EXPECT_NE(img.pixelColor((right - 2) * dpr, r.top() * dpr + 1), QColor(Qt::black));
    }
}

TEST(MultiPages, TablePageHidesOnlyItsGridBeforeTheRecordingBegan) {
    for (int status : {3, 5}) {
        SCOPED_TRACE(status);
        ProjectRig rig(MdlFirmware::Classic, 30, {QStringLiteral("ADMIN=TRUE")});
        rig.server.sim.cfg.recStatus = uint8_t(status);
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        ASSERT_TRUE(rig.WaitRead());
        TMainForm &f = *rig.form;
        ASSERT_TRUE(f.Pages->isTabVisible(f.Pages->indexOf(f.TabTable)));
        f.Pages->setCurrentWidget(f.TabTable);
        EXPECT_TRUE(f.PanelTabAdmin->isVisible());
        EXPECT_EQ(f.GridDTA->isVisible(), status > 3);
        EXPECT_EQ(f.LblTableEmpty->isVisible(), status <= 3);
        if (status <= 3)
            continue;
        // The administrator's raw values: the digits of a value column.
        int col = -1;
        for (int c = 0; c < f.GridDTA->ColCount() && col < 0; ++c)
            if (f.GridDTA->Pad.Items[size_t(c)].What == kColValueMDL &&
                f.GridDTA->Pad.Items[size_t(c)].Group == kGroupAI)
                col = c;
        ASSERT_GE(col, 0);
        const QString value = f.GridDTA->CellText(col, 1);
        f.CheckBoxAdmin->setChecked(true);
        EXPECT_TRUE(f.GridDTA->fIsAdmin);
        EXPECT_TRUE(f.GridLOG->fIsAdmin);
        const QString raw = f.GridDTA->CellText(col, 1);
        bool integer = false;
        raw.toInt(&integer);
        EXPECT_TRUE(integer) << raw.toStdString();
        EXPECT_NE(raw, value);
        f.CheckBoxAdmin->setChecked(false);
        EXPECT_EQ(f.GridDTA->CellText(col, 1), value);
        // Without ADMIN=TRUE there is no such switch.
        f.bIsAdmin = false;
        f.CheckBoxAdmin->setChecked(true);
        EXPECT_FALSE(f.GridDTA->fIsAdmin);
    }
}

TEST(MultiPages, GraphPageCarriesTheGraphAndListToolBars) {
    ProjectRig rig(MdlFirmware::V3, 40);
    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    ASSERT_TRUE(rig.WaitRead());
    TMainForm &f = *rig.form;
    f.Pages->setCurrentWidget(f.GraphPage);
    // The settings' default size 2: the 32-pixel variants, on the graph page.
    for (const QList<QToolBar *> &bars : {f.Acts.GraphBars, f.Acts.GraphListBars}) {
        int shown = 0;
        for (QToolBar *tb : bars) {
            EXPECT_TRUE(f.GraphPage->isAncestorOf(tb)) << tb->objectName().toStdString();
            if (tb->isVisible()) {
                ++shown;
                EXPECT_EQ(tb->iconSize().width(), 32);
                // Every button in the bar, none behind its overflow button.
                for (QAction *a : tb->actions()) {
                    if (a->isVisible() && !a->isSeparator()) {
                        EXPECT_TRUE(tb->widgetForAction(a) && tb->widgetForAction(a)->isVisible())
                            << a->objectName().toStdString();
                    }
                }
            }
        }
        EXPECT_EQ(shown, 1);
    }
    f.Pages->setCurrentWidget(f.LoggerPage);
    for (QToolBar *tb : f.Acts.GraphBars)
        EXPECT_FALSE(tb->isVisible());
}

// A title bar has room for the whole title: "Analog input options channel 2"
// is not cut to "Analog input … ons channel 2".
TEST(MultiPages, DialogTitlesFitTheirTitleBar) {
    for (int lang : {0, 1}) {
        const int saved = CachedLanguage;
        CachedLanguage = lang;
        QDialog dlg;
        dlg.resize(120, 80);
        const QString title = LangText("Optionen Analogeingang Kanal %1", "Analog input options channel %1").arg(2);
        MultiV2::SetFittedTitle(&dlg, title);
        EXPECT_EQ(dlg.windowTitle(), title);
        QFont f = QApplication::font();
        f.setBold(true);
        EXPECT_GT(dlg.minimumWidth(), QFontMetrics(f).horizontalAdvance(title) + 100);
        CachedLanguage = saved;
    }
}
