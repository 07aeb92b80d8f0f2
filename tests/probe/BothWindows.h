#pragma once
// The two probe windows, the probe program's and Pellam's, each against its
// simulated probe through the real serial driver (tests/sim/
// SimProbeProgramFixture.h). A typed test runs once per window: what the
// shared frame does alike is tested alike; what the programs word or decide
// apart comes from the window's traits below.

#include "base/KVComPorts.h"
#include "devicedb/KVDbsModule.h"
#include "programs/pellam/CommandLine.h"
#include "programs/pellam/MainUnit.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/Tools.h"
#include "programs/probe/CommandLine.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/Tools.h"
#include "tests/sim/SimProbeProgramFixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace both_test {

namespace sim = limnoro::sim;

inline constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded
inline constexpr int kReadWaitMs = 60000;

// The probe program with a KVL30: four sensors, a datum (ROK and GOK) and
// periodic reads.
struct ProbeWindow {
    using Form = Probe::TMainForm;
    using Options = Probe::TOptionsEnv;
    static constexpr const char *Name = "Probe";
    static constexpr const char *Model = "KVL30";
    static constexpr int TypeID = 3;
    static constexpr const char *OtherModel = "KVP10"; // a model the program does not take
    static constexpr const char *Folder = "L/L00C8/";
    static constexpr bool HasDatum = true;
    static constexpr bool ReadsPeriodically = true;
    static const char *Key() { return Probe::kProbeKey; }
    static void MakeProbe(sim::SimProbe &p) {
        sim::MakeDemoProbe(p);
        p.cfg.typeId = TypeID;
    }
    static void Parse(const QStringList &aArgs, TDevCommandLine &aLine) { Probe::GetCommandLineParams(aArgs, aLine); }
    static int ModelCode(const QString &aCode) { return Probe::ModelCodeToTypeID(aCode); }
    static TDevConnectMode Decide(const TDevCommandLine &aLine, int aPort, TKVDbsModul *aDbs) {
        return ::DecideConnectMode(aLine, aPort, aDbs, Probe::IsSupportedTypeID);
    }
};

// Pellam with its KVP10: level and temperature, no datum, no periodic reads.
struct PellamWindow {
    using Form = Pellam::TMainForm;
    using Options = Pellam::TOptionsEnv;
    static constexpr const char *Name = "Pellam";
    static constexpr const char *Model = "KVP10";
    static constexpr int TypeID = 9;
    static constexpr const char *OtherModel = "KVL30";
    static constexpr const char *Folder = "B/B00C8/";
    static constexpr bool HasDatum = false;
    static constexpr bool ReadsPeriodically = false;
    static const char *Key() { return Pellam::kPellamKey; }
    static void MakeProbe(sim::SimProbe &p) { sim::MakePellamProbe(p); }
    static void Parse(const QStringList &aArgs, TDevCommandLine &aLine) { Pellam::GetCommandLineParams(aArgs, aLine); }
    static int ModelCode(const QString &aCode) { return Pellam::ModelCodeToTypeID(aCode); }
    static TDevConnectMode Decide(const TDevCommandLine &aLine, int aPort, TKVDbsModul *aDbs) {
        return ::DecideConnectMode(aLine, aPort, aDbs, Pellam::IsSupportedTypeID);
    }
};

using Windows = ::testing::Types<ProbeWindow, PellamWindow>;

struct WindowName {
    template <class W> static std::string GetName(int) { return W::Name; }
};

// The window's simulated probe #200 with a recorded history.
template <class W> class BothWindows : public sim::SimProbeProgram<typename W::Form> {
protected:
    using Form = typename W::Form;

    void MakeProbe(sim::SimProbe &p) override {
        W::MakeProbe(p);
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        this->FillRecentHistory(p, kRecords);
    }

    bool WaitConnected() { return sim::SimProbeProgram<Form>::WaitConnected(kConnectWaitMs); }
    // The automatic first read has ended and the queue runs on.
    bool WaitFirstRead() {
        return QTest::qWaitFor(
            [this] {
                return this->main->Files.MainDataReady() && !this->main->IsReadDirect && !this->main->Exec.IsLocked &&
                       this->main->IsGraphView;
            },
            kReadWaitMs);
    }
    // Nothing waits in the queue beyond the probe program's polling.
    bool WaitQuiet() {
        return QTest::qWaitFor(
            [this] {
                const auto &e = this->main->Exec;
                return !e.IsLocked && !this->main->KeepDisabled &&
                       (W::ReadsPeriodically || (!e.IsPending && e.NumOfItem == 0));
            },
            kReadWaitMs);
    }
    // Nothing runs or waits in the queue at all: what a window without a
    // probe settles to.
    bool WaitIdle() {
        return QTest::qWaitFor(
            [this] {
                const auto &e = this->main->Exec;
                return !e.IsLocked && !e.IsPending && e.NumOfItem == 0;
            },
            kReadWaitMs);
    }
    int Requests() {
        return this->port.Locked([](sim::SimProbe &p) { return int(p.commandLog.size()); });
    }
    void WriteSetup(const char *aName, int aValue);
    void WriteProgram(const char *aName, bool aValue);

    static constexpr int kRecords = 300;
};

template <class W> void BothWindows<W>::WriteSetup(const char *aName, int aValue) {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeSetupKey), true));
    reg.WriteInteger(QString::fromLatin1(aName), aValue);
}

template <class W> void BothWindows<W>::WriteProgram(const char *aName, bool aValue) {
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
    ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(W::Key()), true));
    reg.WriteBool(QString::fromLatin1(aName), aValue);
}

inline QByteArray FileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray Bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// A device database with the access point on port aCom and the probe #200
// of the type given on it; the indexes the hub would pass.
inline std::pair<int, int> MakeBusDatabase(const QString &aSetupFolder, int aTypeID, int aCom = 1) {
    QDir().mkpath(aSetupFolder);
    TKVDbsModul db;
    db.LoadFromFile(aSetupFolder);
    TClientDataSet *ap = db.APDataSet;
    ap->Append();
    ap->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
    ap->FieldByName("AccessTypeStr")->SetAsString("RS485");
    ap->FieldByName("AccessCOMPort")->SetAsInteger(aCom);
    ap->FieldByName("bScheduler")->SetAsBoolean(false);
    ap->Post();
    const int apIndex = ap->FieldByName("Index")->AsInteger();
    TClientDataSet *dev = db.DEVDataSet;
    dev->Append();
    dev->FieldByName("TypeID")->SetAsInteger(aTypeID);
    dev->FieldByName("SerialID")->SetAsInteger(200);
    dev->FieldByName("AccessPoint")->SetAsInteger(apIndex);
    dev->FieldByName("AccessType")->SetAsInteger(kAccessTypeLocal);
    dev->Post();
    const int devIndex = dev->FieldByName("Index")->AsInteger();
    db.SaveToFile();
    return {devIndex, apIndex};
}

} // namespace both_test

// Texts in the test output as text.
inline void PrintTo(const QString &aText, std::ostream *aOut) { *aOut << '"' << aText.toStdString() << '"'; }
