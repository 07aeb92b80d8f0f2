#include "mdl/KVActionMDB.h"

#include "base/KVDecl.h"
#include "base/KVFileTools.h"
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

// ---------------------------------------------------------------- sensor options

namespace {
constexpr int kOptReadTimeoutMs = 4000;
constexpr int kOptWriteTimeoutMs = 5000;
constexpr uint8_t kAIWriteBlocksV3 = 14; // alias, median, display
constexpr uint8_t kAIReadBlocksV3 = 78;  // alias, median, display, value
constexpr uint8_t kDIWriteBlocksV3 = 2;  // alias and texts
constexpr uint8_t kDIReadBlocksV3 = 66;  // texts, states
} // namespace

int TKVSenOptionMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt || !RPkt)
        return Action;
    if (Action == 0) {
        ActiveActionName = Name;
        const int timeout = Request();
        SendTo(timeout, 1);
    } else if (Action == 1) {
        const bool ok = IsWrite() ? AWhat == kEvAck : (AWhat == kEvPacket && Decode());
        if (ok)
            TerminateOK(0);
        else
            Reset(0, SPkt->GetCommand());
    }
    return Action;
}

int TKVSenOptionReadAIMDB::Request() {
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
        MakeSenOptionWriteAIV3MDL(*SPkt, uint8_t(n), kAIWriteBlocksV3, *Target);
    } else {
        const TSenMDLParam &w = Target->AI[size_t(n)].WRITE;
        MakeSenOptionWriteAIMDL(*SPkt, uint8_t(n), w.sAlias, uint8_t(w.iMedian), uint8_t(w.iPrec), uint8_t(w.iLen),
                                w.dRangeMax, w.dRangeMin, w.sAliasUnit);
    }
    return kOptWriteTimeoutMs;
}

int TKVSenOptionReadDIMDB::Request() {
    const uint8_t n = static_cast<uint8_t>(std::clamp(IndexDI, 0, kMaxDI_MDL - 1));
    if (Target->MAIN.bV3xx)
        MakeCmdMaskMDL(*SPkt, kCmdDIConfigV3, n, kDIReadBlocksV3);
    else
        MakeCmdByteMDL(*SPkt, kCmdDIOptRead, n);
    return kOptReadTimeoutMs;
}

bool TKVSenOptionReadDIMDB::Decode() {
    const int n = std::clamp(IndexDI, 0, kMaxDI_MDL - 1);
    return Target->MAIN.bV3xx ? GetDIOptV3MDL(*RPkt, *Target, n) : GetDITextMDL(*RPkt, 0, *Target, n);
}

