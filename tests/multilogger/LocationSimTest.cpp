// The measuring-point and datum commands of the main window against the
// simulated logger through the real socket: the jobs reach the logger in
// their order, the logger keeps what they wrote, the read after them brings
// it back into the image; a refused request ends in its message.

#include "base/EditValueDlg.h"
#include "base/KVLocalization.h"
#include "mdl/KVMake_MDLV2.h"
#include "programs/multilogger/LocationHPCDlg.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/Strings.h"
#include "tests/multilogger/SimRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStatusBar>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using mltest::Rig;
using namespace MDLV2;

namespace {

// The tests run the main window's commands with its dialogs replaced by callbacks and then compare
// both ends, the simulator's slot or sensor data and the image in form->MDL. Changes to the
// simulated slot are made before Connect, so that the first read already brings them into the
// image. Mark is called right before a command, and Done then waits for the expected requests in
// their order. Where a write is expected, the comparisons follow Done, since the command returns
// while its requests are still under way.
struct LocRig : Rig {
    explicit LocRig(MdlFirmware fw, int aLevelSensorId = 16) : Rig(fw, {}, 0) {
        server.sim.cfg.pbSlots[0].sensors[0].sensorId = uint8_t(aLevelSensorId);
    }
    bool Connect() {
        if (!ConnectAndWait())
            return false;
        // Row 0 belongs to slot 0, whose simulator entry and PB[0] are what the tests compare.
        form->ProbePage->ListBoxPBi8144->setCurrentRow(0);
        return true;
    }
    // Until the sequence has ended and its requests were seen in this order.
    bool Done(const std::vector<int> &aCmds) {
        // The order is part of the awaited condition, so a form that is idle before its requests
        // were seen does not end the wait. On a timeout the result is false, which is why callers
        // assert it.
        return QTest::qWaitFor([&] { return !form->IsNewCmdPending && !form->KeepDisabled && InOrder(aCmds); },
                               kWaitMs);
    }
};

// The request codes of one firmware in the order a measuring-point command sends them: write, read
// back, then the measured values.
struct Firmware {
    MdlFirmware fw;
    int write, read, value;
    const char *name;
};
const Firmware kFirmwares[] = {
    {MdlFirmware::V3, kCmdPrbOptWriteV3, kCmdPrbOptReadV3, kCmdValuesV3, "V3"},
    {MdlFirmware::Classic, kCmdPrbOptWrite, kCmdPrbOptRead, kCmdValuesAI, "classic"},
};

// The measuring-point dialog run without showing it: a new name and top of
// casing; the ground level is left as read.
bool EnterLocation(TPbMDL &aProbe, const QString &aName, double aROK) {
    // aROK is in metres. The result is true in every case, so the form treats the dialog as
    // accepted.
    MultiV2::TLocationHPCDlgForm dlg;
    dlg.fTarget = &aProbe;
    // Takes the place of the value dialog that InputROK would open; it has to be set before that
    // call.
    dlg.OnValueDialog = [aROK](TKVEditValueDlgForm &d) {
        d.SetValue(aROK);
        return true;
    };
    // FormShow loads the probe's present data into the fields, so the target is set before it and
    // the new entries are made after it. In the other order the loaded data would replace them.
    dlg.FormShow();
    dlg.EditName->setText(aName);
    dlg.InputROK();
    dlg.done(mrOk);
    return true;
}

TEST(MultiLocation, MeasuringPointIsWrittenReadBackAndKeptByTheLogger) {
    for (const Firmware &f : kFirmwares) {
        SCOPED_TRACE(f.name);
        LocRig rig(f.fw);
        ASSERT_TRUE(rig.Connect());
        rig.form->OnLocationDialog = [](TPbMDL &p) { return EnterLocation(p, QStringLiteral("BRUNNEN 7"), 12.345); };
        rig.Mark();
        rig.form->SetLocationExecute();
        // Checked before any waiting: the list is already locked when the command returns, and it
        // is usable again once the sequence has ended.
        EXPECT_FALSE(rig.form->ProbePage->ListBoxPBi8144->isEnabled());
        EXPECT_EQ(rig.form->PBIndexMemory, 0);
        ASSERT_TRUE(rig.Done({f.write, f.read, f.value}));
        const limnoro::sim::MdlSimSlot &sl = rig.server.sim.cfg.pbSlots[0];
        EXPECT_EQ(sl.name, "BRUNNEN 7");
        if (f.fw == MdlFirmware::V3) {
            // V3 takes the height in whole millimetres: 12.345 m gives 12345.
            EXPECT_EQ(sl.rok, 12345); // mm
        } else {
            // Classic takes it in unit 32, tenths of a millimetre: 12.345 m gives 123450.
            EXPECT_EQ(sl.rok, 123450);
            EXPECT_EQ(sl.rokUnit, 32);
            EXPECT_EQ(sl.gok, 30000); // the ground level read (3000 mm), sent in the base unit
            EXPECT_EQ(sl.gokUnit, 32);
        }
        const TPbMDL &pb = rig.form->MDL.PB[0];
        EXPECT_EQ(pb.READ.Name, QStringLiteral("BRUNNEN 7"));
        // The image holds the base unit for both firmwares, so V3's 12345 mm also reads 123450
        // here.
        EXPECT_DOUBLE_EQ(pb.READ.ROKInBaseUnit, 123450.0);
        EXPECT_TRUE(rig.form->ProbePage->ListBoxPBi8144->isEnabled());
        EXPECT_TRUE(rig.form->ProbePage->ListBoxPBi8144->item(0)->text().contains(QStringLiteral("BRUNNEN 7")));
        EXPECT_TRUE(rig.form->statusBar()->currentMessage().isEmpty()) << "the saving text stays";
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(QStringLiteral(" | ")).toStdString();
    }
}

// The probe page's datum rows that rest on the measuring point's heights
// (relative to ground level, above sea level) show the new top of casing as
// soon as the measuring point was written, not at the next connection.
TEST(MultiLocation, DatumRowsFollowANewTopOfCasingAtOnce) {
    for (const Firmware &f : kFirmwares) {
        SCOPED_TRACE(f.name);
        LocRig rig(f.fw);
        ASSERT_TRUE(rig.Connect());
        // pb and s refer into the form's image, so after the read-back they show the new values
        // without being fetched again.
        TPbMDL &pb = rig.form->MDL.PB[0];
        const TSenMDL &s = pb.SEN[0];
        // Both datum rows need these heights; without them the texts compared below would prove
        // nothing.
        ASSERT_TRUE(pb.CanDoNN(0));
        ASSERT_TRUE(pb.CanDoGOK(0));
        // A missing label yields a readable text instead of a null access, so the comparison fails
        // with a clear message.
        const auto row = [&](int aRow) {
            QLabel *l = rig.form->ProbePage->Find(QStringLiteral("PROBE_VAL_0_LVL_%1_PBI8144_").arg(aRow));
            return l ? l->text() : QStringLiteral("(missing)");
        };
        // Builds the text from the image as it is at the time of the call. The label's row number
        // is one below the mode: row 3 shows mode 4, row 2 shows mode 3.
        const auto expected = [&](int aMode) { return MultiV2::ProbeRowText(pb, 0, aMode); };
        // Before: 12.5 m top of casing, 3.0 m ground level, datum 3.5 m.
        const QString oldNN = row(3), oldGOK = row(2);
        EXPECT_TRUE(oldNN.startsWith(QStringLiteral("9.00"))) << oldNN.toStdString();
        rig.form->OnLocationDialog = [](TPbMDL &p) { return EnterLocation(p, QStringLiteral("BRUNNEN 7"), 20.0); };
        rig.Mark();
        rig.form->SetLocationExecute();
        // Here the sensor options must be read again as well, between the probe options and the
        // values, because each sensor's READ carries its own top of casing, checked next.
        ASSERT_TRUE(rig.Done({f.write, f.read, kCmdSenOptRead, f.value}));
        EXPECT_DOUBLE_EQ(s.READ.dROK, 200000.0);
        EXPECT_EQ(row(3), expected(4));
        // 20.0 m top of casing less the 3.5 m datum gives 16.50, where it was 12.5 - 3.5 = 9.00
        // before.
        EXPECT_TRUE(row(3).startsWith(QStringLiteral("16.50"))) << row(3).toStdString();
        EXPECT_EQ(row(2), expected(3));
        EXPECT_NE(row(2), oldGOK);
        EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST(MultiLocation, DeletedMeasuringPointTakesTheDefaultDensity) {
    LocRig rig(MdlFirmware::Classic);
    // Differs from the default, so the 999800 expected below can only come from the deletion.
    rig.server.sim.cfg.pbSlots[0].density = 1010000;
    ASSERT_TRUE(rig.Connect());
    rig.form->OnLocationDialog = [](TPbMDL &p) {
        MultiV2::TLocationHPCDlgForm dlg;
        dlg.fTarget = &p;
        dlg.FormShow();
        dlg.RadioDelete->setChecked(true);
        dlg.done(mrOk);
        return true;
    };
    rig.Mark();
    rig.form->SetLocationExecute();
    ASSERT_TRUE(rig.Done({kCmdPrbOptWrite, kCmdPrbOptRead, kCmdValuesAI}));
    const limnoro::sim::MdlSimSlot &sl = rig.server.sim.cfg.pbSlots[0];
    EXPECT_EQ(sl.density, 999800);
    // Unit 0 replaces the 32 that a written height carries on this firmware.
    EXPECT_EQ(sl.rokUnit, 0);
    EXPECT_EQ(sl.gokUnit, 0);
    EXPECT_EQ(sl.name, "");
    EXPECT_EQ(rig.form->MDL.PB[0].READ.MediaDensity, 999800);
    EXPECT_EQ(rig.form->MDL.PB[0].READ.ROKUnit, 0);
}

// Sets 1.5 m, which is 15000 in unit 32, and then erases it on the same connection, so the second
// step starts from a datum known to exist.
TEST(MultiLocation, DatumIsSetAndErasedOnTheLevelSensor) {
    LocRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.Connect());
    QString shownProbe, shownChannel;
    struct Step {
        bool erase;
        double metres;
        int wantUnit;
        int32_t wantParam;
    };
    for (const Step &s : {Step{false, 1.5, 32, 15000}, Step{true, 0, 0, 0}}) {
        // Set anew in each round, because the callback refers to that round's step.
        rig.form->OnTOCDialog = [&](const QString &aProbe, const QString &aChannel, bool &aErase, double &aMetres) {
            shownProbe = aProbe;
            shownChannel = aChannel;
            aErase = s.erase;
            aMetres = s.metres;
            return true;
        };
        rig.Mark();
        rig.form->SetModeTOCExecute();
        ASSERT_TRUE(rig.Done({kCmdSenOptWrite, kCmdSenOptRead, kCmdValuesV3}));
        const limnoro::sim::MdlSimSensor &x = rig.server.sim.cfg.pbSlots[0].sensors[0];
        EXPECT_EQ(x.paramUnitId, s.wantUnit);
        EXPECT_EQ(x.param1, s.wantParam);
        const TSenMDLParam &r = rig.form->MDL.PB[0].SEN[0].READ;
        EXPECT_EQ(r.iParamUnitID, s.wantUnit);
        EXPECT_DOUBLE_EQ(r.dParam1, s.wantParam);
        // An erased datum is told by this flag as well as by the zeros, which alone could be read
        // as a datum of 0 m.
        EXPECT_EQ(r.bParamExist, !s.erase);
        // The probe page tells whether a datum is defined.
        const QString shown = rig.form->ProbePage->LabelPBi8144TOCDefined->text();
        if (s.erase)
            EXPECT_EQ(shown, MultiV2::TxtNotDefined());
        else
            EXPECT_TRUE(shown.contains(QStringLiteral("1.50m"))) << shown.toStdString();
    }
    EXPECT_EQ(shownProbe, QStringLiteral("Probe 0"));
    // Channels are counted from 1 in the texts, slots from 0 in the code: slot 0 is channel 1.
    EXPECT_EQ(shownChannel, LangText("Kanal 1", "Channel 1"));
    EXPECT_TRUE(rig.messages.isEmpty()) << rig.messages.join(QStringLiteral(" | ")).toStdString();
}

TEST(MultiLocation, DatumNeedsALevelSensor) {
    // Sensor 0 becomes type 48 instead of the level sensor's 16.
    LocRig rig(MdlFirmware::V3, 48);
    ASSERT_TRUE(rig.Connect());
    // The callback would accept with a usable value, so a missing write cannot be put down to a
    // cancelled dialog.
    rig.form->OnTOCDialog = [](const QString &, const QString &, bool &, double &aMetres) {
        aMetres = 2;
        return true;
    };
    rig.Mark();
    rig.form->SetModeTOCExecute();
    // Compared without waiting: the refusal comes from the form itself before anything is sent.
    EXPECT_EQ(rig.messages,
              QStringList{LangText("Der Abstich kann nur eingestellt werden,\r\nwenn die Sonde einen "
                                   "Pegelsensor enthält.",
                                   "The datum can only be set\r\nif the probe contains a level sensor.")});
    EXPECT_FALSE(rig.form->IsNewCmdPending);
    // Lets polling go on for a while first, so that a write sent late would still be noticed.
    ASSERT_TRUE(rig.PollsPass());
    EXPECT_FALSE(rig.Seen(kCmdSenOptWrite));
}

TEST(MultiLocation, RefusedWritesEndInTheirMessages) {
    struct Case {
        int cmd;
        bool datum;
        const char *de, *en;
    };
    const Case cases[] = {
        {kCmdPrbOptWriteV3, false, "Daten der Messstelle konnten nicht geändert werden",
         "Measurement point data could not be changed"},
        {kCmdSenOptWrite, true, "Die Sensoreinstellungen konnten nicht gespeichert werden.",
         "The sensor settings could not be saved."},
    };
    LocRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.Connect());
    rig.form->OnLocationDialog = [](TPbMDL &p) { return EnterLocation(p, QStringLiteral("X"), 1.0); };
    rig.form->OnTOCDialog = [](const QString &, const QString &, bool &, double &aMetres) {
        aMetres = 1;
        return true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmd);
        // Each round looks at the first message, so those of the round before must be gone.
        rig.messages.clear();
        // The fault is queued before the command, so that it meets the write itself.
        rig.server.sim.faults.push_back({c.cmd, MdlFault::Nak, 1});
        rig.Mark();
        if (c.datum)
            rig.form->SetModeTOCExecute();
        else
            rig.form->SetLocationExecute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
        EXPECT_EQ(rig.messages.first(), LangText(c.de, c.en));
        // The read-back still follows and the cycle goes on; the list is usable again.
        ASSERT_TRUE(rig.Done({c.cmd, c.datum ? kCmdSenOptRead : kCmdPrbOptReadV3, kCmdValuesV3}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.form->ProbePage->ListBoxPBi8144->isEnabled(); }, kWaitMs));
        EXPECT_TRUE(rig.form->IsConnected);
    }
}

} // namespace
