/*
 * Runs the dialogues with a logger as step machines that read its configuration, values and
 * status, write options and recordings, and copy files and records. An ExeHandler passes its event
 * to the base class and then acts on Action: a request step fills SPkt and names a timeout and the
 * reply step in SendTo, and the reply step checks the answer and picks the next step. A failed
 * answer mostly goes to Reset with the step to resume at. Most actions take channel counts or the
 * firmware generation from Target, so it has to be filled before they start, as TKVQueryMDB does.
 */
#include "mdl/KVActionMDB.h"

#include "base/KVDecl.h"
#include "base/KVFileTools.h"
#include "device/KVFileDecl.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace MDLV2;

namespace {
// Pause of the steps that send nothing before the next request.
constexpr int kStepPauseMs = 100;
constexpr int kIdentTimeoutMs = 3000;
constexpr int kVersionTimeoutMs = 3500;
constexpr int kOSVersionTimeoutMs = 4000;
constexpr int kStatusTimeoutMs = 4500;
constexpr int kModemTimeoutMs = 5000;
constexpr int kChannelTimeoutMs = 4000;
constexpr int kCountersTimeoutMs = 5500;
constexpr int kOverviewTimeoutMs = 5000;
constexpr int kNamesTimeoutMs = 2000;
constexpr int kGroupTimeoutMs = 8000;
constexpr int kValueTimeoutMs = 5000;
constexpr int kValueGroupTimeoutMs = 8000;
constexpr int kPollTimeoutMs = 5000;
constexpr int kPollCountersTimeoutMs = 5500;
// The XL path needs logger packets beyond the classic frame.
constexpr uint16_t kXLGatePktSize = 1024;
// Recording status from which counters and control jobs exist.
constexpr int kRecStatusRecording = 2;
// V3 block flags of the query: every block of every input.
constexpr uint8_t kAllBlocks = 127;
// Status flag: the control jobs changed.
constexpr int kFlagCtrlChanged = 0x02;

// Mask with the lowest n bits set, one per input: 3 gives 1 << 3 = 8, less 1 = 7. The ends are
// handled apart because C++ leaves a shift of a 32-bit value by 32 or by a negative count
// undefined; 32 and more give all ones, zero and less give no bit.
uint32_t LowBits(int n) { return n >= 32 ? 0xFFFFFFFFu : (n <= 0 ? 0u : (1u << n) - 1); }
} // namespace

// ---------------------------------------------------------------- query

int TKVQueryMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    // Without a target or one of the packet buffers no step runs, and Action is returned as the
    // base handler left it.
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// Ends the current call without sending. The next step is entered after 100 ms and without a
// packet, so ANext has to be a step that sends or decides; a reply step would take the missing
// packet for a failure.
void TKVQueryMDB::Pause(int ANext) { SetTimerTo(kStepPauseMs, ANext); }

// The configuration steps have no partial resume: a failure goes back to stStart, where the target
// is initialised and the identity is read again. The desktop steps resume later, through their own
// failTo.
void TKVQueryMDB::Fail() { Reset(stStart, SPkt ? SPkt->GetCommand() : -1); }

void TKVQueryMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    auto send = [this](int timeout, int next) { SendTo(timeout, next); };
    // The three desktop ranges send the same requests and differ in their step numbers alone, so
    // they are taken out before the switch. The steps of a range must stay between its base and
    // its end, or they fall through to the default case and fail.
    if (Action >= stDesktop && Action <= stDesktopEnd)
        return DesktopSteps(stDesktop, stDesktopMain, stDesktopEnd, AWhat);
    if (Action >= stXLDesktop && Action <= stXLDesktopEnd)
        return DesktopSteps(stXLDesktop, stXLDesktopMain, stXLDesktopEnd, AWhat);
    if (Action >= stV3Desktop && Action <= stV3DesktopEnd)
        return DesktopSteps(stV3Desktop, stV3DesktopMain, stV3DesktopEnd, AWhat);
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // The target is initialised at the start of each attempt, since Fail leads back here with
        // a target that may be half filled.
        t.InitMDL();
        bMDLogActive = false;
        MakeCmdMDL(*SPkt, kCmdIdentify);
        send(kIdentTimeoutMs, stIdentReply);
        break;
    case stIdentReply:
        if (!pkt || !GetIdentMDL(*RPkt, t))
            return Fail();
        MakeCmdMDL(*SPkt, kCmdVersion);
        send(kVersionTimeoutMs, stVersionReply);
        break;
    case stVersionReply:
        if (!pkt || !GetVersionMDL(*RPkt, t))
            return Fail();
        MakeCmdMDL(*SPkt, kCmdOSVersion);
        send(kOSVersionTimeoutMs, stOSVersionReply);
        break;
    case stOSVersionReply:
        if (!pkt || !GetOSVersionMDL(*RPkt, t))
            return Fail();
        Pause(stStatus);
        break;
    case stStatus:
        MakeCmdMDL(*SPkt, kCmdStatus);
        send(kStatusTimeoutMs, stStatusReply);
        break;
    case stStatusReply:
        if (nak) { // service mode: identity only
            bMDLogActive = false;
            return TerminateOK(0);
        }
        if (!pkt || !GetStatusMDL(*RPkt, t))
            return Fail();
        // Set after a decoded status reply and nowhere else, so the caller can tell a logger that
        // gave its status from one that refused it, although both queries can end in TerminateOK.
        bMDLogActive = true;
        Pause(stModem);
        break;
    case stModem:
        MakeCmdMDL(*SPkt, kCmdModem);
        send(kModemTimeoutMs, stModemReply);
        break;
    case stModemReply:
        // The modem settings are optional: any answer moves on.
        if (pkt)
            GetModemMDL(*RPkt, t);
        // V3 firmware is tested first and does not look at UseXL. The XL path needs all three
        // conditions, and the packet size must exceed the gate: a logger announcing exactly 1024
        // bytes takes the classic path, one announcing 1025 the XL path.
        if (t.MAIN.bV3xx)
            Pause(stV3AI);
        else if (t.MAIN.bCanDoXL && UseXL && t.MAIN.iMaxMDLtoPCPktSize > kXLGatePktSize)
            Pause(stXLAI);
        else
            Pause(stAIFirst);
        break;

    // Classic path: one request per channel.
    case stAIFirst:
        // Count is shared by the loops over channels, slots, control jobs and desktop pages, so it
        // is set to 0 before each loop begins. With no analog input both the definitions and the
        // request for the values are left out.
        Count = 0;
        if (t.NumAI() == 0)
            return Pause(stDIFirst);
        [[fallthrough]];
    case stAIDef:
        MakeCmdByteMDL(*SPkt, kCmdAIDef, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stAIDefReply);
        break;
    case stAIDefReply:
        if (!pkt || !GetAIDefMDL(*RPkt, 0, t, Count))
            return Fail();
        Pause(stAIOpt);
        break;
    case stAIOpt:
        MakeCmdByteMDL(*SPkt, kCmdAIOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stAIOptReply);
        break;
    case stAIOptReply:
        if (!pkt || !GetAIOptMDL(*RPkt, 0, t, Count))
            return Fail();
        // Count moves on after the options, not after the definition. With 2 inputs the order is
        // definition 0, options 0, definition 1, options 1, and then one request for the values of
        // the whole group.
        ++Count;
        Pause(Count < t.NumAI() ? stAIDef : stAIValues);
        break;
    case stAIValues:
        MakeCmdMDL(*SPkt, kCmdValuesAI);
        send(kChannelTimeoutMs, stAIValuesReply);
        break;
    case stAIValuesReply:
        if (!pkt || !GetValuesAIMDL(*RPkt, t))
            return Fail();
        Pause(stDIFirst);
        break;
    case stDIFirst:
        Count = 0;
        if (t.NumDI() == 0)
            return Pause(stProbesFirst);
        [[fallthrough]];
    case stDIDef:
        MakeCmdByteMDL(*SPkt, kCmdDIDef, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stDIDefReply);
        break;
    case stDIDefReply:
        if (!pkt || !GetDIDefMDL(*RPkt, 0, t, Count))
            return Fail();
        Pause(stDIText);
        break;
    case stDIText:
        MakeCmdByteMDL(*SPkt, kCmdDIOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stDITextReply);
        break;
    case stDITextReply:
        if (!pkt || !GetDITextMDL(*RPkt, 0, t, Count))
            return Fail();
        ++Count;
        Pause(Count < t.NumDI() ? stDIDef : stDIValues);
        break;
    case stDIValues:
        MakeCmdMDL(*SPkt, kCmdValuesDI);
        send(kChannelTimeoutMs, stDIValuesReply);
        break;
    case stDIValuesReply:
        if (!pkt || !GetValuesDIMDL(*RPkt, t))
            return Fail();
        Pause(stProbesFirst);
        break;
    case stProbesFirst:
        Count = 0;
        if (t.NumPB() == 0)
            return Pause(stCounters);
        [[fallthrough]];
    case stProbeParam:
        // The slot is emptied before it is read, because a NAK to one of the next requests skips
        // the remaining reads and would otherwise leave data of a former probe in place.
        t.PB[size_t(Count)].Clear();
        MakeCmdByteMDL(*SPkt, kCmdPrbOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stProbeParamReply);
        break;
    case stProbeParamReply:
        if (!pkt || !GetPrbParamMDL(*RPkt, t, Count))
            return Fail();
        Pause(stProbeIdent);
        break;
    case stProbeIdent:
        MakeCmdByteMDL(*SPkt, kCmdProbeOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stProbeIdentReply);
        break;
    case stProbeIdentReply:
    case stSenDefsReply:
        // This holds for the identity and for the sensor definitions: the slot keeps what was read
        // so far and the loop goes on, so an empty slot does not fail the query.
        if (nak) { // no probe on the slot
            ++Count;
            return Pause(Count < t.NumPB() ? stProbeParam : stCounters);
        }
        // Action still names the reply that came in, so it selects the decoder here and the
        // following request below.
        if (!pkt || !(Action == stProbeIdentReply ? GetPrbIdentMDL(*RPkt, t, Count) : GetSenDefsMDL(*RPkt, t, Count)))
            return Fail();
        Pause(Action == stProbeIdentReply ? stSenDefs : stSenOpts);
        break;
    case stSenDefs:
        MakeCmdByteMDL(*SPkt, kCmdSenDefOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stSenDefsReply);
        break;
    case stSenOpts:
        MakeCmdByteMDL(*SPkt, kCmdSenOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stSenOptsReply);
        break;
    case stSenOptsReply:
        if (!pkt || !GetSenOptsMDL(*RPkt, t, Count, false))
            return Fail();
        Pause(stSlotValues);
        break;
    case stSlotValues:
        MakeCmdByteMDL(*SPkt, kCmdValuesOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, stSlotValuesReply);
        break;
    case stSlotValuesReply:
        if (!pkt || !GetValuesSlotMDL(*RPkt, t, Count))
            return Fail();
        ++Count;
        Pause(Count < t.NumPB() ? stProbeParam : stCounters);
        break;
    case stCounters:
        // Below status 2 the counters, the overview, the control jobs and the location are skipped
        // together, and the query goes straight to the desktop.
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(stDesktop);
        MakeCmdMDL(*SPkt, kCmdRecCounters);
        send(kCountersTimeoutMs, stCountersReply);
        break;
    case stCountersReply:
        if (!pkt || !GetRecCountersMDL(*RPkt, 0, t))
            return Fail();
        Pause(stOverview);
        break;
    case stOverview:
        MakeCmdMDL(*SPkt, kCmdRecOverview);
        send(kOverviewTimeoutMs, stOverviewReply);
        break;
    case stOverviewReply:
        if (!pkt || !GetRecOverviewMDL(*RPkt, 0, t))
            return Fail();
        // The job loop has no first step of its own, so its index is set back here, where it is
        // also decided whether there is a job to read.
        Count = 0;
        Pause(t.READ.iNumOfCtrl > 0 ? stCtrl : stLocation);
        break;
    case stCtrl:
        MakeCtrlReadMDL(*SPkt, static_cast<uint8_t>(Count));
        send(kOverviewTimeoutMs, stCtrlReply);
        break;
    case stCtrlReply:
        // A refused job ends the loop early without failing the query; the jobs read before it
        // stay in READ.CTRL.
        if (nak)
            return Pause(stLocation);
        if (!pkt || !GetCtrlMDL(*RPkt, 0, t.READ.CTRL[size_t(Count)]))
            return Fail();
        ++Count;
        Pause(Count < t.READ.iNumOfCtrl ? stCtrl : stLocation);
        break;
    case stLocation:
        MakeCmdMDL(*SPkt, kCmdLocationRead);
        send(kNamesTimeoutMs, stLocationReply);
        break;
    case stLocationReply:
        if (!pkt || !GetLocationMDL(*RPkt, t))
            return Fail();
        Pause(stDesktop);
        break;

    // XL path: one large packet per channel group.
    case stXLAI:
        if (t.NumAI() == 0)
            return Pause(stXLDI);
        // One reply carries the whole group, so there is no loop over channels here, and the
        // request is given 8000 ms instead of the 4000 ms of a single channel.
        MakeCmdMDL(*SPkt, kCmdAIConfigXL);
        send(kGroupTimeoutMs, stXLAIReply);
        break;
    case stXLAIReply:
        if (!pkt || !GetAIConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(stXLDI);
        break;
    case stXLDI:
        if (t.NumDI() == 0)
            return Pause(stXLPB);
        MakeCmdMDL(*SPkt, kCmdDIConfigXL);
        send(kGroupTimeoutMs, stXLDIReply);
        break;
    case stXLDIReply:
        if (!pkt || !GetDIConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(stXLPB);
        break;
    case stXLPB:
        if (t.NumPB() == 0)
            return Pause(stXLOverview);
        MakeCmdMDL(*SPkt, kCmdPBConfigXL);
        send(kGroupTimeoutMs, stXLPBReply);
        break;
    case stXLPBReply:
        if (!pkt || !GetPBConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(stXLOverview);
        break;
    case stXLOverview:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(stXLDesktop);
        MakeCmdMDL(*SPkt, kCmdRecOverviewAll);
        send(kGroupTimeoutMs, stXLOverviewReply);
        break;
    case stXLOverviewReply:
        if (!pkt || !GetRecOverviewAllMDL(*RPkt, t))
            return Fail();
        Pause(stXLDesktop);
        break;

    // V3 path: block-selective requests.
    case stV3AI:
        if (t.NumAI() == 0)
            return Pause(stV3DI);
        // The mask names the inputs by one bit each: 5 analog inputs give LowBits(5) = 31. A count
        // of 0 has been sorted out above, so no request goes out with an empty mask.
        MakeCmdMaskMDL(*SPkt, kCmdAIConfigV3, LowBits(t.NumAI()), kAllBlocks);
        send(kGroupTimeoutMs, stV3AIReply);
        break;
    case stV3AIReply:
        if (!pkt || !GetAIConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(stV3DI);
        break;
    case stV3DI:
        if (t.NumDI() == 0)
            return Pause(stV3PB);
        MakeCmdMaskMDL(*SPkt, kCmdDIConfigV3, LowBits(t.NumDI()), kAllBlocks);
        send(kGroupTimeoutMs, stV3DIReply);
        break;
    case stV3DIReply:
        if (!pkt || !GetDIConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(stV3PB);
        break;
    case stV3PB:
        if (t.NumPB() == 0)
            return Pause(stV3Overview);
        MakePrbOptionReadAllMDL(*SPkt, t, true);
        send(kGroupTimeoutMs, stV3PBReply);
        break;
    case stV3PBReply:
        if (!pkt || !GetPBConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(stV3Overview);
        break;
    case stV3Overview:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(stV3Desktop);
        MakeCmdMDL(*SPkt, kCmdRecOverviewAll);
        send(kGroupTimeoutMs, stV3OverviewReply);
        break;
    case stV3OverviewReply:
        if (!pkt || !GetRecOverviewAllMDL(*RPkt, t))
            return Fail();
        Pause(stV3Desktop);
        break;
    default: Fail(); break;
    }
}

// Graph desktop, main page, then elements and colours of the eight pages:
// the graph request at ABase, the main page and the pages from AMain on
// (steps of DesktopStep), AEnd the end.
void TKVQueryMDB::DesktopSteps(int ABase, int AMain, int AEnd, uint8_t AWhat) {
    // A step is recognised by its distance from ABase or AMain, which lets one body serve the
    // three ranges. The graph steps count from ABase, the main page and page steps from AMain, so
    // a range must be numbered with the same ds offsets.
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    // Failed desktop replies restart at the classic main-page step; the
    // main-page reply at its own step.
    auto failTo = [this](int step) { Reset(step, SPkt ? SPkt->GetCommand() : -1); };
    // Used both for a refused page and for a page whose colours are done. For eight pages Count
    // goes from 0 to 7; when it reaches 8 the step becomes AEnd.
    auto nextPage = [&] {
        ++Count;
        SetTimerTo(kStepPauseMs, Count < kDesktopTabs ? AMain + dsPage : AEnd);
    };
    const int s = Action;
    if (s == ABase + dsGraph) {
        MakeCmdMDL(*SPkt, kCmdGraphDesktop);
        SendTo(kGroupTimeoutMs, ABase + dsGraphReply);
    } else if (s == ABase + dsGraphReply) {
        // The graph list is optional: after a NAK or a timeout the query goes on to the main page
        // all the same.
        if (pkt)
            t.GRAPHIC.PktToList(*RPkt);
        SetTimerTo(kStepPauseMs, AMain);
    } else if (s == AMain + dsMain) {
        // Emptied with the request rather than with the reply, so a main page refused by NAK does
        // not leave the previous desktop standing. A restart at this step also begins again with
        // page 0.
        t.DESK.Clear();
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdDesktopMain);
        SendTo(kGroupTimeoutMs, AMain + dsMainReply);
    } else if (s == AMain + dsMainReply) {
        // A packet is decoded and a NAK is accepted as having no main page, so both go on to the
        // pages. What remains is a missing answer, which repeats this request.
        if (pkt)
            GetDesktopMainMDL(*RPkt, t);
        else if (!nak)
            return failTo(AMain);
        SetTimerTo(kStepPauseMs, AMain + dsPage);
    } else if (s == AMain + dsPage) {
        MakeDesktopReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kGroupTimeoutMs, AMain + dsPageReply);
    } else if (s == AMain + dsPageReply) {
        if (nak) {
            // A refused page is cleared and its colours are not asked for, as nextPage goes
            // directly to the following page.
            t.DESK.ClearTab(Count);
            return nextPage();
        }
        // A failure here takes an XL or V3 query over into the classic range. As the requests are
        // the same in all ranges, it clears the desktop, reads the pages again from 0 and ends at
        // stDesktopEnd instead of its own end.
        if (!pkt || !GetDesktopPageMDL(*RPkt, t, Count))
            return failTo(stDesktopMain);
        SetTimerTo(kStepPauseMs, AMain + dsColors);
    } else if (s == AMain + dsColors) {
        MakeDesktopColorReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kGroupTimeoutMs, AMain + dsColorsReply);
    } else if (s == AMain + dsColorsReply) {
        // The colours are optional too: a NAK keeps the page as read and moves on, while a missing
        // answer starts the desktop again at the main page.
        if (pkt)
            GetDesktopColorsMDL(*RPkt, t, Count);
        else if (!nak)
            return failTo(stDesktopMain);
        nextPage();
    } else if (s == AEnd) {
        TerminateOK(0);
    } else {
        Fail();
    }
}

// ---------------------------------------------------------------- values

int TKVValueMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// Called for answered and refused slots alike. With 3 slots iCount runs through 0, 1 and 2, and at
// 3 the step becomes stDone.
void TKVValueMDB::NextSlot() {
    ++iCount;
    SetTimerTo(kStepPauseMs, iCount < Target->NumPB() ? stSlot : stDone);
}

void TKVValueMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    // A value read has no partial resume: a failure goes back to the first request, and values
    // decoded before it stay in the target until they are read again.
    auto fail = [this] { Reset(stStart, SPkt->GetCommand()); };
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        if (t.MAIN.bV3xx) {
            // The bits name the groups to read: 1 analog, 2 digital, 4 probes. Analog inputs and
            // probes without a digital input give 1 | 4 = 5, so the logger is not asked for a
            // group it does not have.
            const uint8_t groups =
                static_cast<uint8_t>((t.NumAI() ? 1 : 0) | (t.NumDI() ? 2 : 0) | (t.NumPB() ? 4 : 0));
            MakeValueMDL(*SPkt, groups, 1, 1, 1, 0, 0);
            SendTo(kValueGroupTimeoutMs, stV3Reply);
        } else if (t.MAIN.bCanDoXL && UseXL) {
            // Here UseXL and bCanDoXL decide on their own; the packet size that the query compares
            // as well plays no part.
            MakeCmdMDL(*SPkt, kCmdValuesAll);
            SendTo(kValueGroupTimeoutMs, stXLReply);
        } else {
            // Action has to be set before the call, because Run switches on it. Nothing has been
            // sent yet, so the classic path can begin without a pause.
            Action = stAI;
            Run(kEvStart);
        }
        break;
    case stAI:
        if (t.NumAI() == 0)
            return SetTimerTo(kStepPauseMs, stDI);
        MakeCmdMDL(*SPkt, kCmdValuesAI);
        SendTo(kValueTimeoutMs, stAIReply);
        break;
    case stAIReply:
        if (!pkt || !GetValuesAIMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, stDI);
        break;
    case stDI:
        if (t.NumDI() == 0)
            return SetTimerTo(kStepPauseMs, stSlotsFirst);
        MakeCmdMDL(*SPkt, kCmdValuesDI);
        SendTo(kValueTimeoutMs, stDIReply);
        break;
    case stDIReply:
        if (!pkt || !GetValuesDIMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, stSlotsFirst);
        break;
    case stSlotsFirst:
        iCount = 0;
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, stDone);
        [[fallthrough]];
    case stSlot:
        MakeCmdByteMDL(*SPkt, kCmdValuesOfSlot, static_cast<uint8_t>(iCount));
        SendTo(kValueTimeoutMs, stSlotReply);
        break;
    case stSlotReply:
        // A refused slot is passed over and does not fail the read; its values are not touched
        // here.
        if (AWhat == kEvNak)
            return NextSlot();
        if (!pkt || !GetValuesSlotMDL(*RPkt, t, iCount))
            return fail();
        NextSlot();
        break;
    case stDone: TerminateOK(0); break;
    case stXLReply:
        if (!pkt || !GetValuesAllXLMDL(*RPkt, t))
            return fail();
        TerminateOK(0);
        break;
    case stV3Reply:
        if (!pkt || !GetValuesV3MDL(*RPkt, t))
            return fail();
        TerminateOK(0);
        break;
    default: fail(); break;
    }
}