int TKVSenOptionWriteDIMDB::Request() {
    const int n = std::clamp(IndexDI, 0, kMaxDI_MDL - 1);
    if (Target->MAIN.bV3xx) {
        MakeSenOptionWriteDIV3MDL(*SPkt, uint8_t(n), kDIWriteBlocksV3, *Target);
    } else {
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
    const TControlMDL &c = T.WRITE.CTRL[0];
    const uint16_t user = UserIDToWord(AUser);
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
    for (Index = AFrom; Index < Target->NumPB(); ++Index)
        if (Target->PB[size_t(Index)].GetPrsSensor() >= 0)
            return true;
    return false;
}

void TKVRecordMDB::Run(uint8_t AWhat) {
    TKVTarget_MDLV2 &t = *Target;
    const uint16_t user = UserIDToWord(User);
    auto fail = [this] { Reset(0, SPkt->GetCommand()); };
    // Every request waits for its ACK; the step after it moves on.
    if (Action % 2 == 1 && Action < 10) {
        if (AWhat != kEvAck)
            return fail();
        if (Action == 7)
            return SetTimerTo(kStepPauseMs, ClearTOCx ? 10 : 20);
        return SetTimerTo(kStepPauseMs, Action + 1);
    }
    switch (Action) {
    case 0:
        ActiveActionName = Name;
        t.WRITE.iOptions |= kRecOptionUTC;
        MakeRecordMDL(*SPkt, User, static_cast<uint8_t>(t.WRITE.iOptions), SysTime, t.WRITE.iMaskDI,
                      t.WRITE.iMaskAI, t.WRITE.iMaskPB, t.WRITE.Name);
        SendTo(kProgramTimeoutMs, 1);
        break;
    case 2:
        if (!MakeCtrlOfWriteMDL(*SPkt, t, User)) {
            // A recording cannot run without a job; nothing is sent.
            TraceFailure(QStringLiteral("control job kind %1 unknown").arg(t.WRITE.CTRL[0].iOptions));
            return TerminateError(0);
        }
        SendTo(kRecStepTimeoutMs, 3);
        break;
    case 4:
        MakeLocationMDL(*SPkt, t.WRITE.TS_Name, t.WRITE.MP_Name);
        SendTo(kRecStepTimeoutMs, 5);
        break;
    case 6:
        MakeRecStartMDL(*SPkt, user, 0);
        SendTo(kRecStepTimeoutMs, 7);
        break;
    case 10:
    case 11:
        if (!NextPrsSlot(Action == 10 ? 0 : Index + 1))
            return SetTimerTo(kStepPauseMs, 20);
        MakeSenOptionWritePBMDL(*SPkt, static_cast<uint8_t>(Index),
                                static_cast<uint8_t>(t.PB[size_t(Index)].GetPrsSensor()), 0, 0, 0, 0, 0,
                                kSenOptKindParam, user);
        SendTo(kSlotWriteTimeoutMs, 12);
        break;
    case 12:
        if (AWhat != kEvAck)
            return fail();
        SetTimerTo(kStepPauseMs, 11);
        break;
    case 20:
        SetTimerTo(kStepPauseMs, ClearPBx ? 21 : 30);
        break;
    case 21:
        Index = 0;
        if (t.NumPB() == 0)
            return SetTimerTo(kStepPauseMs, 30);
        [[fallthrough]];
    case 22:
        MakePBRecordMDL(*SPkt, static_cast<uint8_t>(Index), user, QString(), kDefaultDensity, 0, 0, 0, 0);
        SendTo(kSlotWriteTimeoutMs, 23);
        break;
    case 23:
        if (AWhat != kEvAck)
            return fail();
        ++Index;
        SetTimerTo(kStepPauseMs, Index < t.NumPB() ? 22 : 30);
        break;
    case 30:
        TerminateOK(0);
        break;
    default:
        fail();
        break;
    }
}

int TKVControlMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
    if (!Enabled || !Target || !SPkt)
        return Action;
    if (Action == 0) {
        ActiveActionName = Name;
        if (!MakeCtrlOfWriteMDL(*SPkt, *Target, User)) {
            TraceFailure(QStringLiteral("control job kind %1 unknown").arg(Target->WRITE.CTRL[0].iOptions));
            TerminateError(0);
            return Action;
        }
        SendTo(kControlTimeoutMs, 1);
    } else if (AWhat == kEvAck) {
        TerminateOK(0);
    } else if (AWhat == kEvNak) {
        TerminateCancel(0);
    } else {
        Reset(0, SPkt->GetCommand());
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
    if (fFile)
        fFile->cancelWriting();
    fFile.reset();
}

void TKVFileReadMDB::Close(bool AComplete) {
    fComplete = AComplete;
    MakeFileCloseMDL(*SPkt, fHandle);
    SendTo(kFileCloseTimeoutMs, 5);
}

void TKVFileReadMDB::Run(uint8_t AWhat) {
    const bool pkt = AWhat == kEvPacket;
    switch (Action) {
    case 0: {
        ActiveActionName = Name;
        Abandon();
        fPathOnly = QFileInfo(DestPath).absolutePath();
        fSize = fActBytes = 0;
        fOffset = 0;
        fComplete = false;
        fMaxPktSize = UseXL ? PktSizeXL : PktSize;
        const uint16_t maxPC = Target ? Target->MAIN.iMaxPCtoMDLPktSize : kDefaultPktSize;
        if (DestPath.isEmpty() || fMaxPktSize <= 0 ||
            !MakeFileOpenMDL(*SPkt, SourcePath, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)), maxPC)) {
            TraceFailure(QStringLiteral("cannot ask for \"%1\"").arg(SourcePath));
            return TerminateError(0);
        }
        SendTo(kFileOpenTimeoutMs, 1);
        break;
    }
    case 1: {
        if (AWhat == kEvNak)
            return TerminateCancel(0); // no such file: the destination stays as it was
        // u16 0 handle | i32 4 size
        if (!pkt || RPkt->iSizeUse < kFileOpenReplySize)
            return Reset(0, SPkt->GetCommand());
        fHandle = RPkt->GetUInt16(0);
        const int32_t size = RPkt->GetInt32(4);
        if (size < 0 || size > kMaxFileSize) {
            TraceFailure(QStringLiteral("\"%1\": size %2 refused").arg(SourcePath).arg(size));
            return Close(false);
        }
        fSize = size;
        QDir().mkpath(fPathOnly);
        fFile = std::make_unique<QSaveFile>(DestPath);
        if (!fFile->open(QIODevice::WriteOnly)) {
            TraceFailure(QStringLiteral("\"%1\": %2").arg(DestPath, fFile->errorString()));
            fFile.reset();
            return Close(false);
        }
        if (fSize == 0)
            return Close(true);
        MakeFileReadMDL(*SPkt, fHandle, fOffset);
        SendTo(kFileBlockTimeoutMs, 3);
        break;
    }
    case 3:
        if (pkt && RPkt->iSizeUse > 0) {
            if (!WriteBufferToFile(RPkt->GetArray(0), RPkt->iSizeUse)) {
                TraceFailure(QStringLiteral("\"%1\": %2").arg(DestPath, fFile ? fFile->errorString() : QString()));
                return Close(false);
            }
            fOffset += RPkt->iSizeUse;
            if (fOffset < fSize) {
                DoActionAgain(Action, PercentDone());
                MakeFileReadMDL(*SPkt, fHandle, fOffset);
                SendTo(kFileBlockTimeoutMs, 3);
                return;
            }
            return Close(true);
        }
        if (pkt || AWhat == kEvNak) // the logger has no more: shorter than announced
            return Close(fActBytes == fSize);
        Abandon();
        Reset(0, SPkt->GetCommand());
        break;
    case 5:
        // Any answer to the close ends the copy; only a complete copy
        // replaces the destination.
        if (fComplete && fActBytes == fSize && fFile && kvplatform::CommitAndSyncFolder(*fFile)) {
            fFile.reset();
            return TerminateOK(0);
        }
        if (fFile)
            TraceFailure(QStringLiteral("\"%1\": %2 of %3 bytes").arg(DestPath).arg(fActBytes).arg(fSize));
        Abandon();
        TerminateError(0);
        break;
    default:
        Abandon();
        Reset(0, SPkt->GetCommand());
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
} // namespace

