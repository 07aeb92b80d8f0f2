#pragma once
// In-memory image of one probe: identity, the two recording data sets (what
// the probe reported, and what is prepared for writing back), device times,
// status bytes, up to eight sensors with their conversion data, the value
// mode chosen per sensor and the graph selection. Device actions fill it, the
// DEV file stores it, the views, converters and event texts read it.

#include "base/KVChannels.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVSensor.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class TKVFileDEV;
struct TKVColumnDigits;

constexpr int kMaxSensors = 8;
constexpr int kMaxCtrl = 40;
constexpr int kMaxCtrlTabItems = 16;
// Stop time of a control program without end.
constexpr uint32_t kCtrlOpenEnd = 0x7FFFFFFFu;
// Density of water (thousandths of kg/m³) a cleared image assumes.
constexpr int32_t kDefaultMediaDensity = 999800;
// Largest inclination of the measuring tube, hundredths of a degree.
constexpr int32_t kMaxAngle = 8900;
constexpr int32_t kDefaultAlarmPulseWidth = 6000;
// Type add-on id of the Durvik variant.
constexpr uint8_t kTypeIDAddDurvik = 16;

// Identity of the probe.
struct TMain {
    uint8_t iTypeID = 0;
    uint8_t iTypeIDAdd = 0;
    uint16_t iSerialID = 0;
    uint16_t iBusID = 0;
    uint16_t iMaxOfSen = 0;
    uint16_t iVersion = 0;
    uint16_t iDate = 0;
    uint8_t iHW_OPT_1 = 0; // bit 0 ring memory, bit 5 alarm option
    uint8_t iHW_OPT_2 = 0; // bit 4 32-bit interval deltas, bit 5 14-day deltas
    uint32_t iMemSize = 0;
    uint32_t iSectorSize = 0;
};

// A measurement table in device form.
struct TCtrlTabItem {
    uint32_t count = 0;
    uint32_t delta = 0;
};
struct TCtrlTab {
    QString Name;     // at most 16 characters
    QString NameLong; // at most 48 characters
    uint32_t iOptions = 0;
    int32_t NumOfItem = 0;
    std::array<TCtrlTabItem, kMaxCtrlTabItems> Item{};
};

// Event control of a control program.
struct TCtrlEvn {
    int32_t RefChn = 0;
    int32_t iUnitID = 0;
    int32_t DeltaMin = 0;
    int32_t DeltaMax = 0;
    int32_t DeltaVal = 0;
};

// One control program of a recording.
struct TCtrl {
    uint8_t iOptions = 0;
    uint8_t Priority = 0;
    uint16_t iUser = 0;
    QString sName;
    uint32_t Start = 0;
    uint32_t Stop = 0; // kCtrlOpenEnd: no end
    uint32_t StartIs = 0;
    uint32_t StopIs = 0;
    uint32_t DELTA = 0; // interval in seconds
    TCtrlTab TABLE;
    TCtrlEvn EVENT;
};

// Measuring-point data.
struct TInfo {
    int32_t iGOK = 0;     // ground level, mm
    uint8_t iGOKUnit = 0; // 0: not defined
    double dGOKInBaseUnit = 0;
    int32_t iROK = 0;     // top of casing, mm
    uint8_t iROKUnit = 0; // 0: not defined
    double dROKInBaseUnit = 0;
    int32_t iMediaDensity = kDefaultMediaDensity;
    int32_t iAngle = 0; // hundredths of a degree, 0..8900
    double dAngle = 0;
    QString sTSName; // measuring field, at most 28 characters
    QString sMPName; // measuring point, at most 28 characters
    QString sName;
};

struct TAlarmPresets {
    int32_t Mode = 0;
    int32_t PulseWidth = kDefaultAlarmPulseWidth;
};

