#include "mdl/KVActionMDB.h"

#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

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

uint32_t LowBits(int n) { return n >= 32 ? 0xFFFFFFFFu : (n <= 0 ? 0u : (1u << n) - 1); }
} // namespace

// ---------------------------------------------------------------- query

int TKVQueryMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

void TKVQueryMDB::Pause(int ANext) { SetTimerTo(kStepPauseMs, ANext); }

void TKVQueryMDB::Fail() { Reset(0, SPkt ? SPkt->GetCommand() : -1); }

void TKVQueryMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    auto send = [this](int timeout, int next) { SendTo(timeout, next); };
    if (Action >= 80 && Action <= 110)
        return DesktopSteps(80, 100, AWhat);
    if (Action >= 240 && Action <= 250)
        return DesktopSteps(240, 242, AWhat);
    if (Action >= 340 && Action <= 350)
        return DesktopSteps(340, 342, AWhat);
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        t.InitMDL();
        bMDLogActive = false;
        MakeCmdMDL(*SPkt, kCmdIdentify);
        send(kIdentTimeoutMs, 1);
        break;
    case 1:
        if (!pkt || !GetIdentMDL(*RPkt, t))
            return Fail();
        MakeCmdMDL(*SPkt, kCmdVersion);
        send(kVersionTimeoutMs, 2);
        break;
    case 2:
        if (!pkt || !GetVersionMDL(*RPkt, t))
            return Fail();
        MakeCmdMDL(*SPkt, kCmdOSVersion);
        send(kOSVersionTimeoutMs, 3);
        break;
    case 3:
        if (!pkt || !GetOSVersionMDL(*RPkt, t))
            return Fail();
        Pause(4);
        break;
    case 4:
        MakeCmdMDL(*SPkt, kCmdStatus);
        send(kStatusTimeoutMs, 5);
        break;
    case 5:
        if (nak) { // service mode: identity only
            bMDLogActive = false;
            return TerminateOK(0);
        }
        if (!pkt || !GetStatusMDL(*RPkt, t))
            return Fail();
        bMDLogActive = true;
        Pause(8);
        break;
    case 8:
        MakeCmdMDL(*SPkt, kCmdModem);
        send(kModemTimeoutMs, 9);
        break;
    case 9:
        // The modem settings are optional: any answer moves on.
        if (pkt)
            GetModemMDL(*RPkt, t);
        if (t.MAIN.bV3xx)
            Pause(300);
        else if (t.MAIN.bCanDoXL && UseXL && t.MAIN.iMaxMDLtoPCPktSize > kXLGatePktSize)
            Pause(200);
        else
            Pause(10);
        break;

    // Classic path: one request per channel.
    case 10:
        Count = 0;
        if (t.NumAI() == 0)
            return Pause(20);
        [[fallthrough]];
    case 11:
        MakeCmdByteMDL(*SPkt, kCmdAIDef, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 12);
        break;
    case 12:
        if (!pkt || !GetAIDefMDL(*RPkt, 0, t, Count))
            return Fail();
        Pause(13);
        break;
    case 13:
        MakeCmdByteMDL(*SPkt, kCmdAIOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 14);
        break;
    case 14:
        if (!pkt || !GetAIOptMDL(*RPkt, 0, t, Count))
            return Fail();
        ++Count;
        Pause(Count < t.NumAI() ? 11 : 15);
        break;
    case 15:
        MakeCmdMDL(*SPkt, kCmdValuesAI);
        send(kChannelTimeoutMs, 16);
        break;
    case 16:
        if (!pkt || !GetValuesAIMDL(*RPkt, t))
            return Fail();
        Pause(20);
        break;
    case 20:
        Count = 0;
        if (t.NumDI() == 0)
            return Pause(30);
        [[fallthrough]];
    case 21:
        MakeCmdByteMDL(*SPkt, kCmdDIDef, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 22);
        break;
    case 22:
        if (!pkt || !GetDIDefMDL(*RPkt, 0, t, Count))
            return Fail();
        Pause(23);
        break;
    case 23:
        MakeCmdByteMDL(*SPkt, kCmdDIOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 24);
        break;
    case 24:
        if (!pkt || !GetDITextMDL(*RPkt, 0, t, Count))
            return Fail();
        ++Count;
        Pause(Count < t.NumDI() ? 21 : 25);
        break;
    case 25:
        MakeCmdMDL(*SPkt, kCmdValuesDI);
        send(kChannelTimeoutMs, 26);
        break;
    case 26:
        if (!pkt || !GetValuesDIMDL(*RPkt, t))
            return Fail();
        Pause(30);
        break;
    case 30:
        Count = 0;
        if (t.NumPB() == 0)
            return Pause(70);
        [[fallthrough]];
    case 31:
        t.PB[size_t(Count)].Clear();
        MakeCmdByteMDL(*SPkt, kCmdPrbOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 32);
        break;
    case 32:
        if (!pkt || !GetPrbParamMDL(*RPkt, t, Count))
            return Fail();
        Pause(33);
        break;
    case 33:
        MakeCmdByteMDL(*SPkt, kCmdProbeOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 34);
        break;
    case 34:
    case 36:
        if (nak) { // no probe on the slot
            ++Count;
            return Pause(Count < t.NumPB() ? 31 : 70);
        }
        if (!pkt || !(Action == 34 ? GetPrbIdentMDL(*RPkt, t, Count) : GetSenDefsMDL(*RPkt, t, Count)))
            return Fail();
        Pause(Action + 1);
        break;
    case 35:
        MakeCmdByteMDL(*SPkt, kCmdSenDefOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 36);
        break;
    case 37:
        MakeCmdByteMDL(*SPkt, kCmdSenOptRead, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 38);
        break;
    case 38:
        if (!pkt || !GetSenOptsMDL(*RPkt, t, Count, false))
            return Fail();
        Pause(39);
        break;
    case 39:
        MakeCmdByteMDL(*SPkt, kCmdValuesOfSlot, static_cast<uint8_t>(Count));
        send(kChannelTimeoutMs, 40);
        break;
    case 40:
        if (!pkt || !GetValuesSlotMDL(*RPkt, t, Count))
            return Fail();
        ++Count;
        Pause(Count < t.NumPB() ? 31 : 70);
        break;
    case 70:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(80);
        MakeCmdMDL(*SPkt, kCmdRecCounters);
        send(kCountersTimeoutMs, 71);
        break;
    case 71:
        if (!pkt || !GetRecCountersMDL(*RPkt, 0, t))
            return Fail();
        Pause(72);
        break;
    case 72:
        MakeCmdMDL(*SPkt, kCmdRecOverview);
        send(kOverviewTimeoutMs, 73);
        break;
    case 73:
        if (!pkt || !GetRecOverviewMDL(*RPkt, 0, t))
            return Fail();
        Count = 0;
        Pause(t.READ.iNumOfCtrl > 0 ? 74 : 76);
        break;
    case 74:
        MakeCtrlReadMDL(*SPkt, static_cast<uint8_t>(Count));
        send(kOverviewTimeoutMs, 75);
        break;
    case 75:
        if (nak)
            return Pause(76);
        if (!pkt || !GetCtrlMDL(*RPkt, 0, t.READ.CTRL[size_t(Count)]))
            return Fail();
        ++Count;
        Pause(Count < t.READ.iNumOfCtrl ? 74 : 76);
        break;
    case 76:
        MakeCmdMDL(*SPkt, kCmdLocationRead);
        send(kNamesTimeoutMs, 77);
        break;
    case 77:
        if (!pkt || !GetLocationMDL(*RPkt, t))
            return Fail();
        Pause(80);
        break;

    // XL path: one large packet per channel group.
    case 200:
        if (t.NumAI() == 0)
            return Pause(210);
        MakeCmdMDL(*SPkt, kCmdAIConfigXL);
        send(kGroupTimeoutMs, 201);
        break;
    case 201:
        if (!pkt || !GetAIConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(210);
        break;
    case 210:
        if (t.NumDI() == 0)
            return Pause(220);
        MakeCmdMDL(*SPkt, kCmdDIConfigXL);
        send(kGroupTimeoutMs, 211);
        break;
    case 211:
        if (!pkt || !GetDIConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(220);
        break;
    case 220:
        if (t.NumPB() == 0)
            return Pause(230);
        MakeCmdMDL(*SPkt, kCmdPBConfigXL);
        send(kGroupTimeoutMs, 221);
        break;
    case 221:
        if (!pkt || !GetPBConfigXLMDL(*RPkt, t))
            return Fail();
        Pause(230);
        break;
    case 230:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(240);
        MakeCmdMDL(*SPkt, kCmdRecOverviewAll);
        send(kGroupTimeoutMs, 231);
        break;
    case 231:
        if (!pkt || !GetRecOverviewAllMDL(*RPkt, t))
            return Fail();
        Pause(240);
        break;

    // V3 path: block-selective requests.
    case 300:
        if (t.NumAI() == 0)
            return Pause(310);
        MakeCmdMaskMDL(*SPkt, kCmdAIConfigV3, LowBits(t.NumAI()), kAllBlocks);
        send(kGroupTimeoutMs, 301);
        break;
    case 301:
        if (!pkt || !GetAIConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(310);
        break;
    case 310:
        if (t.NumDI() == 0)
            return Pause(320);
        MakeCmdMaskMDL(*SPkt, kCmdDIConfigV3, LowBits(t.NumDI()), kAllBlocks);
        send(kGroupTimeoutMs, 311);
        break;
    case 311:
        if (!pkt || !GetDIConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(320);
        break;
    case 320:
        if (t.NumPB() == 0)
            return Pause(330);
        MakePrbOptionReadAllMDL(*SPkt, t, true);
        send(kGroupTimeoutMs, 321);
        break;
    case 321:
        if (!pkt || !GetPBConfigV3MDL(*RPkt, t))
            return Fail();
        Pause(330);
        break;
    case 330:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return Pause(340);
        MakeCmdMDL(*SPkt, kCmdRecOverviewAll);
        send(kGroupTimeoutMs, 331);
        break;
    case 331:
        if (!pkt || !GetRecOverviewAllMDL(*RPkt, t))
            return Fail();
        Pause(340);
        break;
    default:
        Fail();
        break;
    }
}

// Graph desktop, main page, then elements and colours of the eight pages.
// Steps relative to ABase: +0 graph request, +1 its reply; AMain the main
// page request, +1 its reply, +2/+3 page elements, +4/+5 colours; ABase + 30
// (classic) or + 10 the end.
void TKVQueryMDB::DesktopSteps(int ABase, int AMain, uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    const int end = AMain + 8 + (ABase == 80 ? 2 : 0);
    // Failed desktop replies restart at the classic main-page step; the
    // main-page reply at its own step.
    auto failTo = [this](int step) { Reset(step, SPkt ? SPkt->GetCommand() : -1); };
    auto nextPage = [&] {
        ++Count;
        SetTimerTo(kStepPauseMs, Count < kDesktopTabs ? AMain + 2 : end);
    };
    const int s = Action;
    if (s == ABase) {
        MakeCmdMDL(*SPkt, kCmdGraphDesktop);
        SendTo(kGroupTimeoutMs, ABase + 1);
    } else if (s == ABase + 1) {
        if (pkt)
            t.GRAPHIC.PktToList(*RPkt);
        SetTimerTo(kStepPauseMs, AMain);
    } else if (s == AMain) {
        t.DESK.Clear();
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdDesktopMain);
        SendTo(kGroupTimeoutMs, AMain + 1);
    } else if (s == AMain + 1) {
        if (pkt)
            GetDesktopMainMDL(*RPkt, t);
        else if (!nak)
            return failTo(AMain);
        SetTimerTo(kStepPauseMs, AMain + 2);
    } else if (s == AMain + 2) {
        MakeDesktopReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kGroupTimeoutMs, AMain + 3);
    } else if (s == AMain + 3) {
        if (nak) {
            t.DESK.ClearTab(Count);
            return nextPage();
        }
        if (!pkt || !GetDesktopPageMDL(*RPkt, t, Count))
            return failTo(100);
        SetTimerTo(kStepPauseMs, AMain + 4);
    } else if (s == AMain + 4) {
        MakeDesktopColorReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kGroupTimeoutMs, AMain + 5);
    } else if (s == AMain + 5) {
        if (pkt)
            GetDesktopColorsMDL(*RPkt, t, Count);
        else if (!nak)
            return failTo(100);
        nextPage();
    } else if (s == end) {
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

void TKVValueMDB::NextSlot() {
    ++iCount;
    SetTimerTo(kStepPauseMs, iCount < Target->NumPB() ? 31 : 40);
}

void TKVValueMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    auto fail = [this] { Reset(0, SPkt->GetCommand()); };
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        if (t.MAIN.bV3xx) {
            const uint8_t groups =
                static_cast<uint8_t>((t.NumAI() ? 1 : 0) | (t.NumDI() ? 2 : 0) | (t.NumPB() ? 4 : 0));
            MakeValueMDL(*SPkt, groups, 1, 1, 1, 0, 0);
            SendTo(kValueGroupTimeoutMs, 60);
        } else if (t.MAIN.bCanDoXL && UseXL) {
            MakeCmdMDL(*SPkt, kCmdValuesAll);
            SendTo(kValueGroupTimeoutMs, 50);
        } else {
            Action = 10;
            Run(kEvStart);
        }
        break;
    case 10:
        if (t.NumAI() == 0)
            return SetTimerTo(kStepPauseMs, 20);
        MakeCmdMDL(*SPkt, kCmdValuesAI);
        SendTo(kValueTimeoutMs, 11);
        break;
    case 11:
        if (!pkt || !GetValuesAIMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, 20);
        break;
    case 20:
        if (t.NumDI() == 0)
            return SetTimerTo(kStepPauseMs, 30);
        MakeCmdMDL(*SPkt, kCmdValuesDI);
        SendTo(kValueTimeoutMs, 21);
        break;
    case 21:
        if (!pkt || !GetValuesDIMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, 30);
        break;
    case 30:
        iCount = 0;
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, 40);
        [[fallthrough]];
    case 31:
        MakeCmdByteMDL(*SPkt, kCmdValuesOfSlot, static_cast<uint8_t>(iCount));
        SendTo(kValueTimeoutMs, 32);
        break;
    case 32:
        if (AWhat == kEvNak)
            return NextSlot();
        if (!pkt || !GetValuesSlotMDL(*RPkt, t, iCount))
            return fail();
        NextSlot();
        break;
    case 40:
        TerminateOK(0);
        break;
    case 50:
        if (!pkt || !GetValuesAllXLMDL(*RPkt, t))
            return fail();
        TerminateOK(0);
        break;
    case 60:
        if (!pkt || !GetValuesV3MDL(*RPkt, t))
            return fail();
        TerminateOK(0);
        break;
    default:
        fail();
        break;
    }
}

