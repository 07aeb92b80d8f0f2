#pragma once
// Step machines of the logger protocol. Each action only sequences
// requests: the requests come from KVMake_MDLV2, the replies are read by
// KVGet_MDLV2. All of them talk through the TCP/IP link, without wake-up.

#include "device/KVAction.h"

#include <QString>

#include <cstdint>
#include <functional>

class TKVTarget_MDLV2;
class TKVFileDTA;
class TKVFileLOG;

using TOnActionDo = std::function<void(TKVAction *Sender, int AAction, int AInfo)>;

// Full query of a logger into its image (job 1).
class TKVQueryMDB : public TKVAction {
public:
    TKVTarget_MDLV2 *Target = nullptr; // not owned
    bool UseXL = false;
    int Count = 0;
    // False when the logger refused the status request (service mode).
    bool bMDLogActive = false;

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    void Pause(int ANext);
    void Fail();
    void DesktopSteps(int ABase, int AMain, uint8_t AWhat);
};

// Live values (job 2).
class TKVValueMDB : public TKVAction {
public:
    TKVTarget_MDLV2 *Target = nullptr;
    bool UseXL = false;
    int iCount = 0;

    int ExeHandler(uint8_t AWhat) override;

private:
    void Run(uint8_t AWhat);
    void NextSlot();
};

// Status poll (job 58): status and counters, exchanged probes, control jobs.
class TKVStatusMDB : public TKVAction {
public:
    TKVTarget_MDLV2 *Target = nullptr;
    TOnActionDo OnPBi8144Changed;
    TOnActionDo OnPBSerChanged;
    TOnActionDo OnCtrlChanged;
    bool DoCtrlUpdate = false;
    int Count = 0;
    int OldRecStatus = 0;

    int ExeHandler(uint8_t AWhat) override;

protected:
    virtual void DoPBi8144Changed(int AAction, int AInfo);
    virtual void DoPBSerChanged(int AAction, int AInfo);
    virtual void DoCtrlChanged(int AAction, int AInfo);

private:
    void Run(uint8_t AWhat);
    void NextExchanged();
    int CtrlSteps(int ADecide, int AFirst, int AEnd, uint8_t AWhat);
};

// A wait (job 6).
class TKVDelayMDB : public TKVAction {
public:
    int DelayTime = 0; // ms
    int ExeHandler(uint8_t AWhat) override;
};

// One request the caller built into the send packet.
class TKVCmdMDB : public TKVAction {
public:
    int DelayTime = 0; // ms, the time-out of the request
    int InfoTag = 0;   // free for the caller
    // The reply packet when one arrived (false after an ACK or NAK).
    bool HasReply = false;
    int ExeHandler(uint8_t AWhat) override;
};
