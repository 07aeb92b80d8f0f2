#pragma once
// A probe program's main window (the probe program or Pellam) against the
// simulated probe through the real serial driver: the probe on a
// pseudo-terminal that COM1 points at, an isolated home and a project
// folder. A fixture derives from it with the program's window type and
// makes its probe in MakeProbe; messages are collected and answered with
// `answer`, not shown.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"

#include <QDir>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace limnoro::sim {

template <class TForm> class SimProbeProgram : public ::testing::Test {
protected:
    // The simulated probe, before its port opens.
    virtual void MakeProbe(SimProbe &aProbe) = 0;

    void SetUp() override {
        CachedLanguage = kLangEnglish;
        MakeProbe(port.Probe());
        ASSERT_TRUE(port.Start()) << port.Error();
        StoreComPortPath("COM1", QString::fromStdString(port.Path()));
        project = home.path("project/");
        QDir().mkpath(project);
    }
    void TearDown() override {
        main.reset();
        port.StopPort();
        CachedLanguage = kLangUnknown;
    }

    // A recorded history of aRecords minutes that ended ten minutes ago, so
    // records added later lie in the past too; the first control entry
    // starts with it.
    static void FillRecentHistory(SimProbe &p, int aRecords) {
        const uint32_t now = p.Now();
        p.cfg.recStart = now - uint32_t(aRecords + 10) * 60;
        p.cfg.ctrl[0].start = p.cfg.recStart;
        p.FillHistory(aRecords, p.cfg.recStart, 60, 0);
    }

    // The window with the command line (and the project), shown.
    TForm &Start(QStringList args) {
        args << "PRJROOT=" + project;
        main = std::make_unique<TForm>(args);
        main->OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answer;
        };
        main->show();
        return *main;
    }

    bool WaitConnected(int aMs) {
        return QTest::qWaitFor([this] { return main->IsConnected; }, aMs);
    }

    // The user's language as the window reads it at its start (the setup
    // key's value), for the window started next.
    static void UseLanguage(int aLang) {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        if (reg.OpenKey(QString::fromLatin1(kLanguageKey), true))
            reg.WriteInteger(QString::fromLatin1(kLanguageValue), aLang == kLangEnglish ? 1 : 0);
        CachedLanguage = aLang;
    }

    limnoro::test::IsolatedHome home;
    SimProbePort port;
    std::unique_ptr<TForm> main;
    QStringList messages;
    int answer = mrOk;
    QString project;
};

} // namespace limnoro::sim