// ---------------------------------------------------------------- status

int TKVStatusMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// AInfo is the slot index. AAction is the step that found the change: stProbeIdentReply when the
// slot turned out empty, stSenOptsReply when its new probe has been read in full. Without a
// handler the poll simply goes on.
void TKVStatusMDB::DoPBi8144Changed(int AAction, int AInfo) {
    if (OnPBi8144Changed)
        OnPBi8144Changed(this, AAction, AInfo);
}
void TKVStatusMDB::DoPBSerChanged(int AAction, int AInfo) {
    if (OnPBSerChanged)
        OnPBSerChanged(this, AAction, AInfo);
}
// Raised once per re-read with AInfo 0: after the last job, at a refused job, or when the overview
// counts no jobs.
void TKVStatusMDB::DoCtrlChanged(int AAction, int AInfo) {
    if (OnCtrlChanged)
        OnCtrlChanged(this, AAction, AInfo);
}

// Count walks through all slots, not just the exchanged ones; stExchangedSlot sorts out those that
// kept their probe. After the last slot the poll goes on with the counters.
void TKVStatusMDB::NextExchanged() {
    ++Count;
    SetTimerTo(kStepPauseMs, Count < Target->NumPB() ? stExchangedSlot : stCounters);
}

// Control-job re-read shared by both firmware generations: ADecide decides,
// the steps of CtrlStep from AFirst on read the overview and the jobs, AEnd
// ends the poll.
int TKVStatusMDB::CtrlSteps(int ADecide, int AFirst, int AEnd, uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    if (Action == ADecide) {
        // One of the three reasons is enough: the logger's flag, a recording status that differs
        // from the last one kept, or a request through DoCtrlUpdate. Flags of 0x06 count as
        // changed, because 0x06 & 0x02 is not 0; flags of 0x04 do not.
        const bool changed =
            (t.STATUS.iFlags & kFlagCtrlChanged) != 0 || t.STATUS.iRecStatus != OldRecStatus || DoCtrlUpdate;
        SetTimerTo(kStepPauseMs, changed ? AFirst + csOverview : AEnd);
        return Action;
    }
    switch (Action - AFirst) {
    case csOverview:
        OldRecStatus = t.STATUS.iRecStatus;
        DoCtrlUpdate = false;
        // The slot loop of the same poll uses Count as well, so it has to be set back before jobs
        // are indexed with it.
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdRecOverview);
        SendTo(kPollTimeoutMs, AFirst + csOverviewReply);
        break;
    case csOverviewReply:
        if (!pkt || !GetCtrlCountsMDL(*RPkt, t)) {
            Reset(stStart, SPkt->GetCommand());
            break;
        }
        if (t.READ.iNumOfCtrl <= 0) {
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
            break;
        }
        SetTimerTo(kStepPauseMs, AFirst + csEntry);
        break;
    case csEntry:
        MakeCtrlReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, AFirst + csEntryReply);
        break;
    case csEntryReply:
        if (AWhat == kEvNak) {
            // A refused job ends the list early, but the handler is told all the same, because the
            // overview and the jobs before this one have already been replaced in the target.
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
            break;
        }
        if (!pkt || !GetCtrlMDL(*RPkt, 0, t.READ.CTRL[size_t(Count)])) {
            Reset(stStart, SPkt->GetCommand());
            break;
        }
        ++Count;
        if (Count < t.READ.iNumOfCtrl) {
            SetTimerTo(kStepPauseMs, AFirst + csEntry);
        } else {
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
        }
        break;
    default: Reset(stStart, -1); break;
    }
    return Action;
}

void TKVStatusMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    auto fail = [this] { Reset(stStart, SPkt->GetCommand()); };
    // The classic decide step is tested on its own, so it need not border the overview steps. The
    // V3 test below takes everything from the decide step to the last entry reply as one unbroken
    // range.
    if (Action == stCtrlDecide || (Action >= stCtrlOverview && Action <= stCtrlEntryReply)) {
        CtrlSteps(stCtrlDecide, stCtrlOverview, stDone, AWhat);
        return;
    }
    if (Action >= stV3CtrlDecide && Action <= stV3CtrlEntryReply) {
        CtrlSteps(stV3CtrlDecide, stV3CtrlOverview, stV3Done, AWhat);
        return;
    }
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        if (t.MAIN.bV3xx) {
            // Changing over to the V3 steps sends nothing, so the status request follows in the
            // same call instead of after a pause.
            Action = stV3Status;
            return Run(kEvStart);
        }
        MakeCmdMDL(*SPkt, kCmdStatus);
        SendTo(kPollTimeoutMs, stStatusReply);
        break;
    case stStatusReply:
        if (!pkt || !GetStatusMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, stSlotList);
        break;
    case stSlotList:
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, stCounters);
        MakeCmdMDL(*SPkt, kCmdSlotList);
        SendTo(kPollTimeoutMs, stSlotListReply);
        break;
    case stSlotListReply: {
        bool exchanged = false;
        if (!pkt || !GetSlotListMDL(*RPkt, t, exchanged))
            return fail();
        // A running recording keeps its probes: an exchange is taken up by
        // the next query instead.
        if (exchanged && t.STATUS.iRecStatus < kRecStatusRecording) {
            Count = 0;
            SetTimerTo(kStepPauseMs, stExchangedSlot);
        } else {
            SetTimerTo(kStepPauseMs, stCounters);
        }
        break;
    }
    case stExchangedSlot:
        // PB_BAK serves as the mark of an exchanged slot. A slot without it keeps its data and is
        // passed over in the same call; a marked one is emptied and read anew, starting with its
        // parameters.
        if (!t.PB_BAK[size_t(Count)]) {
            Action = stSlotKept;
            return Run(kEvStart);
        }
        t.PB[size_t(Count)].Clear();
        MakeCmdByteMDL(*SPkt, kCmdPrbOptRead, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stProbeParamReply);
        break;
    case stProbeParamReply:
        if (!pkt || !GetPrbParamMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, stProbeIdent);
        break;
    case stProbeIdent:
        MakeCmdByteMDL(*SPkt, kCmdProbeOfSlot, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stProbeIdentReply);
        break;
    case stProbeIdentReply:
        // The slot was emptied before the first request, so a NAK here means a probe was taken out
        // and none put in. The change is reported before Count moves on, as the handler gets the
        // slot through it.
        if (AWhat == kEvNak) {
            DoPBi8144Changed(Action, Count);
            return NextExchanged();
        }
        if (!pkt || !GetPrbIdentMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, stSenDefs);
        break;
    case stSenDefs:
        MakeCmdByteMDL(*SPkt, kCmdSenDefOfSlot, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stSenDefsReply);
        break;
    case stSenDefsReply:
        if (!pkt || !GetSenDefsMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, stSenOpts);
        break;
    case stSenOpts:
        MakeCmdByteMDL(*SPkt, kCmdSenOptRead, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, stSenOptsReply);
        break;
    case stSenOptsReply:
        if (!pkt || !GetSenOptsMDL(*RPkt, t, Count, true))
            return fail();
        DoPBi8144Changed(Action, Count);
        NextExchanged();
        break;
    case stSlotKept: NextExchanged(); break;
    case stCounters:
        // Without a recording the classic poll ends here and does not reach stCtrlDecide, whereas
        // the V3 poll goes to its decide step after each decoded status.
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return SetTimerTo(kStepPauseMs, stDone);
        MakeCmdMDL(*SPkt, kCmdRecCounters);
        SendTo(kPollCountersTimeoutMs, stCountersReply);
        break;
    case stCountersReply:
        if (!pkt || !GetRecCountersMDL(*RPkt, 0, t))
            return fail();
        SetTimerTo(kStepPauseMs, stCtrlDecide);
        break;
    case stDone:
    case stV3Done:
        // Kept for the comparison of the next poll. It has to come after the decide step, which
        // compares the new status with the kept one; set any earlier, it would hide the change.
        OldRecStatus = t.STATUS.iRecStatus;
        TerminateOK(0);
        break;
    case stV3Status:
        MakeStatusMDL(*SPkt, 3, 0);
        SendTo(kPollTimeoutMs, stV3StatusReply);
        break;
    case stV3StatusReply:
        if (!pkt || !GetStatusV3MDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, stV3CtrlDecide);
        break;
    default: fail(); break;
    }
}

// ---------------------------------------------------------------- delay, command

int TKVDelayMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled)
        return Action;
    // The first call arms the timer and the call after it ends the action, whatever event it
    // brings. A DelayTime of 0 or less is raised to 1, so the timer gets a positive time.
    if (Action == stWaited)
        TerminateOK(0);
    else {
        ActiveActionName = Name;
        SetTimerTo(std::max(DelayTime, 1), stWaited);
    }
    return Action;
}

// A NAK is the logger refusing the request: the caller's error handler
// runs, as it does when nothing came back.
int TKVCmdMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !SPkt)
        return Action;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // Set back with each attempt. Once the action has ended well, true means the answer was a
        // packet and false that it was a bare ACK.
        HasReply = false;
        // DelayTime is the time allowed for the answer here, not a wait before sending; 0 or less
        // is raised to 1.
        SendTo(std::max(DelayTime, 1), stAnswer);
        break;
    case stAnswer:
        if (AWhat == kEvPacket || AWhat == kEvAck) {
            HasReply = AWhat == kEvPacket;
            TerminateOK(InfoTag);
        } else if (AWhat == kEvNak || AWhat == kEvTimer) {
            // Only a NAK and the timeout lead here. Another event leaves the step as it is, and
            // the action goes on waiting for its answer.
            Reset(stStart, SPkt->GetCommand());
        }
        break;
    default: Reset(stStart, SPkt->GetCommand()); break;
    }
    return Action;
}

