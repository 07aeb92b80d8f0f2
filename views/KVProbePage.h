#pragma once
// Texts and layout numbers of a probe's value page, shown alike by the probe
// program and Pellam: the battery label and the value panels of each sensor
// row.

#include <QColor>
#include <QString>
#include <cstdint>
#include <vector>

class TKVTarget;

namespace ProbePage {

// Probe page geometry: the first sensor row's top, the row step, the step
// of the value panels.
inline constexpr int kFirstRowTop = 250;
inline constexpr int kRowStep = 48;
inline constexpr int kPanelStep = 98;
inline constexpr int kPanelLeft = 228;

struct TBatteryText {
    QString Text;
    QColor Color;
};
// Text and colour of the battery label for a charge in per cent.
TBatteryText BatteryLabelText(int aPercent);

// Value modes of a sensor row: 0, 2, 3, 4 for pressure and level sensors,
// 0 and 1 for the others.
std::vector<uint8_t> RowModes(uint8_t aSensorID);
bool IsPressureRow(uint8_t aSensorID);

// Text of the value panel of channel aChannel in mode aMode: "ERROR" for
// a sensor in error, "-" for a mode the channel cannot show, else the
// value with the output set's decimals.
QString SensorValueText(TKVTarget &aTarget, int aChannel, uint8_t aMode);
// Unit text of a row.
QString SensorUnitText(const TKVTarget &aTarget, int aChannel);

} // namespace ProbePage
