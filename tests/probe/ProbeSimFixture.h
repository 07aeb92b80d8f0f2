#pragma once
// The probe program against the simulated probe through the real serial
// driver: a KVL30 #200 with the demo sensors and a recorded history on a
// pseudo-terminal that COM1 points at, an isolated home and a project.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "programs/probe/MainUnit.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace probe_test {

using namespace Probe;
namespace sim = limnoro::sim;

inline constexpr int kFixtureWaitMs = 30000; // generous: CI runs loaded

class ProbeProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        CachedLanguage = kLangEnglish;
        sim::MakeDemoProbe(port.Probe());
        sim::SimProbe &p = port.Probe();
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        const uint32_t now = p.Now();
        // The history ends ten minutes ago, so records added later lie in the past too.
        p.cfg.recStart = now - (kRecords + 10) * 60;
        p.cfg.ctrl[0].start = p.cfg.recStart;
        p.FillHistory(kRecords, p.cfg.recStart, 60, 0);
        ASSERT_TRUE(port.Start()) << port.Error();
        StoreComPortPath("COM1", QString::fromStdString(port.Path()));
        project = home.path("project/");
        QDir().mkpath(project);
    }
    void TearDown() override
    {
        main.reset();
        port.StopPort();
        CachedLanguage = kLangUnknown;
    }

    // The window with the command line; messages are collected, not shown.
    TMainForm &Start(QStringList args)
    {
        args << "PRJROOT=" + project;
        main = std::make_unique<TMainForm>(args);
        main->OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return mrOk;
        };
        main->show();
        return *main;
    }

    bool WaitConnected()
    {
        return QTest::qWaitFor([this] { return main->IsConnected; }, kFixtureWaitMs);
    }

    static constexpr int kRecords = 300;
    limnoro::test::IsolatedHome home;
    sim::SimProbePort port;
    std::unique_ptr<TMainForm> main;
    QStringList messages;
    QString project;
};

} // namespace probe_test