// ---------------------------------------------------------------- sensor options

namespace {
constexpr int kOptReadTimeoutMs = 4000;
constexpr int kOptWriteTimeoutMs = 5000;
// The V3 masks are sums of block bits. Writing analog options takes 2 + 4 + 8 = 14, and reading
// adds 64 for the value, which makes 78. The digital masks follow the same pattern with 2 for
// writing and 2 + 64 = 66 for reading.
constexpr uint8_t kAIWriteBlocksV3 = 14; // alias, median, display
constexpr uint8_t kAIReadBlocksV3 = 78;  // alias, median, display, value
constexpr uint8_t kDIWriteBlocksV3 = 2;  // alias and texts
constexpr uint8_t kDIReadBlocksV3 = 66;  // texts, states
} // namespace

int TKVSenOptionMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    if (Action == stStart) {
        ActiveActionName = Name;
        // Request fills SPkt and returns the time its kind of request needs, so it has to run
        // before SendTo.
        const int timeout = Request();
        SendTo(timeout, stAnswer);
    } else if (Action == stAnswer) {
        // A write is confirmed by an ACK and has nothing to decode. A read needs a packet that
        // Decode accepts; the order of the && lets Decode look at RPkt only after a packet has
        // come.
        const bool ok = IsWrite() ? AWhat == kEvAck : (AWhat == kEvPacket && Decode());
        if (ok)
            TerminateOK(0);
        else
            Reset(stStart, SPkt->GetCommand());
    }
    return Action;
}

int TKVSenOptionReadAIMDB::Request() {
    // An index out of range is moved to the nearest channel rather than refused: -1 becomes 0.
    // Decode clamps in the same way, so the answer is stored for the channel that was asked for,
    // provided IndexAI is not changed in between.
    const uint8_t n = static_cast<uint8_t>(std::clamp(IndexAI, 0, kMaxAI_MDL - 1));
    if (Target->MAIN.bV3xx)
        MakeCmdMaskMDL(*SPkt, kCmdAIConfigV3, n, kAIReadBlocksV3);
    else
        MakeCmdByteMDL(*SPkt, kCmdAIOptRead, n);
    return kOptReadTimeoutMs;
}

bool TKVSenOptionReadAIMDB::Decode() {
    const int n = std::clamp(IndexAI, 0, kMaxAI_MDL - 1);
    return Target->MAIN.bV3xx ? GetAIOptV3MDL(*RPkt, *Target, n) : GetAIOptMDL(*RPkt, 0, *Target, n);
}

int TKVSenOptionWriteAIMDB::Request() {
    const int n = std::clamp(IndexAI, 0, kMaxAI_MDL - 1);
    if (Target->MAIN.bV3xx) {
        // The V3 packet is built from the target itself, with the block mask choosing the parts.
        // The classic branch hands over the fields of WRITE one by one, and its casts keep the low
        // 8 bits, so an iMedian of 300 would go out as 44.
        MakeSenOptionWriteAIV3MDL(*SPkt, uint8_t(n), kAIWriteBlocksV3, *Target);
    } else {
        const TSenMDLParam &w = Target->AI[size_t(n)].WRITE;
        MakeSenOptionWriteAIMDL(*SPkt, uint8_t(n), w.sAlias, uint8_t(w.iMedian), uint8_t(w.iPrec), uint8_t(w.iLen),
                                w.dRangeMax, w.dRangeMin, w.sAliasUnit);
    }
    return kOptWriteTimeoutMs;
}

int TKVSenOptionReadDIMDB::Request() {
    // The digital inputs have their own upper limit, so the index is clamped against kMaxDI_MDL;
    // Decode and the write below use the same bound.
    const uint8_t n = static_cast<uint8_t>(std::clamp(IndexDI, 0, kMaxDI_MDL - 1));
    if (Target->MAIN.bV3xx)
        MakeCmdMaskMDL(*SPkt, kCmdDIConfigV3, n, kDIReadBlocksV3);
    else
        MakeCmdByteMDL(*SPkt, kCmdDIOptRead, n);
    return kOptReadTimeoutMs;
}

bool TKVSenOptionReadDIMDB::Decode() {
    const int n = std::clamp(IndexDI, 0, kMaxDI_MDL - 1);
    // On classic firmware the options of a digital input are its texts, so the reply is decoded by
    // the function the query uses for them.
    return Target->MAIN.bV3xx ? GetDIOptV3MDL(*RPkt, *Target, n) : GetDITextMDL(*RPkt, 0, *Target, n);
}

int TKVSenOptionWriteDIMDB::Request() {
    const int n = std::clamp(IndexDI, 0, kMaxDI_MDL - 1);
    if (Target->MAIN.bV3xx) {
        MakeSenOptionWriteDIV3MDL(*SPkt, uint8_t(n), kDIWriteBlocksV3, *Target);
    } else {
        // The classic digital write takes the alias and the texts for on and off; the other fields
        // of WRITE are not looked at.
        const TSenMDLParam &w = Target->DI[size_t(n)].WRITE;
        MakeSenOptionWriteDIMDL(*SPkt, uint8_t(n), w.sAlias, w.sAliasON, w.sAliasOFF);
    }
    return kOptWriteTimeoutMs;
}

// ---------------------------------------------------------------- recording, control jobs

namespace {
constexpr int kProgramTimeoutMs = 5000;
constexpr int kRecStepTimeoutMs = 4000;
constexpr int kSlotWriteTimeoutMs = 5000;
constexpr int kControlTimeoutMs = 3000;
constexpr uint32_t kRecOptionUTC = 0x04;
constexpr int32_t kDefaultDensity = 999800;
} // namespace

bool MakeCtrlOfWriteMDL(TKVPktOUT &APkt, const TKVTarget_MDLV2 &T, const QString &AUser) {
    // The first job entry is the one used, and its iOptions selects the packet. For another kind
    // the result is false and no packet has been built, so the caller must not send APkt.
    const TControlMDL &c = T.WRITE.CTRL[0];
    const uint16_t user = UserIDToWord(AUser);
    // DELTA is handled as an unsigned number while the packet takes a signed one, so the interval
    // is capped: 0xFFFFFFFF becomes 0x7FFFFFFF instead of -1.
    if (c.iOptions == kCtrlKindInterval)
        MakeCtrlIntervalMDL(APkt, c.Name, user, static_cast<int32_t>(std::min<uint32_t>(c.DELTA, 0x7FFFFFFF)),
                            kCtrlKindInterval, c.Stop, c.Start);
    else if (c.iOptions == kCtrlKindTable)
        MakeCtrlTableMDL(APkt, c.Name, user, c.TABLE, kCtrlKindTable, c.Stop, c.Start);
    else
        return false;
    return true;
}

int TKVRecordMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// The next slot from AFrom with a pressure sensor into Index; false when none.
bool TKVRecordMDB::NextPrsSlot(int AFrom) {
    // Index is a member so that the ACK step and the next search can go on from the slot found. A
    // negative GetPrsSensor means the slot has no pressure sensor. When the search fails, Index is
    // left at or past the slot count.
    for (Index = AFrom; Index < Target->NumPB(); ++Index)
        if (Target->PB[size_t(Index)].GetPrsSensor() >= 0)
            return true;
    return false;
}

void TKVRecordMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const uint16_t user = UserIDToWord(User);
    // A failure in one of the slot steps also goes back to stStart, so the whole sequence is sent
    // again, beginning with the program packet.
    auto fail = [this] { Reset(stStart, SPkt->GetCommand()); };
    // Every request waits for its ACK; the step after it moves on.
    if (Action % 2 == 1 && Action < stPrsSlotFirst) {
        // This relies on how the steps are numbered: below stPrsSlotFirst the odd ones wait for an
        // ACK, and Action + 1 is the next request. A new pair of steps must keep that parity.
        // stRecStartAck is the exception, because ClearTOCx decides what follows it.
        if (AWhat != kEvAck)
            return fail();
        if (Action == stRecStartAck)
            return SetTimerTo(kStepPauseMs, ClearTOCx ? stPrsSlotFirst : stClearSlots);
        return SetTimerTo(kStepPauseMs, Action + 1);
    }
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // The flag is set in the target, not just in the packet. Setting it again on a retry
        // changes nothing: options of 0x01 become 0x05 and stay 0x05.
        t.WRITE.iOptions |= kRecOptionUTC;
        MakeRecordMDL(*SPkt, User, static_cast<uint8_t>(t.WRITE.iOptions), SysTime, t.WRITE.iMaskDI, t.WRITE.iMaskAI,
                      t.WRITE.iMaskPB, t.WRITE.Name);
        SendTo(kProgramTimeoutMs, stProgramAck);
        break;
    case stCtrlEntry:
        if (!MakeCtrlOfWriteMDL(*SPkt, t, User)) {
            // A recording cannot run without a job; nothing is sent.
            TraceFailure(QStringLiteral("control job kind %1 unknown").arg(t.WRITE.CTRL[0].iOptions));
            return TerminateError(0);
        }
        SendTo(kRecStepTimeoutMs, stCtrlEntryAck);
        break;
    case stLocation:
        MakeLocationMDL(*SPkt, t.WRITE.TS_Name, t.WRITE.MP_Name);
        SendTo(kRecStepTimeoutMs, stLocationAck);
        break;
    case stRecStart:
        MakeRecStartMDL(*SPkt, user, 0);
        SendTo(kRecStepTimeoutMs, stRecStartAck);
        break;
    case stPrsSlotFirst:
    case stPrsSlotNext:
        // The first search begins at slot 0, a later one behind the slot just acknowledged. With
        // pressure sensors in slots 1 and 3, Index becomes 1, then 3, and the third search fails
        // and leads on to stClearSlots.
        if (!NextPrsSlot(Action == stPrsSlotFirst ? 0 : Index + 1))
            return SetTimerTo(kStepPauseMs, stClearSlots);
        MakeSenOptionWritePBMDL(*SPkt, static_cast<uint8_t>(Index),
                                static_cast<uint8_t>(t.PB[size_t(Index)].GetPrsSensor()), 0, 0, 0, 0, 0,
                                kSenOptKindParam, user);
        SendTo(kSlotWriteTimeoutMs, stPrsSlotAck);
        break;
    case stPrsSlotAck:
        if (AWhat != kEvAck)
            return fail();
        SetTimerTo(kStepPauseMs, stPrsSlotNext);
        break;
    case stClearSlots: SetTimerTo(kStepPauseMs, ClearPBx ? stClearSlotsFirst : stDone); break;
    case stClearSlotsFirst:
        // The search for pressure sensors may have left Index at the slot count, so it has to go
        // back to 0 before the slots are gone through.
        Index = 0;
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, stDone);
        [[fallthrough]];
    case stClearSlot:
        // Each slot below NumPB gets the same record, whether or not it has a pressure sensor.
        MakePBRecordMDL(*SPkt, static_cast<uint8_t>(Index), user, QString(), kDefaultDensity, 0, 0, 0, 0);
        SendTo(kSlotWriteTimeoutMs, stClearSlotAck);
        break;
    case stClearSlotAck:
        if (AWhat != kEvAck)
            return fail();
        ++Index;
        SetTimerTo(kStepPauseMs, Index < t.NumPB() ? stClearSlot : stDone);
        break;
    case stDone: TerminateOK(0); break;
    default: fail(); break;
    }
}

int TKVControlMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt)
        return Action;
    if (Action == stStart) {
        ActiveActionName = Name;
        // The job is checked before anything is sent. An unknown kind ends the action with an
        // error instead of a Reset, since another attempt would meet the same job again.
        if (!MakeCtrlOfWriteMDL(*SPkt, *Target, User)) {
            TraceFailure(QStringLiteral("control job kind %1 unknown").arg(Target->WRITE.CTRL[0].iOptions));
            TerminateError(0);
            return Action;
        }
        SendTo(kControlTimeoutMs, stAnswer);
    } else if (AWhat == kEvAck) {
        TerminateOK(0);
    } else if (AWhat == kEvNak) {
        // A refusal ends the action as cancelled and is not repeated, whereas a missing answer
        // goes to Reset and the job is built and sent anew.
        TerminateCancel(0);
    } else {
        Reset(stStart, SPkt->GetCommand());
    }
    return Action;
}

// ---------------------------------------------------------------- file read

namespace {
constexpr int kFileOpenTimeoutMs = 8000;
constexpr int kFileBlockTimeoutMs = 8000;
constexpr int kFileCloseTimeoutMs = 4000;
constexpr uint32_t kFileOpenReplySize = 8;
} // namespace

TKVFileReadMDB::TKVFileReadMDB() = default;
TKVFileReadMDB::~TKVFileReadMDB() = default;

// Whole percent, rounded down: 999 of 1000 bytes give 99, so 100 is not reached before the last
// byte is written. The result is 0 as long as the size is unknown or nothing has been written.
int TKVFileReadMDB::PercentDone() const {
    if (fSize <= 0 || fActBytes <= 0)
        return 0;
    return static_cast<int>(fActBytes * 100 / fSize);
}

int TKVFileReadMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

// Appends no more than the announced size.
bool TKVFileReadMDB::WriteBufferToFile(const uint8_t *AData, uint32_t ALen) {
    // Bytes beyond the announced size are dropped and still count as success: at size 1000 with
    // 900 written, a block of 200 adds 100. fActBytes grows after a complete write only, so a
    // failed write is not counted.
    if (!fFile)
        return false;
    const int64_t room = fSize - fActBytes;
    const int64_t n = std::min<int64_t>(ALen, std::max<int64_t>(room, 0));
    if (n > 0 && fFile->write(reinterpret_cast<const char *>(AData), n) != n)
        return false;
    fActBytes += n;
    return true;
}

void TKVFileReadMDB::Abandon() {
    // QSaveFile keeps its data in a temporary file until it is committed, so cancelling and
    // destroying it leaves the destination untouched. With no file open nothing happens, which
    // lets the start step call this as well.
    if (fFile)
        fFile->cancelWriting();
    fFile.reset();
}

void TKVFileReadMDB::Close(bool AComplete) {
    // The verdict is kept for stCloseReply, because the logger is asked to release the handle
    // before the copy is either kept or dropped. fHandle must have been received by then, so this
    // is called from the open reply onwards.
    fComplete = AComplete;
    MakeFileCloseMDL(*SPkt, fHandle);
    SendTo(kFileCloseTimeoutMs, stCloseReply);
}

