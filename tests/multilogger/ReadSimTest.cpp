// Reading against the simulated logger through the real socket: the
// automatic read into the measurement point's files, a second read that
// must add nothing, new records at status time, the logger's files, a
// failed read and a connection lost in the middle of a read.

#include "base/KVLocalization.h"
#include "mdl/KVGraphListMDL.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/ReadProgressDlg.h"
#include "tests/common/TestEnv.h"
#include "tests/multilogger/SimRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "views/KVGrid_MDLV2.h"

#include <QStyle>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using mltest::kWaitMs;
using mltest::Rig;
using MultiV2::TMainForm;

namespace {

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Times of the logger's log items in [from, to], as the log file keeps them.
std::vector<uint32_t> LogTimes(const MdlSim &sim, uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (const auto &it : sim.cfg.log)
        if ((it.time & 0x7FFFFFFF) >= from && (it.time & 0x7FFFFFFF) <= to)
            out.push_back(it.time & 0x7FFFFFFF);
    return out;
}

std::vector<uint32_t> FileLogTimes(const QString &path) { return mltest::FileLogTimes(ReadAll(path)); }

struct ReadRig : Rig {
    limnoro::test::IsolatedHome home;
    QString prj;
    explicit ReadRig(MdlFirmware fw, int records = 30, const QStringList &extra = {}) : Rig(fw, {}, records) {
        // The store grows only when a test adds records, so that the files
        // can be compared with it byte for byte.
        server.sim.cfg.growWhileRunning = false;
        prj = home.path(QStringLiteral("project/"));
        QDir().mkpath(prj);
        form.reset();
        Start(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port()),
                          QStringLiteral("PRJROOT=") + prj, QStringLiteral("TRACE=6")} +
              extra);
    }
    QString DataPath() const { return form->Files.MainDTA.Path(); }
    QString LogPath() const { return form->Files.MainLOG.Path(); }
    bool WaitReads(int n) {
        return QTest::qWaitFor([&] { return form->ReadCount >= n; }, kWaitMs);
    }
    // A few value/status rounds after the last read.
    bool WaitRounds(int n) {
        const int s = form->StatusCount;
        return QTest::qWaitFor([&] { return form->StatusCount >= s + n; }, kWaitMs);
    }
};

TEST(MultiRead, AutomaticReadGivesTheLoggersStoreAndASecondReadAddsNothing) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::XL, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        ReadRig rig(fw);
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        ASSERT_TRUE(rig.WaitReads(1));
        TMainForm &f = *rig.form;
        const MdlSim &sim = rig.server.sim;
        // The files lie in the measurement point's folders of the project.
        const QString serial = QStringLiteral("%1").arg(sim.cfg.serialId & 0xFFF, 3, 16, QLatin1Char('0')).toUpper();
        const QString counter = QStringLiteral("%1").arg(sim.cfg.recCounter, 3, 16, QLatin1Char('0')).toUpper();
        EXPECT_EQ(rig.DataPath().toStdString(),
                  (rig.prj + "M/M" + serial + "/" + counter + "/DM" + serial + counter + ".MDL").toStdString());
        EXPECT_TRUE(QFileInfo::exists(rig.prj + "M/M" + serial + "/AM" + serial + counter + ".DEV"));
        EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(sim.records));
        const uint32_t first = sim.RecordTime(0), last = sim.RecordTime(size_t(sim.NumRecords() - 1));
        EXPECT_EQ(FileLogTimes(rig.LogPath()), LogTimes(sim, first, last));
        // Nothing left behind beside the main files and the graph list.
        QStringList names = QDir(QFileInfo(rig.DataPath()).path()).entryList(QDir::Files);
        names.sort();
        EXPECT_EQ(names, (QStringList{"DM" + serial + counter + ".MDL", "GM" + serial + counter + ".JSON",
                                      "LM" + serial + counter + ".LOG"}));
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();

        // All data once more: merged, not appended.
        const QByteArray data = ReadAll(rig.DataPath()), log = ReadAll(rig.LogPath());
        f.RecReadExecute(first, last);
        ASSERT_TRUE(rig.WaitReads(2));
        EXPECT_EQ(ReadAll(rig.DataPath()), data);
        EXPECT_EQ(ReadAll(rig.LogPath()), log);
        EXPECT_FALSE(f.IsNewCmdPending);

        // New records on the logger are fetched at status time.
        rig.server.sim.AddRecords(5);
        ASSERT_TRUE(rig.WaitReads(3));
        EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(sim.records));
        EXPECT_TRUE(f.Pages->isTabVisible(f.Pages->indexOf(f.TabTable)));
        // Shown when its tab is chosen (not painted over the page in front).
        QWidget *front = f.Pages->currentWidget();
        f.Pages->setCurrentWidget(f.TabTable);
        EXPECT_TRUE(f.GridDTA->isVisible());
        f.Pages->setCurrentWidget(front);
        EXPECT_EQ(f.GridDTA->RowCount(), sim.NumRecords() + 1);
        EXPECT_FALSE(f.GridLOG->isHidden());
        EXPECT_TRUE(f.LblNoEntries->isHidden());
        EXPECT_EQ(f.GridLOG->rowCount(), int(LogTimes(sim, 0, sim.RecordTime(size_t(sim.NumRecords() - 1))).size()));
        // The user ids ("##" for none) fit their column: not cut to an ellipsis.
        {
            int id = -1;
            for (int c = 0; c < f.GridLOG->columnCount(); ++c)
                if (f.GridLOG->horizontalHeaderItem(c) &&
                    f.GridLOG->horizontalHeaderItem(c)->text() == QLatin1String("ID"))
                    id = c;
            ASSERT_GE(id, 0);
            const int margins =
                2 * (f.GridLOG->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, f.GridLOG) + 1);
            for (int r = 0; r < f.GridLOG->rowCount(); ++r) {
                const QString t = f.GridLOG->item(r, id) ? f.GridLOG->item(r, id)->text() : QString();
                EXPECT_LE(f.GridLOG->fontMetrics().horizontalAdvance(t) + margins, f.GridLOG->columnWidth(id))
                    << r << " " << t.toStdString();
            }
        }

        // Reconnecting reads nothing new.
        f.ActConnect->trigger();
        ASSERT_TRUE(rig.ConnectAndWait());
        ASSERT_TRUE(rig.WaitRounds(2));
        EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(sim.records));
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();

        // The trace names every read with its time.
        const QByteArray trc = ReadAll(f.Trace->GetFullPath());
        EXPECT_TRUE(trc.contains("[KVRead] OK fActTime = "));
        EXPECT_TRUE(trc.contains("MainDTA.Path="));
    }
}

