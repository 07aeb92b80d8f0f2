// Analog-input, digital-input and probe display options of the main window
// against the simulated logger through the real socket, on classic and V3
// firmware: the write reaches the logger before its read-back, the logger
// keeps what was written, and the page shows what was read back.

#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "mdl/KVMake_MDLV2.h"
#include "programs/multilogger/ProbePages.h"
#include "tests/multilogger/SimRig.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using namespace MDLV2;

namespace {

// The requests of each option on the two firmware generations.
struct TFw {
    const char *name;
    MdlFirmware fw;
    // The probe has a write command here but no read one: its tests wait for kCmdSenOptRead on
    // both generations.
    int writeAI, readAI, writeDI, readDI, writePB;
};
// The command columns are all int and filled by position, so two swapped entries would still
// compile. The order is AI write, AI read, DI write, DI read, probe write.
const TFw kFirmwares[] = {
    {"classic", MdlFirmware::Classic, kCmdAIOptWrite, kCmdAIOptRead, kCmdDIOptWrite, kCmdDIOptRead, kCmdSenOptWrite},
    {"V3", MdlFirmware::V3, kCmdAIOptWriteV3, kCmdAIConfigV3, kCmdDIOptWriteV3, kCmdDIConfigV3, kCmdPrbOptWriteV3},
};

struct OptRig : mltest::Rig {
    // The status options are set while nothing is connected yet, so the form meets them when it
    // connects. Bit 0 decides whether the median filter is offered: with 0x01 the dialog has
    // CanDoMedian set, with 0x00 it does not.
    explicit OptRig(MdlFirmware fw, uint8_t aStatusOptions = 0x01) : Rig(fw, {}, 0) {
        server.sim.cfg.options = aStatusOptions;
    }
    // Gives the payload of the first request with this command since the last Mark, or nullptr if
    // there was none; the tests use both answers. The pointer reaches into the simulator's own
    // list, so use it before further requests arrive or the list is cleared.
    const std::vector<uint8_t> *Sent(int aCmd) const {
        for (size_t i = mark; i < server.sim.received.size(); ++i)
            if (server.sim.received[i].first == aCmd)
                return &server.sim.received[i].second;
        return nullptr;
    }
    // The sequence ended: the read-back ran and the value job after it.
    bool Finished(int aReadCmd) {
        // The count is taken on entry, so call this right after starting the command, before the
        // event loop runs. With ValueCount at 1 on entry it waits for 2; called later, the value
        // job may already be counted and the wait would need another one.
        const int values = form->ValueCount;
        return QTest::qWaitFor(
            [&] {
                // All four must hold at once: a read-back request seen, no command pending, the
                // actions released and a newer value job. None of them says that the logger
                // accepted anything, so refused writes and failed reads pass here too and the
                // caller checks the outcome itself.
                return InOrder({aReadCmd}) && !form->IsNewCmdPending && !form->KeepDisabled &&
                       form->ValueCount > values;
            },
            kWaitMs);
    }
    // A cell without an item gives an empty string, so a comparison with the expected text fails
    // instead of dereferencing null.
    QString Cell(QTableWidget *g, int r, int c) const { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
};

// Answers the analog-input dialog as a user would: the dialog's own checks
// and its storing of the fields run.
bool AnswerAI(MultiV2::TOptionsAIDlgForm &d, int aMedian) {
    d.FormShow();
    d.EditAlias->setText(QStringLiteral("Pegel Brunnen"));
    d.EditAliasUnit->setText(QStringLiteral("m"));
    d.EditMin->setValue(-1.5);
    d.EditMax->setValue(12.25);
    d.SpinComma->setValue(3);
    // setValue works on a disabled spin box too, so without this test the helper would enter a
    // median that a user could not type.
    if (d.SpinMedian->isEnabled())
        d.SpinMedian->setValue(aMedian);
    d.done(mrOk);
    // Passes on the result that done left instead of a fixed true, so the main window goes on only
    // if the dialog really ended with OK.
    return d.result() == mrOk;
}

// The fixture holds no rig; each test builds its own from the parameter and can so choose the
// status options before connecting.
class InputOptionsSim : public ::testing::TestWithParam<TFw> {};

} // namespace

// Follows one set of values through three places: the simulator's configuration shows what was
// written, READ what came back, and the grid what the user sees.
TEST_P(InputOptionsSim, AnalogInputWrittenReadBackAndShown) {
    const TFw &f = GetParam();
    OptRig rig(f.fw);
    ASSERT_TRUE(rig.ConnectAndWait());
    QString caption;
    bool canMedian = false;
    rig.form->OnOptionsAIDialog = [&](MultiV2::TOptionsAIDlgForm &d) {
        caption = d.InfoStr;
        canMedian = d.CanDoMedian;
        EXPECT_EQ(d.Alias, QStringLiteral("AI 2")); // preset from READ
        return AnswerAI(d, 5);
    };
    // Row 0 has no channel, so row 2 is index 1 in MDL.AI and in the simulator, while the caption
    // counts from one and says channel 2.
    rig.form->GridAI->setCurrentCell(2, 0); // row 2 = channel 1
    rig.Mark();
    rig.form->OptionsAIExecute();
    // The command is pending as soon as the call returns, before any event has run.
    EXPECT_TRUE(rig.form->IsNewCmdPending);
    ASSERT_TRUE(rig.Finished(f.readAI));
    EXPECT_TRUE(rig.InOrder({f.writeAI, f.readAI}));
    EXPECT_EQ(caption, LangText("Optionen Analogeingang Kanal 2", "Analog input options channel 2"));
    EXPECT_TRUE(canMedian);
    const auto &ai = rig.server.sim.cfg.ai[1];
    EXPECT_EQ(ai.alias, "Pegel Brunnen");
    EXPECT_EQ(ai.unitText, "m");
    EXPECT_DOUBLE_EQ(ai.dRangeMin, -1.5);
    EXPECT_DOUBLE_EQ(ai.dRangeMax, 12.25);
    EXPECT_EQ(ai.prec, 3);
    EXPECT_EQ(ai.median, 5);
    EXPECT_EQ(rig.server.sim.cfg.ai[0].alias, "AI 1"); // only the chosen input
    const TSenMDLParam &r = rig.form->MDL.AI[1].READ;
    EXPECT_EQ(r.sAlias, QStringLiteral("Pegel Brunnen"));
    EXPECT_EQ(r.iMedian, 5);
    EXPECT_EQ(rig.Cell(rig.form->GridAI, 2, 2), QStringLiteral("Pegel Brunnen"));
    // Two decimals although the precision was just set to 3: this column does not follow the
    // channel's own precision.
    EXPECT_EQ(rig.Cell(rig.form->GridAI, 2, 5), QStringLiteral("-1.50"));
    EXPECT_EQ(rig.Cell(rig.form->GridAI, 2, 14), QStringLiteral("5"));
}

TEST_P(InputOptionsSim, MedianWrittenAsZeroWhenTheLoggerCannotFilter) {
    const TFw &f = GetParam();
    OptRig rig(f.fw, 0x00); // status option bit 0 clear
    ASSERT_TRUE(rig.ConnectAndWait());
    // The logger must start with something other than 0, or the 0 expected at the end would prove
    // nothing.
    ASSERT_EQ(rig.form->MDL.AI[1].READ.iMedian, 1); // the logger holds 1
    // Both start as the opposite of what is expected, so a dialog that never opens fails the test.
    bool canMedian = true, spinEnabled = true;
    rig.form->OnOptionsAIDialog = [&](MultiV2::TOptionsAIDlgForm &d) {
        canMedian = d.CanDoMedian;
        const bool ok = AnswerAI(d, 9);
        spinEnabled = d.SpinMedian->isEnabled();
        return ok;
    };
    rig.form->GridAI->setCurrentCell(2, 3);
    rig.Mark();
    rig.form->OptionsAIExecute();
    ASSERT_TRUE(rig.Finished(f.readAI));
    EXPECT_FALSE(canMedian);
    EXPECT_FALSE(spinEnabled);
    // Neither the 9 offered by the answer nor the old 1 survives. The alias checked next shows
    // that the rest of the write still went through.
    EXPECT_EQ(rig.server.sim.cfg.ai[1].median, 0);
    EXPECT_EQ(rig.server.sim.cfg.ai[1].alias, "Pegel Brunnen");
    // WRITE is looked at as well because it shows that the zero comes from the form and not from
    // the simulator.
    EXPECT_EQ(rig.form->MDL.AI[1].WRITE.iMedian, 0);
}

TEST_P(InputOptionsSim, DigitalInputWrittenReadBackAndShown) {
    const TFw &f = GetParam();
    OptRig rig(f.fw);
    ASSERT_TRUE(rig.ConnectAndWait());
    QString caption;
    rig.form->OnOptionsDIDialog = [&](MultiV2::TOptionsDIDlgForm &d) {
        caption = d.InfoStr;
        d.FormShow();
        EXPECT_EQ(d.EditOFF->text(), QStringLiteral("off0"));
        d.EditAlias->setText(QString::fromUtf8("Tür Schacht"));
        d.EditOFF->setText(QStringLiteral("zu"));
        d.EditON->setText(QStringLiteral("auf"));
        d.done(mrOk);
        return d.result() == mrOk;
    };
    rig.form->GridDI->setCurrentCell(1, 0); // row 1 = channel 0
    rig.Mark();
    rig.form->OptionsDIExecute();
    ASSERT_TRUE(rig.Finished(f.readDI));
    EXPECT_TRUE(rig.InOrder({f.writeDI, f.readDI}));
    EXPECT_EQ(caption, LangText("Optionen Schalteingang Kanal 1", "Switch input options channel 1"));
    const auto &di = rig.server.sim.cfg.di[0];
    // The umlaut is the single byte FC here, where UTF-8 would use two. The escape ends before the
    // r, which is no hex digit.
    EXPECT_EQ(di.alias, "T\xFCr Schacht"); // Windows-1252 on the wire
    EXPECT_EQ(di.textOff, "zu");
    EXPECT_EQ(di.textOn, "auf");
    EXPECT_EQ(rig.server.sim.cfg.di[1].alias, "DI 2");
    EXPECT_EQ(rig.form->MDL.DI[0].READ.sAlias, QString::fromUtf8("Tür Schacht"));
    EXPECT_EQ(rig.Cell(rig.form->GridDI, 1, 2), QString::fromUtf8("Tür Schacht"));
}

TEST_P(InputOptionsSim, ProbeDisplaySettingsWrittenAndReadBack) {
    const TFw &f = GetParam();
    OptRig rig(f.fw);
    ASSERT_TRUE(rig.ConnectAndWait());
    // The test reads and compares PB[0] throughout, so the first probe must be the selected one.
    ASSERT_EQ(rig.form->ProbePage->ListBoxPBi8144ItemIndexAct, 0);
    const int32_t sensorId = rig.form->MDL.PB[0].SEN[0].SensorID;
    // A unit of the sensor's list other than the one it shows.
    const int oldIndex = UnitIDToUnitListIndex(sensorId, rig.form->MDL.PB[0].SEN[0].READ.iUnitID);
    // Always differs from the old index: 1 becomes 2, anything else becomes 1. Writing the unit
    // already shown would not prove that the write arrived.
    const int newIndex = oldIndex == 1 ? 2 : 1;
    const int32_t newUnit = UnitListIndexToUnitID(sensorId, uint8_t(newIndex));
    QStringList listed;
    rig.form->OnOptionsSenSelectDialog = [&](MultiV2::TOptionsSenSelectDlgForm &dlg) {
        dlg.FormShow();
        for (int i = 0; i < dlg.ListSensors->count(); ++i)
            listed << dlg.ListSensors->item(i)->text();
        dlg.OnSenDialog = [&](MultiV2::TOptionsSenDlgForm &d) {
            d.FormShow();
            d.BoxUnit->setCurrentIndex(newIndex);
            d.SpinPrec->setValue(4);
            d.done(mrOk);
            return d.result() == mrOk;
        };
        // Marked inside the selection dialog, directly before the settings are taken, because the
        // write can start from SettingsExecute.
        rig.Mark();
        EXPECT_TRUE(dlg.SettingsExecute(0));
    };
    // A copy, taken before the write; a reference into the configuration would change along with
    // it and the comparison below could not fail.
    const int32_t datum = rig.server.sim.cfg.pbSlots[0].sensors[0].param1;
    rig.form->OptionsSenSelectPBExecute();
    ASSERT_TRUE(rig.Finished(kCmdSenOptRead));
    EXPECT_TRUE(rig.InOrder({f.writePB, kCmdSenOptRead}));
    EXPECT_EQ(listed, (QStringList{SensorIDToName(16), SensorIDToName(48)}));
    const std::vector<uint8_t> *sent = rig.Sent(f.writePB);
    ASSERT_NE(sent, nullptr);
    // Only the classic command is checked for its kind, which stands at index 4 of the payload.
    if (f.fw == MdlFirmware::Classic) {
        EXPECT_EQ(sent->at(4), kSenOptKindDisplay); // not the datum form
    }
    const auto &x = rig.server.sim.cfg.pbSlots[0].sensors[0];
    EXPECT_EQ(x.viewUnitId, newUnit);
    EXPECT_EQ(x.prec, 4);
    EXPECT_EQ(x.len, 10);
    EXPECT_EQ(x.param1, datum); // the datum untouched
    const TSenMDLParam &r = rig.form->MDL.PB[0].SEN[0].READ;
    EXPECT_EQ(r.iUnitID, newUnit);
    EXPECT_EQ(r.iPrec, 4);
    EXPECT_EQ(rig.form->PBIndexMemory, 0);
    EXPECT_EQ(rig.form->SNIndexMemory, 0);
}

INSTANTIATE_TEST_SUITE_P(Firmware, InputOptionsSim, ::testing::ValuesIn(kFirmwares),
                         [](const ::testing::TestParamInfo<TFw> &i) {
                             // Test names must be unique and every name other than V3 becomes
                             // Classic, so a third firmware in the table needs its own branch
                             // here.
                             return std::string(i.param.name) == "V3" ? "V3" : "Classic";
                         });

// A refused write ends in the sensor-settings message, the logger keeps its
// options and the actions come back.
TEST(InputOptionsSimFaults, RefusedWritesEndInTheirMessage) {
    for (const TFw &f : kFirmwares) {
        OptRig rig(f.fw);
        ASSERT_TRUE(rig.ConnectAndWait());
        rig.form->OnOptionsAIDialog = [](MultiV2::TOptionsAIDlgForm &d) { return AnswerAI(d, 3); };
        // Sets the field directly and returns true, so the dialog's own handling of its edits is
        // left out; only the refused write matters here.
        rig.form->OnOptionsDIDialog = [](MultiV2::TOptionsDIDlgForm &d) {
            d.Alias = QStringLiteral("Neu");
            return true;
        };
        rig.form->OnOptionsSenSelectDialog = [](MultiV2::TOptionsSenSelectDlgForm &dlg) {
            dlg.FormShow();
            dlg.OnSenDialog = [](MultiV2::TOptionsSenDlgForm &d) {
                d.Prec = 5;
                return true;
            };
            dlg.SettingsExecute(1);
        };
        // AI row 1 is ai[0] and DI row 2 is di[1]; together with sensor 1 of the probe these are
        // the entries compared after the loop.
        rig.form->GridAI->setCurrentCell(1, 0);
        rig.form->GridDI->setCurrentCell(2, 0);
        const struct {
            const char *what;
            int write, read;
            std::function<void()> run;
        } cases[] = {
            {"AI", f.writeAI, f.readAI, [&] { rig.form->OptionsAIExecute(); }},
            {"DI", f.writeDI, f.readDI, [&] { rig.form->OptionsDIExecute(); }},
            {"probe", f.writePB, kCmdSenOptRead, [&] { rig.form->OptionsSenSelectPBExecute(); }},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(f.name) + " " + c.what);
            // Emptied for each case, so that the comparison below also proves the message came
            // exactly once.
            rig.messages.clear();
            // The fault names the write command only. The form still asks for the read-back
            // afterwards, which is why Finished can wait for c.read.
            rig.server.sim.faults.push_back({c.write, MdlFault::Nak, 1});
            rig.Mark();
            c.run();
            ASSERT_TRUE(rig.Finished(c.read));
            EXPECT_EQ(rig.messages, QStringList{LangText("Die Sensoreinstellungen konnten nicht gespeichert werden.",
                                                         "The sensor settings could not be saved.")});
        }
        EXPECT_EQ(rig.server.sim.cfg.ai[0].alias, "AI 1");
        EXPECT_EQ(rig.server.sim.cfg.di[1].alias, "DI 2");
        EXPECT_EQ(rig.server.sim.cfg.pbSlots[0].sensors[1].prec, 3);
        EXPECT_TRUE(rig.form->IsConnected);
    }
}