void TKVFileReadMDB::Run(uint8_t AWhat) {
    const bool pkt = AWhat == kEvPacket;
    switch (Action) {
    case stStart: {
        ActiveActionName = Name;
        // An attempt starts with no open file, offset 0 and byte counts of 0, so a copy that broke
        // off in the middle is read again from its beginning.
        Abandon();
        fPathOnly = QFileInfo(DestPath).absolutePath();
        fSize = fActBytes = 0;
        fOffset = 0;
        fComplete = false;
        fMaxPktSize = UseXL ? PktSizeXL : PktSize;
        // This action also runs without a target; the default packet size is announced then.
        const uint16_t maxPC = Target ? Target->MAIN.iMaxPCtoMDLPktSize : kDefaultPktSize;
        // The size wanted is limited to 0xFFFF because it is passed as 16 bits: 70000 would
        // otherwise wrap to 4464. An empty destination, a size of 0 or less, or a request that
        // cannot be built ends the action before anything is sent.
        if (DestPath.isEmpty() || fMaxPktSize <= 0 ||
            !MakeFileOpenMDL(*SPkt, SourcePath, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)), maxPC)) {
            TraceFailure(QStringLiteral("cannot ask for \"%1\"").arg(SourcePath));
            return TerminateError(0);
        }
        SendTo(kFileOpenTimeoutMs, stOpenReply);
        break;
    }
    case stOpenReply: {
        if (AWhat == kEvNak)
            return TerminateCancel(0); // no such file: the destination stays as it was
        // u16 0 handle | i32 4 size
        if (!pkt || RPkt->iSizeUse < kFileOpenReplySize)
            return Reset(stStart, SPkt->GetCommand());
        // Stored before the size is examined, because a refused size goes through Close as well,
        // and that needs the handle.
        fHandle = RPkt->GetUInt16(0);
        const int32_t size = RPkt->GetInt32(4);
        if (size < 0 || size > kMaxFileSize) {
            TraceFailure(QStringLiteral("\"%1\": size %2 refused").arg(SourcePath).arg(size));
            return Close(false);
        }
        fSize = size;
        // QSaveFile does not create missing folders. The result of mkpath is not tested here,
        // since a folder that is still missing makes the open below fail.
        QDir().mkpath(fPathOnly);
        fFile = std::make_unique<QSaveFile>(DestPath);
        if (!fFile->open(QIODevice::WriteOnly)) {
            TraceFailure(QStringLiteral("\"%1\": %2").arg(DestPath, fFile->errorString()));
            fFile.reset();
            return Close(false);
        }
        // An empty file needs no block request. Close(true) still leads to the commit, so the
        // destination becomes an empty file.
        if (fSize == 0)
            return Close(true);
        MakeFileReadMDL(*SPkt, fHandle, fOffset);
        SendTo(kFileBlockTimeoutMs, stBlockReply);
        break;
    }
    case stBlockReply:
        if (pkt && RPkt->iSizeUse > 0) {
            // fOffset counts the bytes delivered, fActBytes the bytes written; they differ once a
            // block runs past the announced size. At size 1000 with blocks of 400 the offsets are
            // 400, 800 and 1200, and the third block writes just 200.
            if (!WriteBufferToFile(RPkt->GetArray(0), RPkt->iSizeUse)) {
                TraceFailure(QStringLiteral("\"%1\": %2").arg(DestPath, fFile ? fFile->errorString() : QString()));
                return Close(false);
            }
            fOffset += RPkt->iSizeUse;
            if (fOffset < fSize) {
                DoActionAgain(Action, PercentDone());
                MakeFileReadMDL(*SPkt, fHandle, fOffset);
                SendTo(kFileBlockTimeoutMs, stBlockReply);
                return;
            }
            return Close(true);
        }
        if (pkt || AWhat == kEvNak) // the logger has no more: shorter than announced
            return Close(fActBytes == fSize);
        Abandon();
        Reset(stStart, SPkt->GetCommand());
        break;
    case stCloseReply:
        // Any answer to the close ends the copy; only a complete copy
        // replaces the destination.
        if (fComplete && fActBytes == fSize && fFile && kvplatform::CommitAndSyncFolder(*fFile)) {
            fFile.reset();
            return TerminateOK(0);
        }
        // fFile is null when the size was refused or the destination could not be opened. Both
        // cases have been traced already, so nothing is added for them.
        if (fFile)
            TraceFailure(QStringLiteral("\"%1\": %2 of %3 bytes").arg(DestPath).arg(fActBytes).arg(fSize));
        Abandon();
        TerminateError(0);
        break;
    default:
        Abandon();
        Reset(stStart, SPkt->GetCommand());
        break;
    }
}

// ---------------------------------------------------------------- data read

namespace {
constexpr int kRegisterTimeoutMs = 5000;
constexpr int kFirstRequestTimeoutMs = 12000;
constexpr int kNextRequestTimeoutMs = 16000;
constexpr int kLogOverviewTimeoutMs = 12000;
constexpr int kReadCredit = 4;
constexpr uint32_t kTimeMask = 0x7FFFFFFFu;
constexpr uint32_t kLogOverviewSize = 12;
// Kind of a logger's own log item (the others are the probes' kinds).
constexpr uint8_t kLogWhatMDL = 5;
} // namespace