// One recording data set.
struct TTargetData {
    uint16_t iRecSize = 0;      // bytes of the values of one record
    uint16_t iRecSizeWithT = 0; // iRecSize + 4
    uint16_t iRecCount = 0;
    uint16_t iAccCount = 0;
    int32_t iFreeOfRec = 0;
    int32_t iNumOfRec = 0;
    uint16_t iNumOfAction = 0;
    uint16_t iNumOfCPoint = 0;
    uint16_t iNumOfUsrTxt = 0;
    uint32_t iOptions = 0; // bit 0 ring memory, bit 1 LF 20 °C, bit 2 UTC
    uint16_t iUser = 0;
    uint32_t iBase = 0;
    uint32_t iBaseON = 0;
    QString sName; // at most 16 characters
    uint16_t iNumOfCtrl = 0;
    uint16_t iActiveCtrl = 0;
    bool bWithInfoUsr = false;
    TChnMask MASK{};
    std::array<TCtrl, kMaxCtrl> CTRL{};
    TInfo INFO;
    TAlarmPresets ALARM;
};

// Device times (seconds since 1995-01-01 in the device's time base).
struct TTimes {
    uint32_t iFirst = 0;
    uint32_t iLast = 0;
    uint32_t iAccess = 0;
    uint32_t iActual = 0;
    uint32_t iNext = 0;
};

class TStatus {
public:
    void Clear() { *this = TStatus{}; }
    // "REC=%s ERR=%s SEN=%s", each as eight binary digits.
    QString GetStatusBitString() const;

    uint8_t iRecStatus = 0;
    uint8_t iErrStatus = 0;
    uint8_t iSenStatus = 0;
    uint8_t iFlags = 0;
    uint8_t iBattery = 0;
    uint8_t iBatteryVolt = 0;
};

// One data record in memory: its time and the digits of the recorded
// sensors in sensor order.
struct TRecBuffer {
    uint32_t Time = 0;
    uint16_t Value[kMaxSensors] = {};
};

class TKVTarget {
public:
    TKVTarget();
    ~TKVTarget();
    TKVTarget(const TKVTarget &) = delete;
    TKVTarget &operator=(const TKVTarget &) = delete;

    // Device-file component used by SaveToFile and ReadFromFile; not owned.
    // Without one the image uses a private one.
    TKVFileDEV *FileDEV = nullptr;

    void Clear();
    // Clears one recording data set. The identity of the probe and the
    // process-wide density are touched only for READ (the data set of the
    // connected probe); clearing WRITE for a new recording keeps both.
    void ClearTargetData(TTargetData &AData);
    void ClearTime() { Time = TTimes{}; }
    void InsertSenPrb(uint8_t ATypeID, uint8_t ASensorID, uint8_t AUnitID, uint8_t ASize, uint16_t AID,
                      uint8_t ASenOptions, uint8_t AValOptions, uint16_t ABaseCalDate, uint16_t AUserCalDate,
                      uint32_t ADigits, int32_t ARangeMin, int32_t ARangeMax, bool APlexaV1100);

    // Sensor slot; nullptr outside 0..iNumOfSen-1.
    TSensor *Sen(int aIndex) const;

    bool ExistPrsSensor() const;
    int CountOfPrsSensor() const;
    int GetPrsSensor() const;
    bool ExistSenWhichIsNotPrs() const;
    int GetIndexOfSensor(uint8_t ASensorID) const;
    int FindCndSensor() const;
    bool IsAnyAI_asAbstich() const;
    int GetNumOfRecSensors() const;
    int GetNextRecSensor(int AChn) const;
    int GetRecSize(const TChnMask &AMask) const;