// A failed read-back after a write still ends the sequence: the command
// actions do not stay disabled for the rest of the connection.
TEST(InputOptionsSimFaults, FailedReadBackReleasesTheActions) {
    OptRig rig(MdlFirmware::Classic);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.form->OnOptionsDIDialog = [](MultiV2::TOptionsDIDlgForm &d) {
        d.AliasON = QStringLiteral("EIN");
        return true;
    };
    rig.form->GridDI->setCurrentCell(1, 0);
    // Set after connecting, so that it meets the read-back of this sequence and not a read made
    // while connecting.
    rig.server.sim.faults.push_back({kCmdDIOptRead, MdlFault::Nak, 1});
    rig.Mark();
    rig.form->OptionsDIExecute();
    ASSERT_TRUE(rig.Finished(kCmdDIOptRead));
    EXPECT_EQ(rig.server.sim.cfg.di[0].textOn, "EIN");
    // Unlike a refused write, a failed read-back is not reported to the user; the new text has
    // reached the logger all the same.
    EXPECT_TRUE(rig.messages.isEmpty());
    // The measuring point is offered in every recording status.
    EXPECT_TRUE(rig.form->Acts.SetLocation->isEnabled());
}

// Rows and entries without a channel open nothing and queue nothing.
TEST(InputOptionsSimFaults, RowWithoutChannelDoesNothing) {
    OptRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.ConnectAndWait());
    int shown = 0;
    // The comma expression counts the call and still answers OK, so a dialog opened by mistake
    // would also go on to its write.
    rig.form->OnOptionsAIDialog = [&](MultiV2::TOptionsAIDlgForm &) { return ++shown, true; };
    rig.form->OnOptionsDIDialog = [&](MultiV2::TOptionsDIDlgForm &) { return ++shown, true; };
    int written = 0;
    rig.form->OnOptionsSenSelectDialog = [&](MultiV2::TOptionsSenSelectDlgForm &dlg) {
        dlg.FormShow();
        dlg.OnSenDialog = [&](MultiV2::TOptionsSenDlgForm &) { return ++shown, true; };
        dlg.OnSettingsOK = [&](int, int) { ++written; };
        // The two indexes just outside the list: one before the first entry and one past the last.
        EXPECT_FALSE(dlg.SettingsExecute(-1));
        EXPECT_FALSE(dlg.SettingsExecute(dlg.ListSensors->count()));
    };
    rig.Mark();
    // No row, the row above the first channel, and two rows past channel rows 1 and 2.
    for (int row : {-1, 0, 3, 7}) {
        rig.form->GridAI->setCurrentCell(row, 0);
        rig.form->OptionsAIExecute();
        rig.form->GridDI->setCurrentCell(row, 0);
        rig.form->OptionsDIExecute();
    }
    rig.form->OptionsSenSelectPBExecute();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(rig.form->IsNewCmdPending);
    EXPECT_FALSE(rig.form->KeepDisabled);
    // Time has to pass before looking for writes, since a command queued by mistake would not have
    // reached the simulator yet.
    ASSERT_TRUE(rig.PollsPass());
    for (int c : {kCmdAIOptWriteV3, kCmdDIOptWriteV3, kCmdPrbOptWriteV3})
        EXPECT_EQ(rig.Sent(c), nullptr) << c;
}