TEST(MultiRead, AFailedReadKeepsWhatArrivedAndStopsAutomaticReading) {
    ReadRig rig(MdlFirmware::Classic, 200);
    // A record packet sent twice does not move the read on: it fails.
    rig.server.sim.faults.push_back({133, MdlFault::Repeat, 8});
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    TMainForm &f = *rig.form;
    EXPECT_TRUE(rig.messages[0].contains(LangText("automatische Aktualisierung", "automatic updating")));
    EXPECT_TRUE(f.IsAutoReadError);
    const QByteArray data = ReadAll(rig.DataPath());
    EXPECT_GT(data.size(), 0);
    EXPECT_EQ(data, Bytes(rig.server.sim.records).left(data.size()));
    // The cycle goes on, but no status result starts another read.
    rig.server.sim.faults.clear();
    const int reads = f.ReadCount;
    ASSERT_TRUE(rig.WaitRounds(3));
    EXPECT_EQ(f.ReadCount, reads);
    EXPECT_TRUE(f.IsConnected);
    EXPECT_EQ(rig.messages.size(), 1);

    // Until the next connection.
    f.ActConnect->trigger();
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_TRUE(rig.WaitReads(reads + 1));
    EXPECT_FALSE(f.IsAutoReadError);
    EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(rig.server.sim.records));
}

