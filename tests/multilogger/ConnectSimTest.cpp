// The main window against the simulated logger through the real socket:
// connect, query, the value/status cycle, and the ways a connection ends.

#include "base/KVLocalization.h"
#include "base/KVTrace.h"
#include "programs/multilogger/MainUnit.h"
#include "tests/multilogger/SimRig.h"
#include "tests/sim/MdlSimServer.h"

#include <QAction>
#include <QListWidget>
#include <QTableWidget>

#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/StatusPages.h"
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSimServer;
using MultiV2::TMainForm;

namespace {

using mltest::kWaitMs;
using mltest::Rig;

QString NotConnected() { return LangText("Nicht verbunden", "Not connected"); }

TEST(MultiConnect, QueryFillsImageThenValuesAndStatusAlternate) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        Rig rig(fw, {QStringLiteral("TRACE=8")});
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        TMainForm &f = *rig.form;
        const auto &c = rig.server.sim.cfg;
        EXPECT_EQ(f.MDL.MAIN.iSerialID, c.serialId);
        EXPECT_EQ(f.MDL.MAIN.iTypeID, c.typeId);
        EXPECT_EQ(f.MDL.MAIN.iNumOfAI, int(c.ai.size()));
        EXPECT_EQ(f.MDL.MAIN.iNumOfPB, c.numPB);
        EXPECT_EQ(f.MDL.MODEM.sPIN, QStringLiteral("9876")); // the PIN did cross the link
        EXPECT_EQ(f.LblState->text(), LangText("Verbunden", "Connected"));
        EXPECT_TRUE(f.LblIdent->text().contains(QString::number(c.serialId)));
        // The overview's header: serial number, name, recording status.
        EXPECT_TRUE(f.HeaderHPC->isVisibleTo(&f));
        EXPECT_EQ(f.HeaderHPC->LabelTabHPCSerID->text(), QString::number(c.serialId));
        EXPECT_EQ(f.HeaderHPC->LabelTabHPCNameID2->text(), QString::fromStdString(c.nameId));
        EXPECT_EQ(f.HeaderHPC->PanelTabHPCStatus->text(), RecStatusToText(c.recStatus));
        EXPECT_EQ(f.HeaderHPC->LabelTabHPCRecName->text(), QString::fromStdString(c.recName));
        EXPECT_EQ(f.HeaderHPC->PanelTabHPCStatus->palette().color(QPalette::Window),
                  MultiV2::StatusColours(c.recStatus).second);
        EXPECT_TRUE(f.LblTarget->text().contains(QStringLiteral("127.0.0.1 [%1]").arg(rig.server.Port())));
        // Pages filled from the logger: its identity, inputs and probes.
        EXPECT_EQ(f.LoggerPage->LabelTabMDLSerID->text(), QString::number(c.serialId));
        EXPECT_EQ(f.GridAI->rowCount(), int(c.ai.size()) + 1);
        EXPECT_EQ(f.GridDI->rowCount(), int(c.di.size()) + 1);
        EXPECT_EQ(f.ProbePage->ListBoxPBi8144->count(), int(c.numPB));
        EXPECT_EQ(f.ProbePage->LabelPBi8144Name->text(), QString::fromStdString(c.pbSlots[0].name));

        // Each value result queues the status and each status result the
        // values. Once the first status has cleared the queue, never more
        // than one of them waits, whenever one looks (a read the status
        // found due may wait beside it).
        int mostPolls = 0;
        const int statuses = f.StatusCount;
        auto pollsQueued = [&] {
            int n = 0;
            for (int i = 0; i < f.ExecMD.NumOfItem; ++i) {
                const int what = f.ExecMD.Items[size_t((f.ExecMD.OutPtr + i) % kExecQueueSize)].What;
                n += what == LoggerJobs::kJobValue || what == LoggerJobs::kJobStatus;
            }
            return n;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (f.StatusCount > statuses)
                    mostPolls = std::max(mostPolls, pollsQueued());
                return f.ValueCount >= 3 && f.StatusCount >= statuses + 2;
            },
            kWaitMs));
        EXPECT_LE(std::abs(f.ValueCount - f.StatusCount), 1);
        EXPECT_LE(mostPolls, 1) << "the cycle piles up jobs";
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(" | ").toStdString();

        // Received bytes are traced, the modem PIN never in the clear.
        const QString path = f.Trace->GetFullPath();
        EXPECT_TRUE(path.endsWith(QStringLiteral("LimnoroNG.MultiV2.trc")));
        QFile trc(path);
        ASSERT_TRUE(trc.open(QIODevice::ReadOnly));
        const QByteArray text = trc.readAll();
        EXPECT_TRUE(text.contains("REC: "));
        EXPECT_TRUE(text.contains("SND: "));
        EXPECT_TRUE(text.contains("[KVStatus]"));
        EXPECT_TRUE(text.contains("Commandline params:"));
        EXPECT_TRUE(text.contains("  IP=127.0.0.1"));
        EXPECT_FALSE(text.contains("39 38 37 36")) << "PIN in the trace";

        f.ActConnect->trigger(); // F2 again ends the connection
        EXPECT_FALSE(f.IsConnected);
        EXPECT_EQ(f.LblState->text(), NotConnected());
    }
}

