#pragma once
// In-memory image of one multi data logger: identity and capabilities,
// times, status, the record configuration read from the logger (READ) and
// the one about to be written (WRITE), modem settings, 32 analog and 32
// digital inputs, 8 probe-bus slots, the desktops, the error list and the
// change status; and the logger's device file (DEV).
//
// Data record of the logger's data file (.MDL), derived from READ:
//   u32 device time (bit 31 a flag)
//   with digital inputs and iMaskDI != 0: one u16 of input states (up to 16
//     inputs) or two (17 or more; low word first)
//   one u16 per recorded analog input (bit n of iMaskAI), in input order
//   per recorded slot (bit n of iMaskPB) one u16 per sensor of the slot

#include "base/KVDecl_MDLV2.h"
#include "device/KVColumnDigits.h"
#include "device/KVFiles.h"
#include "device/KVLaneScan.h"
#include "device/KVTarget.h"
#include "mdl/KVChangeStatus.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVErrorHandlerMDL.h"
#include "mdl/KVGraphDesktop_MDLV2.h"
#include "mdl/KVPb_MDLV2.h"
#include "mdl/KVSen_MDLV2.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int kMaxAI_MDL = 32;
inline constexpr int kMaxDI_MDL = 32;
inline constexpr int kMaxPB_MDL = 8;
inline constexpr int kMaxCtrl_MDL = 32;
inline constexpr uint32_t kCtrlNoStopMDL = 2147483647u;

// MDL device file, little-endian; texts are Windows-1252, zero-padded:
//   0 3 "MDL"             3 3 version, three ASCII digits ("100")
//   6 1 options           8 2 u16 record size with time
//  10 2 u16 sensor blocks (all DI + all AI + all sensors of all slots)
//  16 1 device type id   18 2 u16 serial id
//  20 2 u16 offset of the slot blocks (160)    24 2 u16 offset of the DI blocks
//  26 2 u16 offset of the AI blocks            28 2 u16 offset of the slot sensors
//  32 128 main block, then 48 bytes per slot, 64 per DI, 64 per AI and 64 per
//  slot sensor (slot 0 first). Block layouts are given where they are coded.
class TKVFileDEV_MDLV2 : public TKVCustomFile {
public:
    static constexpr int kHeaderSize = 32;
    static constexpr int kMainOffset = 32;
    static constexpr int kMainSize = 128;
    static constexpr int kFixedSize = kMainOffset + kMainSize; // 160
    static constexpr int kPBBlockSize = 48;
    static constexpr int kSenBlockSize = 64;
    static constexpr int kMinVersion = 100;

    int32_t fNumOfSen = 0;
    int32_t fRecSize = 0;
    int32_t fRecSizeWithT = 0;
    int32_t fOffsetPB = 0;
    int32_t fOffsetSenDI = 0;
    int32_t fOffsetSenAI = 0;
    int32_t fOffsetSenPB = 0;
    int32_t fVersion = 0;
    int32_t fOptions = 0;

    // Header and main block present (160 bytes), "MDL", version above 99.
    bool IsValid();
    // Reads the 32-byte header; false when it cannot be read.
    bool Init();
    // The 32 header bytes.
    QByteArray MakeHeader(int32_t aTypeID, uint16_t aSerialID, int32_t aOffsetPB, int32_t aOffsetSenDI,
                          int32_t aOffsetSenAI, int32_t aOffsetSenPB, int32_t aRecSizeWithT, int32_t aNumOfSen);
    // A file of the header alone.
    bool MakeNewFile(int32_t aTypeID, uint16_t aSerialID, int32_t aOffsetPB, int32_t aOffsetSenDI, int32_t aOffsetSenAI,
                     int32_t aOffsetSenPB, int32_t aRecSizeWithT, int32_t aNumOfSen);
    // Replaces the file by aContent through a temporary file in its folder:
    // a failed write leaves the old file as it was.
    bool ReplaceWith(const QByteArray &aContent);

    // The blocks (result as GetBuffer); buffers of 48 or 64 bytes.
    int32_t GetPBBuffer(int32_t aSlot, uint8_t *aBuffer);
    int32_t GetSenDIBuffer(int32_t aIndex, uint8_t *aBuffer);
    int32_t GetSenAIBuffer(int32_t aIndex, uint8_t *aBuffer);
    int32_t GetSenPBBuffer(int32_t aIndex, uint8_t *aBuffer);

private:
    int32_t getBlock(int32_t aOffset, int32_t aBlockSize, int32_t aIndex, uint8_t *aBuffer);
};

struct TMainMDL {
    uint8_t iTypeID = 0;
    uint16_t iSerialID = 0;
    QString sVersion;
    QString sOSVersion;
    int64_t i64WinConID = 0;
    QString sNameID;
    int32_t iNumOfAI = 0;
    int32_t iNumOfDI = 0;
    int32_t iNumOfPB = 0;
    int32_t iNumOfAO = 0;
    int32_t iNumOfDO = 0;
    bool bCanDoXL = false;
    bool bCanDoFSP = false;
    bool bV3xx = false;
    bool bCanDoAO = false;
    bool bCanDoDO = false;
    uint16_t iMaxPCtoMDLPktSize = 1000;
    uint16_t iMaxMDLtoPCPktSize = 1000;
    QString sFLASH;
    QString sROOT;
    QString sBIN;
    QString sREC;
    QString sLOG;
    QString sUSR;
};

struct TTimesMDL {
    uint32_t First = 0;
    uint32_t Last = 0;
    uint32_t Access = 0;
    uint32_t Actual = 0;
    uint32_t Next = 0;
};

