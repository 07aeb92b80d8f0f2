#pragma once
// The main window started against the simulated logger through the real
// socket; message boxes are answered by the rig and kept.

#include "mdl/KVMake_MDLV2.h"
#include "programs/multilogger/MainUnit.h"
#include "tests/common/InOrder.h"
#include "tests/sim/MdlSimServer.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mltest {

// Generous: the machine running the tests may be loaded.
inline constexpr int kWaitMs = 120000;

// Times of the log items of a log file's bytes, in file order.
inline std::vector<uint32_t> FileLogTimes(const QByteArray &aBytes) {
    std::vector<uint32_t> out;
    for (qsizetype i = 0; i + 32 <= aBytes.size(); i += 32) {
        uint32_t t = 0;
        for (int k = 3; k >= 0; --k)
            t = t << 8 | uint8_t(aBytes[i + k]);
        out.push_back(t & 0x7FFFFFFF);
    }
    return out;
}

struct Rig {
    limnoro::sim::MdlSimServer server;
    std::unique_ptr<MultiV2::TMainForm> form;
    QStringList messages;
    int answer = mrOk;

    explicit Rig(limnoro::sim::MdlFirmware fw, const QStringList &extra = {}, int records = 20) {
        limnoro::sim::MakeDemoLogger(server.sim, fw, 2, 2, 1, records);
        server.sim.cfg.pin = "9876";
        EXPECT_TRUE(server.Listen());
        Start(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port())} + extra);
    }
    void Start(const QStringList &args) {
        form = std::make_unique<MultiV2::TMainForm>(args);
        form->OnMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return answer;
        };
        form->show();
    }
    bool ConnectAndWait() {
        form->ActConnect->trigger();
        return QTest::qWaitFor([&] { return form->IsConnected && !form->IsFirstCall; }, kWaitMs);
    }

    // The requests the logger received since Mark, by command.
    size_t mark = 0;
    void Mark() { mark = server.sim.received.size(); }
    std::vector<int> Since() const {
        std::vector<int> out;
        for (size_t i = mark; i < server.sim.received.size(); ++i)
            out.push_back(server.sim.received[i].first);
        return out;
    }
    bool Seen(int aCmd) const {
        const std::vector<int> s = Since();
        return std::find(s.begin(), s.end(), aCmd) != s.end();
    }
    // Waits until the logger has answered aRounds more status polls from
    // now on: whatever the window had queued has gone out before them, so
    // a request missing by then was never sent.
    bool PollsPass(int aRounds = 2) const {
        const size_t from = server.sim.received.size();
        return QTest::qWaitFor(
            [&] {
                int n = 0;
                for (size_t i = from; i < server.sim.received.size(); ++i)
                    n += server.sim.received[i].first == MDLV2::kCmdStatus ||
                         server.sim.received[i].first == MDLV2::kCmdStatusV3;
                return n >= aRounds;
            },
            kWaitMs);
    }
    // The commands appear in this order (others may lie between them).
    ::testing::AssertionResult InOrder(const std::vector<int> &aCmds) const {
        return limnoro::test::InOrder(Since(), aCmds);
    }
    // The data of the last such request since Mark (empty when none).
    const std::vector<uint8_t> &Data(int aCmd) const {
        for (size_t i = server.sim.received.size(); i-- > mark;)
            if (server.sim.received[i].first == aCmd)
                return server.sim.received[i].second;
        static const std::vector<uint8_t> none;
        return none;
    }
};

} // namespace mltest