// Started with a logger's address, as the hub starts it, the program shows
// the address and "Not connected" and waits for Connect: the first request
// the logger sees is the identity request of the query Connect starts.
TEST(MultiConnect, StartedWithAnAddressWaitsForConnect) {
    Rig rig(MdlFirmware::V3);
    TMainForm &f = *rig.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.LblState->text(), NotConnected());
    EXPECT_TRUE(f.LblTarget->text().contains(QStringLiteral("127.0.0.1 [%1]").arg(rig.server.Port())));
    EXPECT_FALSE(f.IsConnected);
    EXPECT_TRUE(f.ActConnect->isEnabled());
    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    ASSERT_FALSE(rig.server.sim.received.empty());
    EXPECT_EQ(rig.server.sim.received.front().first, 0);
}

TEST(MultiConnect, RemoteCloseEndsConnectionNamingTheAddress) {
    Rig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.ConnectAndWait());
    TMainForm &f = *rig.form;
    rig.server.DropAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsConnected; }, kWaitMs));
    EXPECT_EQ(f.LblState->text(), NotConnected());
    EXPECT_FALSE(f.TimExec.isActive());
    EXPECT_TRUE(f.LblIdent->text().isEmpty());
    ASSERT_EQ(rig.messages.size(), 1);
    EXPECT_TRUE(rig.messages[0].contains(QStringLiteral("127.0.0.1 [%1]").arg(rig.server.Port())));
    EXPECT_TRUE(f.ActConnect->isEnabled());

    // And the window connects again afterwards.
    rig.messages.clear();
    const int values = f.ValueCount;
    ASSERT_TRUE(rig.ConnectAndWait());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.ValueCount > values; }, kWaitMs));
}

TEST(MultiConnect, RefusedConnectionAndServiceModeEndWithTheirMessages) {
    {
        // A port nobody listens on.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        std::unique_ptr<TMainForm> f = std::make_unique<TMainForm>(
            QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(port)});
        QStringList messages;
        f->OnMessage = [&](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return mrOk;
        };
        f->show();
        f->ActConnect->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kWaitMs));
        EXPECT_TRUE(messages[0].contains(QStringLiteral("127.0.0.1"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::number(port)));
        EXPECT_FALSE(f->IsConnected);
        EXPECT_FALSE(f->IsFirstCall);
        EXPECT_EQ(f->LblState->text(), NotConnected());
        EXPECT_TRUE(f->ActConnect->isEnabled());
    }
    {
        Rig rig(MdlFirmware::Classic);
        rig.server.sim.cfg.serviceMode = true;
        rig.form->ActConnect->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
        EXPECT_TRUE(rig.messages[0].contains(QStringLiteral("KVMDLDiag")));
        EXPECT_FALSE(rig.form->IsConnected);
        EXPECT_EQ(rig.form->LblState->text(), NotConnected());
    }
}

TEST(MultiConnect, ExpectedIdentityChecked) {
    {
        // The hub names the logger: its replies carry that id and are taken.
        Rig rig(MdlFirmware::V3, {QStringLiteral("ID=1234"), QStringLiteral("TYPE=58"), QStringLiteral("ADMIN=TRUE")});
        EXPECT_FALSE(rig.form->IsLocal);
        EXPECT_TRUE(rig.form->SPkt.CheckID);
        ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
        EXPECT_EQ(rig.form->MDL.MAIN.iSerialID, 1234);

        QFile log(rig.form->Log->GetFullPath());
        EXPECT_TRUE(rig.form->Log->GetFullPath().endsWith(QStringLiteral("limnoro.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        EXPECT_TRUE(text.contains("started at"));
        EXPECT_TRUE(text.contains("ADMIN=TRUE"));
        EXPECT_TRUE(text.contains("Connected to MDL ["));
    }
    {
        // Another logger answers at that address: nothing is taken from it.
        Rig rig(MdlFirmware::V3, {QStringLiteral("ID=999"), QStringLiteral("TYPE=58")});
        rig.form->ActConnect->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
        EXPECT_NE(rig.form->MDL.MAIN.iSerialID, 1234);
        EXPECT_FALSE(rig.form->IsConnected);
        EXPECT_EQ(rig.form->LblState->text(), NotConnected());
    }
}

TEST(MultiConnect, UnansweredValuesAskRetryOrEnd) {
    Rig rig(MdlFirmware::Classic);
    ASSERT_TRUE(rig.ConnectAndWait());
    TMainForm &f = *rig.form;
    int answer = mrRetry;
    rig.form->OnMessage = [&](const QString &t, TMsgDlgType, TMsgDlgButtons) {
        rig.messages << t;
        return answer;
    };
    using limnoro::sim::MdlFault;
    // The analog values of the running connection go unanswered once.
    rig.server.sim.faults.push_back({40, MdlFault::Silence, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(rig.messages[0].contains(LangText("unterbrochen", "interrupted")));
    // Retry on a live socket: the cycle goes on.
    const int values = f.ValueCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.ValueCount > values + 1; }, kWaitMs));
    EXPECT_TRUE(f.IsConnected);

    // OK ends the connection.
    answer = mrOk;
    rig.messages.clear();
    rig.server.sim.faults.push_back({40, MdlFault::Silence, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsConnected; }, kWaitMs));
    EXPECT_EQ(rig.messages.size(), 1);
    EXPECT_EQ(f.LblState->text(), NotConnected());
    EXPECT_FALSE(f.TimExec.isActive());
}

} // namespace