// A long download shows its progress and can be cancelled: what arrived is
// kept and merged, the actual files are gone, the value cycle goes on,
// automatic reading waits, and a read on request brings the rest.
TEST(MultiRead, LongReadShowsItsProgressAndCancelKeepsWhatArrived) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        ReadRig rig(fw, 3000);
        rig.server.replyDelayMs = 25; // a slow line
        TMainForm &f = *rig.form;
        f.ReadDlgDelayMs = 0;
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return f.ReadDlg && f.ReadDlg->isVisible() && f.ReadMD.Count >= 400; }, kWaitMs));
        MultiV2::TReadProgressDlgForm &dlg = *f.ReadDlg;
        EXPECT_FALSE(dlg.LabelFrom->text().isEmpty());
        EXPECT_FALSE(dlg.LabelActTime->text().isEmpty());
        EXPECT_NE(dlg.LabelRecords->text(), QStringLiteral("0"));
        EXPECT_GT(dlg.Percent(), 0);
        EXPECT_LT(dlg.Percent(), 100);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.LabelSpeed->text().isEmpty(); }, kWaitMs));
        EXPECT_GT(dlg.RecordsPerSecond(), 0.0);
        const int reads = f.ReadCount;
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
        EXPECT_EQ(f.ReadCount, reads + 1);
        EXPECT_FALSE(f.ReadMD.Enabled);
        EXPECT_FALSE(dlg.isVisible());
        ASSERT_EQ(rig.messages.size(), 1);
        EXPECT_TRUE(rig.messages[0].startsWith(LangText("Auslesen wurde abgebrochen", "Reading was canceled")));

        // Merged: whole records, the logger's first ones, nothing in the
        // actual files.
        const QByteArray data = ReadAll(rig.DataPath());
        const int rs = rig.server.sim.RecSizeWithT();
        EXPECT_EQ(data.size() % rs, 0);
        EXPECT_GE(data.size() / rs, 400);
        EXPECT_LT(data.size() / rs, rig.server.sim.NumRecords());
        EXPECT_EQ(data, Bytes(rig.server.sim.records).left(data.size()));
        EXPECT_FALSE(QFileInfo::exists(f.Files.ActualDTA.Path()));
        EXPECT_FALSE(QFileInfo::exists(f.Files.ActualLOG.Path()));
        EXPECT_EQ(f.GridDTA->RowCount(), data.size() / rs + 1);

        // The cycle goes on without reading again by itself.
        rig.server.replyDelayMs = 0;
        ASSERT_TRUE(rig.WaitRounds(3));
        EXPECT_EQ(f.ReadCount, reads + 1);
        EXPECT_TRUE(f.IsConnected);
        EXPECT_TRUE(f.Acts.RecRead->isEnabled());

        // Read data (F4), new data: the rest.
        rig.messages.clear();
        f.RecReadExecute(f.Files.MainDTA.Last() + 1, f.MDL.TIME.Last);
        ASSERT_TRUE(rig.WaitReads(reads + 2));
        EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(rig.server.sim.records));
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();
    }
}

TEST(MultiRead, ConnectionLostMidReadKeepsWholeRecords) {
    ReadRig rig(MdlFirmware::Classic, 300);
    rig.server.sim.faults.push_back({133, MdlFault::Disconnect, 1});
    rig.form->ActConnect->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    TMainForm &f = *rig.form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsConnected; }, kWaitMs));
    EXPECT_FALSE(f.ReadMD.Enabled);
    const int rs = rig.server.sim.RecSizeWithT();
    const QByteArray data = ReadAll(rig.DataPath().isEmpty() ? QString() : rig.DataPath());
    // Whatever arrived is merged; only whole records.
    const QString dir = rig.prj + "M/";
    QStringList mdl;
    for (const QString &s : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &c : QDir(dir + s).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString &n : QDir(dir + s + "/" + c).entryList(QDir::Files))
                mdl << dir + s + "/" + c + "/" + n;
    for (const QString &p : mdl) {
        EXPECT_FALSE(p.endsWith(".TMP")) << p.toStdString();
        if (p.endsWith(".MDL")) {
            const QByteArray b = ReadAll(p);
            EXPECT_EQ(b.size() % rs, 0);
            EXPECT_EQ(b, Bytes(rig.server.sim.records).left(b.size()));
        }
    }
    (void)data;

    // Connected again, the read completes without doubling anything.
    rig.messages.clear();
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_TRUE(rig.WaitReads(1));
    EXPECT_EQ(ReadAll(rig.DataPath()), Bytes(rig.server.sim.records));
}