// Reply item: u32 0 time | u16 4 user | u8 6 kind | 7.. by kind.
// File item: u32 0 time | u16 4 user | u8 6 kind | 7.. by kind; bytes a kind
// does not fill stay 0.
void LogItemToFileMDL(const uint8_t *r, uint8_t *f) {
    std::fill(f, f + MDLV2::kLogItemSize, uint8_t(0));
    auto u32 = [](const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; };
    auto put32 = [](uint8_t *p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(f, u32(r) & kTimeMask);
    f[4] = r[4];
    f[5] = r[5];
    f[6] = r[6];
    switch (r[6]) {
    case 0: // Action u16 at 7 from a u8
        f[7] = r[7];
        break;
    case 1: // ActionLong u16 7 | ActionTime i32 9 | ActionParam u32 13
        f[7] = r[7];
        f[8] = r[8];
        put32(f + 9, u32(r + 9) & kTimeMask);
        std::copy(r + 13, r + 17, f + 13);
        break;
    case 2: // text: reply bytes 8..31 to file bytes 7..30
        std::copy(r + 8, r + 32, f + 7);
        break;
    case 5: // ActionMDL u8 7 | TimeMDL i32 8 | ParamMDL1 u16 12 | ParamMDL2 u16 14 | TextMDL 16..31
        f[7] = r[7];
        put32(f + 8, u32(r + 8) & kTimeMask);
        std::copy(r + 12, r + 32, f + 12);
        break;
    default:
        break;
    }
}

int TKVReadMDB::ExeHandler(uint8_t AWhat) {
    TKVAction::ExeHandler(AWhat);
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
    if (!OnPercent || fFrom == fTo)
        return;
    const double p = (double(ActTime) - double(fFrom)) / (double(fTo) - double(fFrom)) * 100.0;
    fPercentDone = std::clamp(static_cast<int>(std::nearbyint(p)), 0, 100);
    OnPercent(this, Action, fPercentDone);
}

void TKVReadMDB::DoPercentLog() {
    if (!OnPercent || fNumOfLOG <= 0)
        return;
    fPercentDone = std::clamp(static_cast<int>(std::nearbyint(Count * 100.0 / fNumOfLOG)), 0, 100);
    OnPercent(this, Action, fPercentDone);
}

void TKVReadMDB::Retry(int AStep) { Reset(AStep, SPkt->GetCommand()); }

void TKVReadMDB::Run(uint8_t AWhat) {
    const bool pkt = AWhat == kEvPacket;
    const bool nak = AWhat == kEvNak;
    const int32_t recSize = TargetMDL->READ.iRecSizeWithT;
    switch (Action) {
    case 0:
        ActiveActionName = Name;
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
            SendTo(kRegisterTimeoutMs, 1);
            return;
        }
        Action = 10;
        return Run(kEvStart);
    case 1:
        if (AWhat != kEvAck)
            return Reset(0, SPkt->GetCommand());
        Action = 10;
        return Run(kEvStart);
    case 10:
        ActTime = StartTime;
        Count = 0;
        IsCredit = kReadCredit;
        Tmo = kFirstRequestTimeoutMs;
        [[fallthrough]];
    case 11:
    case 12:
        if (StopTime < ActTime) {
            Action = 20;
            return Run(kEvStart);
        }
        DoActionAgain(Action, Count);
        if (Action == 12)
            MakeCmdMDL(*SPkt, kCmdReadNext);
        else
            MakeReadFromTimeMDL(*SPkt, ActTime, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)));
        SendTo(Tmo, 13);
        Tmo = kNextRequestTimeoutMs;
        break;
    case 13: {
        if (nak) {
            Action = 20;
            return Run(kEvStart);
        }
        // Only whole records are taken; the packet must move the read on.
        if (!pkt || RPkt->iSizeUse == 0 || RPkt->iSizeUse % uint32_t(recSize) != 0)
            return Retry(11);
        const uint32_t n = RPkt->iSizeUse / uint32_t(recSize);
        const uint32_t last = RPkt->GetUInt32((n - 1) * uint32_t(recSize)) & kTimeMask;
        if (last < ActTime) {
            TraceFailure(QStringLiteral("records from %1 answered with records up to %2").arg(ActTime).arg(last));
            return TerminateError(0);
        }
        // Another program may read a logger of this serial into the same
        // recording at the same time: the actual file grows only under the
        // recording folder's lock, one packet at a time.
        try {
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
        ActTime = last;
        IsCredit = kReadCredit;
        DoPercentRec();
        ActTime = last + 1;
        SetTimerTo(kStepPauseMs, 12);
        break;
    }
    case 20:
        IsCredit = kReadCredit;
        Count = 0;
        MakeCmdMDL(*SPkt, kCmdLogOverview);
        SendTo(kLogOverviewTimeoutMs, 21);
        break;
    case 21:
        if (nak)
            return TerminateOK(0);
        if (!pkt || RPkt->iSizeUse < kLogOverviewSize)
            return Retry(20);
        fNumOfLOG = RPkt->GetInt32(0);
        fFirstLOG = RPkt->GetUInt32(4) & kTimeMask;
        fLastLOG = RPkt->GetUInt32(8) & kTimeMask;
        ActTime = fFirstLOG;
        if (fNumOfLOG <= 0)
            return TerminateOK(0);
        Tmo = kNextRequestTimeoutMs;
        SetTimerTo(kStepPauseMs, 22);
        break;
    case 22:
    case 23:
        if (StopTime < ActTime)
            return TerminateOK(0);
        DoActionAgain(Action, Count);
        if (Action == 23)
            MakeCmdMDL(*SPkt, kCmdLogNext);
        else
            MakeLogFromTimeMDL(*SPkt, ActTime, static_cast<uint16_t>(std::min(fMaxPktSize, 0xFFFF)));
        SendTo(Tmo, 24);
        Tmo = kNextRequestTimeoutMs;
        break;
    case 24: {
        if (nak)
            return TerminateOK(0);
        if (!pkt || RPkt->iSizeUse == 0 || RPkt->iSizeUse % MDLV2::kLogItemSize != 0)
            return Retry(20);
        const uint32_t n = RPkt->iSizeUse / MDLV2::kLogItemSize;
        const uint32_t last = RPkt->GetUInt32((n - 1) * MDLV2::kLogItemSize) & kTimeMask;
        if (last < ActTime) {
            TraceFailure(QStringLiteral("log items from %1 answered with items up to %2").arg(ActTime).arg(last));
            return TerminateError(0);
        }
        uint8_t item[MDLV2::kLogItemSize];
        try {
            // The packet's items under one lock of the recording folder.
            const TKVFolderLock lock(FolderOfPath(FileLOG->Path()));
            for (uint32_t k = 0; k < n; ++k) {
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
        ActTime = last + 1;
        SetTimerTo(kStepPauseMs, 23);
        break;
    }
    default:
        Reset(0, SPkt->GetCommand());
        break;
    }
}
