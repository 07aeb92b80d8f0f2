#pragma once
// One probe-bus slot of a multi data logger: the probe hanging on it, its
// up to 8 sensors, its measurement-point settings (as read and as prepared
// for writing) and what changed since the program last looked.

#include "mdl/KVSen_MDLV2.h"

#include <QString>
#include <array>
#include <cstdint>

inline constexpr int kMaxSenPerPB = 8;
// Bit of the change mask: the probe was removed.
inline constexpr uint8_t kPBRemoved = 0x80;

struct TPbMDLParam {
    int32_t GOK = 0;
    int32_t GOKUnit = 0; // 0: not defined
    double GOKInBaseUnit = 0;
    int32_t ROK = 0;
    int32_t ROKUnit = 0; // 0: not defined
    double ROKInBaseUnit = 0;
    int32_t MediaDensity = 999800; // millionths of g/cm3
    QString TS_Name;
    QString TS_NameLong;
    QString MP_Name;
    QString MP_NameLong;
    QString Name;
};

class TPbMDL {
public:
    TPbMDL() { Clear(); }

    uint8_t iTypeID = 0; // 0: no probe
    uint16_t iSerialID = 0;
    int32_t Battery = 0;
    int32_t BatteryVolt = 0;
    int32_t NumOfSen = 0;
    int32_t PrsSenIdx = -1;
    bool PrsExist = false;
    int32_t ValueOffset = -1;
    bool IsRec = false;
    std::array<TSenMDL, kMaxSenPerPB> SEN;
    TPbMDLParam READ;
    TPbMDLParam WRITE;
    uint8_t ui8ChangeMask = 0;

    void Clear();
    // GOK, ROK and their base-unit values keep theirs.
    static void ClearParam(TPbMDLParam &aData);

    bool IsChangedPB() const { return ui8ChangeMask != 0; }
    bool IsRemoved() const { return (ui8ChangeMask & kPBRemoved) != 0; }
    void SetAsRemoved();
    uint8_t GetAndClearChanges();

    // Sensor aChn when it is one of the NumOfSen in use, else nullptr.
    TSenMDL *Sen(int32_t aChn);
    const TSenMDL *Sen(int32_t aChn) const;

    bool ExistPrsSensor();
    int32_t GetPrsSensor();
    // PrsExist and PrsSenIdx from the sensors in use; called wherever a
    // slot's sensors were decoded, so the pages see the pressure sensor.
    void NotePrsSensor();
    // The first pressure sensor of the probe, -1 without one; sets nothing.
    int32_t FirstPrsSensor() const;
    int32_t CountOfPrsSensor() const;
    bool ExistNormalSensor() const;
    int32_t GetIndexOfSensor(int32_t ASensorID) const;

    bool IsTOCDefined() const;
    bool IsROKDefined() const { return READ.ROKUnit != 0; }
    bool IsGOKDefined() const { return READ.GOKUnit != 0; }
    bool CanDoROK(int32_t AChn) const;
    bool CanDoGOK(int32_t AChn) const;
    bool CanDoNN(int32_t AChn) const;
    bool CanDoREL(int32_t AChn) const;
    // Value modes: a pressure sensor 0 -> 2 -> 3 -> 4 -> 0 as far as its
    // references allow, any other sensor 0 -> 1 -> 0.
    int32_t GetNextModeID(int32_t AChn, int32_t AModeID) const;

private:
    int32_t usedSensors() const;
};