// Each input family's options act on its own page only, and stay disabled
// while a command sequence runs.
TEST(InputOptionsSimFaults, OptionsFollowThePageShown) {
    OptRig rig(MdlFirmware::V3);
    ASSERT_TRUE(rig.ConnectAndWait());
    QAction *ai = rig.form->Acts.OptionsAI, *di = rig.form->Acts.OptionsDI;
    // Waits for both actions together, because the enabling need not have happened when
    // setCurrentWidget returns.
    const auto settles = [&](bool aAI, bool aDI) {
        return QTest::qWaitFor([&] { return ai->isEnabled() == aAI && di->isEnabled() == aDI; }, kWaitMs);
    };
    rig.form->Pages->setCurrentWidget(rig.form->GridAI);
    EXPECT_TRUE(settles(true, false));
    rig.form->Pages->setCurrentWidget(rig.form->GridDI);
    EXPECT_TRUE(settles(false, true));
    rig.form->Pages->setCurrentWidget(rig.form->ProbePage);
    EXPECT_TRUE(settles(false, false));

    // A running sequence: the page does not bring the action back.
    rig.form->OnOptionsDIDialog = [](MultiV2::TOptionsDIDlgForm &) { return true; };
    rig.form->GridDI->setCurrentCell(1, 0);
    // Silence rather than a refusal: the unanswered write keeps the sequence open long enough to
    // look at the action while it runs.
    rig.server.sim.faults.push_back({kCmdDIOptWriteV3, MdlFault::Silence, 1});
    rig.form->Pages->setCurrentWidget(rig.form->GridDI);
    rig.Mark();
    rig.form->OptionsDIExecute();
    // The write the logger leaves unanswered has arrived: the sequence runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Sent(kCmdDIOptWriteV3) != nullptr; }, kWaitMs));
    EXPECT_TRUE(rig.form->KeepDisabled);
    EXPECT_FALSE(di->isEnabled());
    // The sequence gets over the missing answer and still does its read-back; after that the page
    // decides about the action again.
    ASSERT_TRUE(rig.Finished(kCmdDIConfigV3));
    EXPECT_TRUE(settles(false, true));
}