struct TStatusMDL {
    int32_t iRecStatus = 0;
    int32_t iErrStatus = 0;
    int32_t iFlags = 0;
    int32_t iOptions = 0;
    uint32_t iValueDI = 0; // bit n = input n
};

struct TControlMDL {
    int32_t iOptions = 0; // 1 fixed interval, 2 table
    int32_t Priority = 0;
    QString User;
    QString Name;
    uint32_t Start = 0;
    uint32_t Stop = 0;
    uint32_t StartIs = 0;
    uint32_t StopIs = 0;
    uint32_t DELTA = 0; // s
    TCtrlTab TABLE;
};

struct TRecordMDL {
    int32_t iNumOfCtrl = 0;
    int32_t iActiveCtrl = 0;
    int32_t MaxCtrl = 0;
    std::array<TControlMDL, kMaxCtrl_MDL> CTRL;
    uint32_t iMaskAI = 0;
    uint32_t iMaskDI = 0;
    uint32_t iMaskPB = 0;
    uint32_t iOptions = 0; // bit 2: times are UTC
    QString Name;
    QString User;
    QString TS_Name;
    QString MP_Name;
    int32_t iNumOfRec = 0;
    int32_t iNumOfLog = 0;
    int32_t iRecSizeWithT = 0;
    uint16_t iRecCounter = 0;
};

struct TModemMDL {
    QString sPIN;
    bool bUseModem = false;
    bool bUsePIN = false;
};

class TKVTarget_MDLV2 {
public:
    TKVTarget_MDLV2();
    TKVTarget_MDLV2(const TKVTarget_MDLV2 &) = delete;
    TKVTarget_MDLV2 &operator=(const TKVTarget_MDLV2 &) = delete;

    // Device-file component of SaveToFile and ReadFromFile; not owned.
    // Without one the image uses a private one.
    TKVFileDEV_MDLV2 *FileDEV = nullptr;

    TMainMDL MAIN;
    TTimesMDL TIME;
    TStatusMDL STATUS;
    TRecordMDL WRITE;
    TRecordMDL READ;
    TModemMDL MODEM;
    std::array<TSenMDL, kMaxAI_MDL> AI;
    std::array<TSenMDL, kMaxDI_MDL> DI;
    std::array<TPbMDL, kMaxPB_MDL> PB;
    std::array<uint8_t, kMaxPB_MDL> PB_BAK{};
    TKVDesktopMDL DESK;
    TKVGraphDesktopMDL GRAPHIC;
    TKVErrorHandlerMDL FSP;
    TKVChangeStatus CHANGES;

    void InitMDL();
    // "Vx.yy.zz" as x*10000 + yy*100 + zz; characters that are not digits
    // count as 0.
    static int32_t GetVersionInt(const QString &aVersion);
    bool IsUTC() const { return (READ.iOptions & 0x4u) != 0; }
    // Group 1 AI, 2 DI, 4 slot sensor; nullptr for anything else.
    TSenMDL *GetSensorByGroup(int32_t aGroup, int32_t aIndex, int32_t aSubIndex);
    void AssignValueDI(uint32_t aStates);
    void AssignRecStatusToSen();
    void AssignValueOfsToSen();

    int32_t CalcRecSize() const;
    int32_t CalcNumOfSen() const;
    int32_t CalcNumOfUsedPB() const;
    int32_t CalcNumOfSenPB() const;
    int32_t CalcDEVOffsetPB() const { return TKVFileDEV_MDLV2::kFixedSize; }
    int32_t CalcDEVOffsetSenDI() const;
    int32_t CalcOffsetSenAI() const;
    int32_t CalcOffsetSenPB() const;
    int32_t CalcOffsetOfSenOfPB(int32_t aSlot) const;

    // One data record of aSize bytes into aRec: time as stored, then 0/1 per
    // recorded DI, a u16 per recorded AI and slot sensor. Values the record
    // is too short for are 65520.
    void ByteArrToValueRec(const uint8_t *aBytes, int32_t aSize, TValueRecMDL &aRec) const;
    // The current values in the layout of a data record.
    void ActualToValueRecPacked(TValueRecMDLPacked &aRec) const;
    // The least and greatest digits of every recorded input in the data
    // file (READ.iMin / iMax); with aColumns (Wanted), the columns of its
    // time scale from the same read.
    void FindMinAndMaxValues(const QString &aPathDTA, TKVColumnDigits *aColumns = nullptr);
    int32_t FindNextRecAI(int32_t n) const;
    int32_t FindNextRecDI(int32_t n) const;
    void CalculateCtrlTimes();

    QString GetNameOfPBi8144(int32_t aSlot) const;
    QString GetFullNameOfPBi8144(int32_t aSlot) const;
    QString GetMainPageNameOfPBi8144(int32_t aSlot) const;

    // Writes the device file of READ to APath (to FileDEV's path without
    // one); the old file is replaced only by a complete new one.
    bool SaveToFile(const QString &APath);
    bool SaveToFile();
    // Reads a device file. False, with the image reset and GetLastError()
    // telling why, when the file is missing, invalid or inconsistent.
    bool ReadFromFile(const QString &APath);
    QString GetLastError() const { return fLastError; }

    // The number of inputs and slots, limited to what the image holds.
    int32_t NumAI() const;
    int32_t NumDI() const;
    int32_t NumPB() const;

private:
    TKVFileDEV_MDLV2 &devFile();
    void resetForRead();
    int32_t diWords() const;
    bool slotRecorded(int32_t aSlot) const;
    int32_t slotSensors(int32_t aSlot) const;
    QByteArray buildFile() const;
    bool parseFile(const QByteArray &aFile, const QString &aPath);
    bool refuse(const QString &aWhy);

    std::unique_ptr<TKVFileDEV_MDLV2> fOwnFile;
    QString fLastError;
};
