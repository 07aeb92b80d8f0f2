// The way a new user takes: the logger program downloads a logger (the
// simulator, as it comes, through the real socket) into a project; the
// hub's list and tree find the recording; the logger viewer opens it and
// shows every record; the text conversion writes the same records with the
// same values as the viewer's table.

#include "programs/hub/DataTree.h"
#include "programs/hub/RecordingList.h"
#include "programs/viewer_mdl/MainUnit.h"
#include "tests/common/TestEnv.h"
#include "tests/multilogger/SimRig.h"
#include "tests/multilogger/TextConversionRun.h"
#include "views/KVGrid_MDLV2.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using mltest::kWaitMs;
using mltest::Rig;

namespace {

QString Hex3(uint32_t v) { return QStringLiteral("%1").arg(v & 0xFFF, 3, 16, QLatin1Char('0')).toUpper(); }

// A number of a table or text cell (either decimal mark).
double Number(QString s, bool *ok) {
    s = s.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s.toDouble(ok);
}

const ManagerNG::TDataNode *FindNode(const ManagerNG::TDataTree &aTree, int aKind) {
    for (const auto &root : aTree)
        if (root->Kind == aKind)
            return root.get();
    return nullptr;
}

} // namespace

TEST(MultiDownloadRoad, TheDownloadIsListedShownAndConvertedAlike) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::XL, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        limnoro::test::IsolatedHome home;
        const QString prj = home.path(QStringLiteral("project/"));
        const QString out = home.path(QStringLiteral("export/"));
        QDir().mkpath(prj);
        QDir().mkpath(out);

        // The logger as it comes: an MDL00 recording for the last hours.
        Rig rig(fw, {}, 180);
        limnoro::sim::MakeDemoLogger(rig.server.sim, fw, 2, 2, 3, 180);
        // The store stands still while the copies are compared.
        rig.server.sim.cfg.growWhileRunning = false;
        rig.form.reset();
        rig.Start({QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(rig.server.Port()),
                   QStringLiteral("PRJROOT=") + prj});
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->ReadCount >= 1; }, kWaitMs));
        const MdlSim &sim = rig.server.sim;
        const int n = sim.NumRecords();
        ASSERT_EQ(n, 180);

        // Where the README says: M/M<serial>/ with the device file, the
        // recording's folder below it.
        const QString serial = Hex3(sim.cfg.serialId), counter = Hex3(sim.cfg.recCounter);
        const QString dev = QStringLiteral("AM") + serial + counter + QStringLiteral(".DEV");
        EXPECT_TRUE(QFileInfo::exists(prj + "M/M" + serial + "/" + dev));
        EXPECT_TRUE(QFileInfo::exists(prj + "M/M" + serial + "/" + counter + "/DM" + serial + counter + ".MDL"));
        rig.form.reset(); // the program closed: nothing holds the files

        // The hub lists it, with its records and times, under the loggers.
        ManagerNG::TRecordingList list;
        QStringList warnings;
        ManagerNG::CreateListOfAllFiles(prj, list, &warnings);
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(" | ").toStdString();
        ASSERT_EQ(list.size(), 1u);
        const ManagerNG::TRecordingItem &item = *list.front();
        EXPECT_EQ(item.FileName, dev);
        EXPECT_EQ(item.NumOfRecords, n);
        EXPECT_EQ(uint32_t(item.FirstTime), sim.RecordTime(0));
        EXPECT_EQ(uint32_t(item.LastTime), sim.RecordTime(size_t(n - 1)));
        EXPECT_EQ(item.RecName.toUpper(), QString::fromStdString(sim.cfg.recName).toUpper());
        const ManagerNG::TDataTree tree = ManagerNG::BuildDataTree(list);
        const ManagerNG::TDataNode *loggers = FindNode(tree, ManagerNG::nkRootLogger);
        ASSERT_TRUE(loggers);
        ManagerNG::TRecordingView view;
        ManagerNG::FilterRecordings(loggers, list, view);
        ASSERT_EQ(view.size(), 1u);
        EXPECT_EQ(view.front(), list.front().get());

        // The viewer takes the file and shows every record.
        Viewer::MDL::TMainForm viewer;
        QStringList viewerMessages;
        viewer.OnMessage = [&](const QString &t, int) { viewerMessages << t; };
        viewer.FormShow({QStringLiteral("PRJROOT=") + prj, QStringLiteral("DEV=") + dev});
        ASSERT_TRUE(viewer.IsOK) << viewerMessages.join(" | ").toStdString();
        EXPECT_TRUE(viewerMessages.isEmpty()) << viewerMessages.join(" | ").toStdString();
        TKVGridDTA_MDLV2 &table = *viewer.GridDTA;
        ASSERT_EQ(table.RowCount(), n + 1);

        // The text conversion in the table's units agrees record for record.
        std::vector<int> valueCols;
        int dateCol = -1, timeCol = -1;
        mltest::TTextColumns units;
        for (int c = 0; c < table.ColCount(); ++c) {
            const TKVPadItemMDL &it = table.Pad.Items[size_t(c)];
            if (it.What == kColDateMDL)
                dateCol = c;
            else if (it.What == kColTimeMDL)
                timeCol = c;
            if (it.What != kColValueMDL || !it.Sensor)
                continue;
            valueCols.push_back(c);
            if (it.Sensor->IsPrsSensor())
                units.PrsUnit = it.UnitID, units.PrsMode = it.ModeID, units.PrsPrec = it.Prec;
            else if (it.Sensor->SensorID == 48)
                units.TmpUnit = it.UnitID, units.TmpPrec = it.Prec;
            else if (it.Sensor->SensorID == 64)
                units.CndUnit = it.UnitID, units.CndPrec = it.Prec;
            else if (it.Group == kGroupAI)
                units.AIPrec = it.Prec;
        }
        ASSERT_GE(dateCol, 0);
        ASSERT_GE(timeCol, 0);
        ASSERT_FALSE(valueCols.empty());
        const mltest::TTextConversion text = mltest::ConvertToText(prj, dev, out, units);
        ASSERT_EQ(text.Status, 0) << text.Path.toStdString();
        ASSERT_EQ(text.Data.size(), n);
        for (int r = 0; r < n; ++r) {
            SCOPED_TRACE(r);
            const QStringList fields = text.Data[r].split(QLatin1Char(';'));
            ASSERT_EQ(fields.size(), qsizetype(2 + valueCols.size())) << text.Data[r].toStdString();
            // Date and time as both show them by default.
            EXPECT_EQ(table.CellText(dateCol, r + 1) + QLatin1Char(' ') + table.CellText(timeCol, r + 1),
                      fields[0] + QLatin1Char(' ') + fields[1]);
            for (size_t k = 0; k < valueCols.size(); ++k) {
                const TKVPadItemMDL &it = table.Pad.Items[size_t(valueCols[k])];
                const QString cell = table.CellText(valueCols[k], r + 1);
                const QString field = fields[qsizetype(2 + k)];
                bool okCell = false, okField = false;
                const double a = Number(cell, &okCell), b = Number(field, &okField);
                if (!okCell || !okField) {
                    // A digital input's state text.
                    EXPECT_EQ(cell.trimmed(), field.trimmed()) << "column " << valueCols[k];
                    continue;
                }
                EXPECT_NEAR(a, b, 0.51 * std::pow(10.0, -double(it.Prec)) + 1e-9)
                    << "column " << valueCols[k] << ": " << cell.toStdString() << " / " << field.toStdString();
            }
        }
    }
}
