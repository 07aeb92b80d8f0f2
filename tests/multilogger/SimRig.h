#pragma once
// The main window started against the simulated logger through the real
// socket; message boxes are answered by the rig and kept.

#include "programs/multilogger/MainUnit.h"
#include "tests/sim/MdlSimServer.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace mltest {

// Generous: the machine running the tests may be loaded.
inline constexpr int kWaitMs = 120000;

struct Rig {
    limnoro::sim::MdlSimServer server;
    std::unique_ptr<MultiV2::TMainForm> form;
    QStringList messages;
    int answer = mrOk;

    explicit Rig(limnoro::sim::MdlFirmware fw, const QStringList &extra = {}, int records = 20)
    {
        limnoro::sim::MakeDemoLogger(server.sim, fw, 2, 2, 1, records);
        server.sim.cfg.pin = "9876";
        EXPECT_TRUE(server.Listen());
        Start(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port())} + extra);
    }
    void Start(const QStringList &args)
    {
        form = std::make_unique<MultiV2::TMainForm>(args);
        form->OnMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return answer;
        };
        form->show();
    }
    bool ConnectAndWait()
    {
        form->ActConnect->trigger();
        return QTest::qWaitFor([&] { return form->IsConnected && !form->IsFirstCall; }, kWaitMs);
    }
};

} // namespace mltest