// Reply item: u32 0 time | u16 4 user | u8 6 kind | 7.. by kind.
// File item: u32 0 time | u16 4 user | u8 6 kind | 7.. by kind; bytes a kind
// does not fill stay 0.
void LogItemToFileMDL(const uint8_t *r, uint8_t *f) {
    // With all bytes set to 0 first, a kind that has no case below yields an item with just its
    // time, user and kind.
    std::fill(f, f + MDLV2::kLogItemSize, uint8_t(0));
    // The bytes are joined one by one, lowest first, so neither the alignment of the buffer nor
    // the byte order of the machine matters: 04 03 02 01 gives 0x01020304, and put32 writes the
    // same bytes back.
    auto u32 = [](const uint8_t *p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    auto put32 = [](uint8_t *p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // The mask drops the top bit of the time: 0x80000005 is stored as 5. The second time carried
    // by the event and logger kinds is treated in the same way.
    put32(f, u32(r) & kTimeMask);
    f[4] = r[4];
    f[5] = r[5];
    f[6] = r[6];
    switch (r[6]) {
    case kLogWhatAction: // Action u16 at 7 from a u8
        // The reply gives one byte for a field of two, so file byte 8 stays 0 as the high byte.
        f[7] = r[7];
        break;
    case kLogWhatEvent: // ActionLong u16 7 | ActionTime i32 9 | ActionParam u32 13
        f[7] = r[7];
        f[8] = r[8];
        put32(f + 9, u32(r + 9) & kTimeMask);
        std::copy(r + 13, r + 17, f + 13);
        break;
    case kLogWhatText: // text: reply bytes 8..31 to file bytes 7..30
        // The text lies one byte lower in the file than in the reply, so reply byte 7 is not taken
        // over and file byte 31 stays 0.
        std::copy(r + 8, r + 32, f + 7);
        break;
    case kLogWhatMDL: // ActionMDL u8 7 | TimeMDL i32 8 | ParamMDL1 u16 12 | ParamMDL2 u16 14 | TextMDL 16..31
        f[7] = r[7];
        put32(f + 8, u32(r + 8) & kTimeMask);
        std::copy(r + 12, r + 32, f + 12);
        break;
    default: break;
    }
}

int TKVReadMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    // Both files and TargetMDL are needed from the first step on, since Run reads the record size
    // from TargetMDL before it looks at Action.
    if (Enabled && SPkt && RPkt && FileDTA && FileLOG && TargetMDL)
        Run(AWhat);
    return Action;
}

// What the read appended is on the disk before it reports its end.
bool TKVReadMDB::FinishWork() {
    QString error;
    if (FinishAppends({FileDTA, FileLOG}, error))
        return true;
    TraceFailure(error);
    return false;
}

void TKVReadMDB::DoPercentRec() {
    // Equal bounds would divide by zero. From 1000 to 2000 an ActTime of 1250 gives 25. The values
    // become double before they are subtracted, so an ActTime ahead of fFrom gives a negative
    // share, which is clamped to 0.
    if (!OnPercent || fFrom == fTo)
        return;
    const double p = (double(ActTime) - double(fFrom)) / (double(fTo) - double(fFrom)) * 100.0;
    fPercentDone = std::clamp(static_cast<int>(std::nearbyint(p)), 0, 100);
    OnPercent(this, Action, fPercentDone);
}

void TKVReadMDB::DoPercentLog() {
    if (!OnPercent || fNumOfLOG <= 0)
        return;
    // In the default rounding mode nearbyint takes a half to the even number: 1 of 8 items is 12.5
    // percent and is reported as 12. More items than the overview announced stay at 100.
    fPercentDone = std::clamp(static_cast<int>(std::nearbyint(Count * 100.0 / fNumOfLOG)), 0, 100);
    OnPercent(this, Action, fPercentDone);
}

// ActTime and Count are left alone, so a retry at stRecordsFrom asks for what follows the last
// packet stored instead of beginning again at StartTime.
void TKVReadMDB::Retry(int AStep) { Reset(AStep, SPkt->GetCommand()); }

void TKVReadMDB::Run(uint8_t AWhat) {
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    const int32_t recSize = TargetMDL->READ.iRecSizeWithT;
    switch (Action) {
    case stStart:
        ActiveActionName = Name;
        // A size of 0 or less falls back in two stages, first to the normal size and then to the
        // default: with UseXL, PktSizeXL 0 and PktSize 512, the read asks for 512.
        fMaxPktSize = UseXL ? PktSizeXL : PktSize;
        if (fMaxPktSize <= 0)
            fMaxPktSize = PktSize > 0 ? PktSize : kDefaultPktSize;
        if (recSize <= 0) {
            // Without a record size no packet can be split into records.
            TraceFailure(QStringLiteral("record size 0: nothing can be read"));
            return TerminateError(0);
        }
        if (RegisterAccess) {
            MakeRegisterAccessMDL(*SPkt, User);
            SendTo(kRegisterTimeoutMs, stRegisterAck);
            return;
        }
        // Without a registration there is no answer to wait for, so the record steps begin in the
        // same call. Action is set first, because Run switches on it.
        Action = stRecordsFirst;
        return Run(kEvStart);
    case stRegisterAck:
        if (AWhat != kEvAck)
            return Reset(stStart, SPkt->GetCommand());
        Action = stRecordsFirst;
        return Run(kEvStart);
    case stRecordsFirst:
        ActTime = StartTime;
        Count = 0;
        IsCredit = kReadCredit;
        // This time holds for the first request alone. Once that is out, Tmo goes to 16000 ms and
        // stays there, also for a retry at stRecordsFrom.
        Tmo = kFirstRequestTimeoutMs;
        [[fallthrough]];
    case stRecordsFrom:
    case stRecordsNext:
        // StopTime is still part of the read: with a StopTime of 500 a request goes out at ActTime
        // 500, and at 501 the log follows. A packet is not cut at StopTime, so the last one may
        // add later records.
        if (StopTime < ActTime) {
            Action = stLogOverview;
            return Run(kEvStart);
        }
        DoActionAgain(Action, Count);
        // The short request lets the logger go on from its own position. The first request and one
        // after a failed answer name the time instead, because that position cannot be relied on
        // then.
        if (Action == stRecordsNext)
            MakeCmdMDL(*SPkt, kCmdReadNext);
        else
            MakeReadFromTimeMDL(*SPkt, ActTime, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)));
        SendTo(Tmo, stRecordsReply);
        Tmo = kNextRequestTimeoutMs;
        break;
    case stRecordsReply: {
        if (nak) {
            // A NAK is taken as the end of the records, not as an error, and the read goes on with
            // the log.
            Action = stLogOverview;
            return Run(kEvStart);
        }
        // Only whole records are taken; the packet must move the read on.
        if (!pkt || RPkt->iSizeUse == 0 || RPkt->iSizeUse % uint32_t(recSize) != 0)
            return Retry(stRecordsFrom);
        // A record begins with its time, so the time of the last one lies at (n - 1) * recSize:
        // 100 bytes with a record size of 20 are 5 records, the last at offset 80.
        const uint32_t n = RPkt->iSizeUse / uint32_t(recSize);
        const uint32_t last = RPkt->GetUInt32((n - 1) * uint32_t(recSize)) & kTimeMask;
        // A packet that ends before the time asked for would set ActTime back, and the same span
        // could be read over and over. The read therefore ends with an error and stores nothing of
        // the packet.
        if (last < ActTime) {
            TraceFailure(QStringLiteral("records from %1 answered with records up to %2").arg(ActTime).arg(last));
            return TerminateError(0);
        }
        // Another program may read a logger of this serial into the same
        // recording at the same time: the actual file grows only under the
        // recording folder's lock, one packet at a time.
        try {
            // The lock lives as long as the try block, so it is given back before the pause and
            // another reader can take its turn between two packets.
            const TKVFolderLock lock(FolderOfPath(FileDTA->Path()));
            if (!FileDTA->AddBuffer(RPkt->GetArray(0), static_cast<int32_t>(RPkt->iSizeUse))) {
                TraceFailure(FileDTA->LastError());
                return TerminateError(0);
            }
        } catch (const EKVFileError &e) {
            TraceFailure(e.Message + QStringLiteral(": ") + e.Path);
            return TerminateError(0);
        }
        Count += static_cast<int>(n);
        // ActTime takes two values in turn. With a last record at 500 the percentage is worked out
        // with 500, and then ActTime becomes 501, so the next request or retry does not ask for
        // that record again.
        ActTime = last;
        IsCredit = kReadCredit;
        DoPercentRec();
        ActTime = last + 1;
        SetTimerTo(kStepPauseMs, stRecordsNext);
        break;
    }
    case stLogOverview:
        IsCredit = kReadCredit;
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdLogOverview);
        SendTo(kLogOverviewTimeoutMs, stLogOverviewReply);
        break;
    case stLogOverviewReply:
        // The log is optional: a logger that refuses the overview still ends the read with
        // success, as the records are already in their file.
        if (nak)
            return TerminateOK(0);
        if (!pkt || RPkt->iSizeUse < kLogOverviewSize)
            return Retry(stLogOverview);
        // The reply holds the number of items, the time of the first and the time of the last, 4
        // bytes each, which makes the 12 bytes checked above.
        fNumOfLOG = RPkt->GetInt32(0);
        fFirstLOG = RPkt->GetUInt32(4) & kTimeMask;
        fLastLOG = RPkt->GetUInt32(8) & kTimeMask;
        // The log is read from its first item on, not from StartTime; StopTime still ends it.
        ActTime = fFirstLOG;
        if (fNumOfLOG <= 0)
            return TerminateOK(0);
        Tmo = kNextRequestTimeoutMs;
        SetTimerTo(kStepPauseMs, stLogFrom);
        break;
    case stLogFrom:
    case stLogNext:
        if (StopTime < ActTime)
            return TerminateOK(0);
        DoActionAgain(Action, Count);
        if (Action == stLogNext)
            MakeCmdMDL(*SPkt, kCmdLogNext);
        else
            MakeLogFromTimeMDL(*SPkt, ActTime, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)));
        SendTo(Tmo, stLogReply);
        Tmo = kNextRequestTimeoutMs;
        break;
    case stLogReply: {
        if (nak)
            return TerminateOK(0);
        if (!pkt || RPkt->iSizeUse == 0 || RPkt->iSizeUse % MDLV2::kLogItemSize != 0)
            return Retry(stLogOverview);
        const uint32_t n = RPkt->iSizeUse / MDLV2::kLogItemSize;
        const uint32_t last = RPkt->GetUInt32((n - 1) * MDLV2::kLogItemSize) & kTimeMask;
        // The same guard as for the records: the time has to move on with each packet, or the log
        // steps would find no end.
        if (last < ActTime) {
            TraceFailure(QStringLiteral("log items from %1 answered with items up to %2").arg(ActTime).arg(last));
            return TerminateError(0);
        }
        uint8_t item[MDLV2::kLogItemSize];
        try {
            // The packet's items under one lock of the recording folder.
            const TKVFolderLock lock(FolderOfPath(FileLOG->Path()));
            for (uint32_t k = 0; k < n; ++k) {
                // An item is turned into the layout of the file before it is appended. When
                // AddBuffer fails at item k, the items before it have already been handed to the
                // file, and the read ends with an error.
                LogItemToFileMDL(RPkt->GetArray(k * MDLV2::kLogItemSize), item);
                if (!FileLOG->AddBuffer(item, MDLV2::kLogItemSize)) {
                    TraceFailure(FileLOG->LastError());
                    return TerminateError(0);
                }
            }
        } catch (const EKVFileError &e) {
            TraceFailure(e.Message + QStringLiteral(": ") + e.Path);
            return TerminateError(0);
        }
        Count += static_cast<int>(n);
        ActTime = last;
        IsCredit = kReadCredit;
        DoPercentLog();
        // One past the last item, for the same reason as with the records; the percentage above
        // goes by Count and does not depend on it.
        ActTime = last + 1;
        SetTimerTo(kStepPauseMs, stLogNext);
        break;
    }
    default: Reset(stStart, SPkt->GetCommand()); break;
    }
}