    bool IsROKDefined() const { return READ.INFO.iROKUnit != 0; }
    bool IsGOKDefined() const { return READ.INFO.iGOKUnit != 0; }
    bool IsTOCDefined() const;
    bool CanDoROK(int AChn) const;
    bool CanDoGOK(int AChn) const;
    bool CanDoNN(int AChn) const;
    bool CanDoREL(int AChn) const;
    bool CanDoREL_AI(int AChn) const;
    uint8_t GetNextModeID(int AChn, uint8_t AModeID) const;
    bool IsUTC() const { return (READ.iOptions & 0x4u) != 0; }
    bool IsDurvik() const { return MAIN.iTypeIDAdd == kTypeIDAddDurvik; }
    bool IsPlexa() const { return MAIN.iTypeID == 56 || MAIN.iTypeID == 57; }
    bool UseDelta32() const;
    bool UseKVP10_14DayDelta() const;
    bool CanDoKVP10BaudSwitch() const;
    bool UseAlarmOption() const { return (MAIN.iHW_OPT_1 & 0x20u) != 0; }
    bool IsAnyAlarmActive() const;

    void AssignRecStatusToSen();
    void AssignValueOfsToSen();
    void ConvertSensorPARAMToOUTPUT();
    void AssignROKandGOK(double aROK, double aGOK);
    void AssignAngle(double aAngle);

    // Record of a data file (aSize bytes) to a record buffer: the time as
    // stored (bit 31 included), then the digits of the recorded sensors.
    // Values the record does not hold stay 0xFFF0 (no value).
    void BinToRecBuffer(const uint8_t *AData, int aSize, TRecBuffer &ARec) const;
    // The inverse; writes at most aSize bytes and returns the bytes written.
    int RecBufferToBin(uint8_t *AData, int aSize, const TRecBuffer &ARec) const;
    // The least and greatest digits of every recorded sensor in the data
    // file (MIN / MAX with the time of their first record); with aColumns
    // (Wanted), the columns of a graph's time scale from the same read.
    void FindMinAndMaxValues(const QString &APathDTA, TKVColumnDigits *aColumns = nullptr);
    void CalculateCtrlTimes();

    // DEV device file. ReadFromFile: true when the file was read (at least one
    // sensor); on a refused file GetLastError() tells why.
    void SaveToFile(const QString &APath, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr);
    bool ReadFromFile(const QString &APath);
    QString GetLastError() const { return fLastError; }

    // Recording description XML.
    int32_t SaveToFileRecordXml(const QString &APath);
    bool ReadFromFileRecordXml(const QString &APath);
    int32_t SaveToFileParamXml(const QString &APath);
    bool ReadFromFileParamXml(const QString &APath);

    // Block converters of the DEV file (buffers of at least 256 bytes).
    void MAINToBuffer(uint8_t *aBuffer) const;
    void BufferToMAIN(const uint8_t *aBuffer);
    void INFOToBuffer(uint8_t *aBuffer) const;
    void BufferToINFO(const uint8_t *aBuffer);
    void SEN_ToBuffer(int aChn, uint8_t *aBuffer) const;
    void BufferTo_SEN(int aChn, const uint8_t *aBuffer);
    void SENAI_ToBuffer(int aChn, uint8_t *aBuffer) const;
    void BufferTo_SENAI(int aChn, const uint8_t *aBuffer);
    void INFO_DBSToBuffer(uint8_t *) const {}
    void BufferToINFO_DBS(const uint8_t *) {}
    void INFO_USRToBuffer(uint8_t *) const {}
    void BufferToINFO_USR(const uint8_t *) {}

    uint16_t iNumOfSen = 0;
    // The sensors' current values were read since the sensor list was: until
    // then their digits are no reading, only the place of one.
    bool bValueRead = false;
    bool bIsRec = false;
    uint8_t iDataOptions = 0;
    TMain MAIN;
    TTargetData READ;
    TTargetData WRITE;
    TTimes Time;
    TStatus STATUS;
    std::array<std::unique_ptr<TSensor>, kMaxSensors> SEN;
    std::array<int32_t, kMaxSensors> ModeIDSen{};
    TKVGraphDesktopKVL GRAPHIC;

private:
    TKVFileDEV &devFile();
    void fail(const QString &aText);

    std::unique_ptr<TKVFileDEV> fOwnFileDEV;
    QString fLastError;
};