// ---------------------------------------------------------------- status

int TKVStatusMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (Enabled && Target && SPkt && RPkt)
        Run(AWhat);
    return Action;
}

void TKVStatusMDB::DoPBi8144Changed(int AAction, int AInfo) {
    if (OnPBi8144Changed)
        OnPBi8144Changed(this, AAction, AInfo);
}
void TKVStatusMDB::DoPBSerChanged(int AAction, int AInfo) {
    if (OnPBSerChanged)
        OnPBSerChanged(this, AAction, AInfo);
}
void TKVStatusMDB::DoCtrlChanged(int AAction, int AInfo) {
    if (OnCtrlChanged)
        OnCtrlChanged(this, AAction, AInfo);
}

void TKVStatusMDB::NextExchanged() {
    ++Count;
    SetTimerTo(kStepPauseMs, Count < Target->NumPB() ? 12 : 50);
}

// Control-job re-read shared by both firmware generations: ADecide decides,
// AFirst .. AFirst + 3 read the overview and the jobs, AEnd ends the poll.
int TKVStatusMDB::CtrlSteps(int ADecide, int AFirst, int AEnd, uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    const int s = Action == ADecide ? 0 : Action - AFirst + 1;
    switch (s) {
    case 0: {
        const bool changed = (t.STATUS.iFlags & kFlagCtrlChanged) != 0 || t.STATUS.iRecStatus != OldRecStatus ||
                             DoCtrlUpdate;
        SetTimerTo(kStepPauseMs, changed ? AFirst : AEnd);
        break;
    }
    case 1:
        OldRecStatus = t.STATUS.iRecStatus;
        DoCtrlUpdate = false;
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdRecOverview);
        SendTo(kPollTimeoutMs, AFirst + 1);
        break;
    case 2:
        if (!pkt || !GetCtrlCountsMDL(*RPkt, t)) {
            Reset(0, SPkt->GetCommand());
            break;
        }
        if (t.READ.iNumOfCtrl <= 0) {
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
            break;
        }
        SetTimerTo(kStepPauseMs, AFirst + 2);
        break;
    case 3:
        MakeCtrlReadMDL(*SPkt, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, AFirst + 3);
        break;
    case 4:
        if (AWhat == kEvNak) {
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
            break;
        }
        if (!pkt || !GetCtrlMDL(*RPkt, 0, t.READ.CTRL[size_t(Count)])) {
            Reset(0, SPkt->GetCommand());
            break;
        }
        ++Count;
        if (Count < t.READ.iNumOfCtrl) {
            SetTimerTo(kStepPauseMs, AFirst + 2);
        } else {
            DoCtrlChanged(Action, 0);
            SetTimerTo(kStepPauseMs, AEnd);
        }
        break;
    default:
        Reset(0, -1);
        break;
    }
    return Action;
}

void TKVStatusMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const bool pkt = AWhat == kEvPacket;
    auto fail = [this] { Reset(0, SPkt->GetCommand()); };
    if (Action == 52 || (Action >= 60 && Action <= 63)) {
        CtrlSteps(52, 60, 100, AWhat);
        return;
    }
    if (Action >= 310 && Action <= 314) {
        CtrlSteps(310, 311, 320, AWhat);
        return;
    }
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        if (t.MAIN.bV3xx) {
            Action = 300;
            return Run(kEvStart);
        }
        MakeCmdMDL(*SPkt, kCmdStatus);
        SendTo(kPollTimeoutMs, 1);
        break;
    case 1:
        if (!pkt || !GetStatusMDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, 10);
        break;
    case 10:
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, 50);
        MakeCmdMDL(*SPkt, kCmdSlotList);
        SendTo(kPollTimeoutMs, 11);
        break;
    case 11: {
        bool exchanged = false;
        if (!pkt || !GetSlotListMDL(*RPkt, t, exchanged))
            return fail();
        // A running recording keeps its probes: an exchange is taken up by
        // the next query instead.
        if (exchanged && t.STATUS.iRecStatus < kRecStatusRecording) {
            Count = 0;
            SetTimerTo(kStepPauseMs, 12);
        } else {
            SetTimerTo(kStepPauseMs, 50);
        }
        break;
    }
    case 12:
        if (!t.PB_BAK[size_t(Count)]) {
            Action = 20;
            return Run(kEvStart);
        }
        t.PB[size_t(Count)].Clear();
        MakeCmdByteMDL(*SPkt, kCmdPrbOptRead, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, 13);
        break;
    case 13:
        if (!pkt || !GetPrbParamMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, 14);
        break;
    case 14:
        MakeCmdByteMDL(*SPkt, kCmdProbeOfSlot, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, 15);
        break;
    case 15:
        if (AWhat == kEvNak) {
            DoPBi8144Changed(Action, Count);
            return NextExchanged();
        }
        if (!pkt || !GetPrbIdentMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, 16);
        break;
    case 16:
        MakeCmdByteMDL(*SPkt, kCmdSenDefOfSlot, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, 17);
        break;
    case 17:
        if (!pkt || !GetSenDefsMDL(*RPkt, t, Count))
            return fail();
        SetTimerTo(kStepPauseMs, 18);
        break;
    case 18:
        MakeCmdByteMDL(*SPkt, kCmdSenOptRead, static_cast<uint8_t>(Count));
        SendTo(kPollTimeoutMs, 19);
        break;
    case 19:
        if (!pkt || !GetSenOptsMDL(*RPkt, t, Count, true))
            return fail();
        DoPBi8144Changed(Action, Count);
        NextExchanged();
        break;
    case 20:
        NextExchanged();
        break;
    case 50:
        if (t.STATUS.iRecStatus < kRecStatusRecording)
            return SetTimerTo(kStepPauseMs, 100);
        MakeCmdMDL(*SPkt, kCmdRecCounters);
        SendTo(kPollCountersTimeoutMs, 51);
        break;
    case 51:
        if (!pkt || !GetRecCountersMDL(*RPkt, 0, t))
            return fail();
        SetTimerTo(kStepPauseMs, 52);
        break;
    case 100:
    case 320:
        OldRecStatus = t.STATUS.iRecStatus;
        TerminateOK(0);
        break;
    case 300:
        MakeStatusMDL(*SPkt, 3, 0);
        SendTo(kPollTimeoutMs, 301);
        break;
    case 301:
        if (!pkt || !GetStatusV3MDL(*RPkt, t))
            return fail();
        SetTimerTo(kStepPauseMs, 310);
        break;
    default:
        fail();
        break;
    }
}

// ---------------------------------------------------------------- delay, command

int TKVDelayMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled)
        return Action;
    if (Action == 1)
        TerminateOK(0);
    else {
        ActiveActionName = Name;
        SetTimerTo(std::max(DelayTime, 1), 1);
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
    case 0:
        ActiveActionName = Name;
        HasReply = false;
        SendTo(std::max(DelayTime, 1), 1);
        break;
    case 1:
        if (AWhat == kEvPacket || AWhat == kEvAck) {
            HasReply = AWhat == kEvPacket;
            TerminateOK(InfoTag);
        } else if (AWhat == kEvNak || AWhat == kEvTimer) {
            Reset(0, SPkt->GetCommand());
        }
        break;
    default:
        Reset(0, SPkt->GetCommand());
        break;
    }
    return Action;
}
