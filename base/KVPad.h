#pragma once
// Column descriptions of probe-data tables and conversions.
//
// TKVPadItem/TKVPad are plain records a host keeps for its columns.
// TKVPadListItem is one column of a table's column list; its parameter and
// output sets come from the probe model, which defines the constructor and
// destructor next to those sets (the sets are incomplete types here).

#include "base/KVDecl.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class TSensor;
class TParamSet;
class TOutputSet;

struct TKVPadItem {
    int32_t What = 0;
    int32_t SenChn = 0;
    int32_t RecChn = 0;
    int32_t ModeID = 0;
    int32_t UnitID = 0;
    uint8_t Len = 0;
    uint8_t Prec = 0;
    TStrAlignment Alignment = saNone;
    QChar Dot = QLatin1Char('.'); // decimal separator
    QString FormatStr;
    int32_t RecIdx = 0;
    TSensor *Sensor = nullptr;  // not owned
    TParamSet *PARAM = nullptr; // not owned
};

inline constexpr int32_t kPadItems = 64;

struct TKVPad {
    int32_t NumOfItem = 0;
    std::array<TKVPadItem, kPadItems> Items{};
};

class TKVPadListItem {
public:
    // Creates its own PARAM and OUTPUT; sets OUTPUT to the unit, mode,
    // alignment, decimals and length; with aParam copies its base parameters
    // ONE and TWO, heights ROK and GOK and angle into PARAM and converts PARAM
    // for display (analog-input form for an analog input, else to the unit).
    TKVPadListItem(uint8_t aWhat, uint8_t aUnitID, uint8_t aModeID, uint8_t aLen, uint8_t aPrec, uint8_t aAlign,
                   const QString &aFormat, int16_t aSenChn, int16_t aRecChn, TSensor *aSensor, const TParamSet *aParam);
    // Frees PARAM and OUTPUT, not the sensor.
    ~TKVPadListItem();
    TKVPadListItem(const TKVPadListItem &) = delete;
    TKVPadListItem &operator=(const TKVPadListItem &) = delete;

    uint8_t iWhat = 0;    // column kind, read by the measurement grid
    int16_t iSenChn = -1; // sensor index in the device image, -1 none
    int16_t iRecChn = -1; // channel index in the record, -1 none
    QString sFormat;      // date or time format of date and time columns
    int32_t iRecIdx = 0;
    TSensor *pSensor = nullptr; // not owned
    std::unique_ptr<TParamSet> PARAM;
    std::unique_ptr<TOutputSet> OUTPUT;
};