TEST(MultiRead, LoggerFilesAreCopiedAndErased) {
    ReadRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.ConnectAndWait());
    ASSERT_TRUE(rig.WaitReads(1));
    TMainForm &f = *rig.form;
    auto &files = rig.server.sim.cfg.files;
    // After the read the commands are back.
    EXPECT_TRUE(f.ActConnect->isEnabled());
    EXPECT_TRUE(f.ActRecRead->isEnabled());

    // The graph list: written beside the data and sent back with its job.
    std::vector<TKVGraphElemMDL> list;
    ASSERT_TRUE(LoadGrpFromXml(f.Files.sRootPathGRP, list));
    EXPECT_EQ(list.size(), rig.server.sim.cfg.graph.size());
    f.IsGrpListChanged = true;
    f.GraphSaveExecute();
    EXPECT_FALSE(f.ActConnect->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsNewCmdPending; }, kWaitMs));
    EXPECT_FALSE(f.IsGrpListChanged);
    EXPECT_TRUE(f.ActConnect->isEnabled());
    bool sent = false;
    for (const auto &r : rig.server.sim.received)
        sent |= r.first == kCmdGraphDesktopWrite && r.second.size() == list.size() * kGraphItemSize;
    EXPECT_TRUE(sent);
    EXPECT_TRUE(f.sRootPathMDLLOG.startsWith(rig.prj + "MDL"));
    f.ActLogFileRefresh->trigger();
    EXPECT_TRUE(f.IsNewCmdPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.sRootPathMDLLOG) && !f.IsNewCmdPending; }, kWaitMs));
    EXPECT_EQ(ReadAll(f.sRootPathMDLLOG), Bytes(files["system.log"]));
    EXPECT_FALSE(f.MemoMdlLog->toPlainText().isEmpty());

    // The recording description by its job.
    f.IsNewCmdPending = true; // kept from the status flush
    f.ExecMD.Insert(44);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(f.sRootPathRECXML); }, kWaitMs));
    EXPECT_EQ(ReadAll(f.sRootPathRECXML), Bytes(files["record.xml"]));

    // Erasing asks first; Yes erases the logger's log and the local copy.
    rig.answer = mrYes;
    f.ActLogFileErase->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(f.sRootPathMDLLOG); }, kWaitMs));
    EXPECT_TRUE(f.MemoMdlLog->toPlainText().isEmpty());
    EXPECT_EQ(rig.messages.size(), 1);
    bool erased = false;
    for (const auto &r : rig.server.sim.received)
        erased |= r.first == 83;
    EXPECT_TRUE(erased);

    // A missing logger log: the refresh ends with its message, the memo as it was.
    rig.messages.clear();
    rig.answer = mrOk;
    files.erase("system.log");
    f.ActLogFileRefresh->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(rig.messages[0].contains("mdl.log"));
    EXPECT_TRUE(f.MemoMdlLog->toPlainText().isEmpty());
    EXPECT_TRUE(f.IsConnected);
}

} // namespace

namespace {

TEST(MultiRead, ProbeSettingsReadBackAndARefusedReadChangesNothing) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        ReadRig rig(fw);
        ASSERT_TRUE(rig.ConnectAndWait());
        ASSERT_TRUE(rig.WaitReads(1));
        TMainForm &f = *rig.form;
        auto &slot = rig.server.sim.cfg.pbSlots[0];
        // Probe settings and sensor options of slot 0 changed on the logger.
        slot.name = "Renamed";
        slot.sensors[0].prec = 4;
        f.PBIndexMemory = 0;
        f.IsNewCmdPending = true;
        f.ExecMD.Flush();
        f.ExecMD.Insert(31);
        f.ExecMD.Insert(24);
        f.ExecMD.Insert(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsNewCmdPending; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.MDL.PB[0].SEN[0].READ.iPrec == 4; }, kWaitMs));
        {
            const QByteArray trc = ReadAll(f.Trace->GetFullPath());
            const qsizetype at = trc.indexOf("failed");
            EXPECT_LT(at, 0) << trc.mid(std::max<qsizetype>(0, at - 400), 500).toStdString();
        }
        EXPECT_EQ(f.MDL.PB[0].READ.Name, "Renamed");
        EXPECT_EQ(f.ProbePage->LabelPBi8144Name->text(), "Renamed");
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();

        // A refused read: nothing of the refusal lands in the image, no
        // message, and the cycle goes on.
        f.MDL.PB[0].SEN[0].READ.iPrec = 7;
        f.MDL.PB[0].READ.Name = "Kept";
        rig.server.sim.faults.push_back({52, MdlFault::Nak, 1});
        rig.server.sim.faults.push_back({f.MDL.MAIN.bV3xx ? 164 : 64, MdlFault::Nak, 1});
        const int values = f.ValueCount;
        f.IsNewCmdPending = true;
        f.ExecMD.Flush();
        f.ExecMD.Insert(24);
        f.ExecMD.Insert(31);
        f.ExecMD.Insert(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.ValueCount > values + 1; }, kWaitMs));
        EXPECT_EQ(f.MDL.PB[0].SEN[0].READ.iPrec, 7);
        EXPECT_EQ(f.MDL.PB[0].READ.Name, "Kept");
        EXPECT_TRUE(f.IsConnected);
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();
        EXPECT_TRUE(ReadAll(f.Trace->GetFullPath()).contains("Read PB iOptions I8144 failed"));
    }
}

} // namespace
