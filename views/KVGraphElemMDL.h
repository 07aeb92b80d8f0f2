#pragma once
// Graph elements of a logger graph list, shared by the logger program and
// the logger data viewer: the automatic colours, the scan over every
// recorded channel, the sensor an element names, its texts and the value
// modes a probe sensor can be shown in. The two programs word the texts
// of an element differently (TGraphTextStyle).

#include "mdl/KVGraphDesktop_MDLV2.h"

#include <QString>
#include <QStringList>
#include <vector>

class TKVTarget_MDLV2;
class TSenMDL;

namespace MDL {

// Elements a user may put into one graph list.
inline constexpr int kMaxGraphElements = 16;
// Option bits of an element.
inline constexpr int32_t kGraphOptLines = 1, kGraphOptVisible = 2, kGraphOptBigSymbols = 4;

// How the texts of an element and the scan read:
// - Logger: a probe is "Probe<name>"; a level sensor is named by its short
//   value mode (long in the hint), the second list line adds the unit; an
//   analog input without alias by its signal name; the second list line of
//   an unknown sensor is empty; the scan takes the recorded sensors of
//   every probe slot.
// - Viewer: a probe is "Sonde<name>, " in the list text and "Sonde<name>"
//   in the caption; a pressure sensor is named by its value mode
//   (ModeIDToText), the second list line without unit; an input without
//   alias by its type name; an unknown sensor says so on either line; the
//   scan passes over probe slots that were not recorded; and an element
//   names a sensor only with its symbol 1..kMaxGraphDotID, its width
//   0..kMaxGraphLineID and the sub index of an input -1 or more.
enum class TGraphTextStyle { Logger, Viewer };

inline constexpr int kMaxGraphLineID = 7;
inline constexpr int kMaxGraphDotID = 10;

// Colour (0x00BBGGRR) of the n-th automatic element; black past 15.
int32_t GraphPaletteColor(int n);

// Every recorded channel as an element: probe sensors slot by slot, then
// analog, then digital inputs. aFound gets the number of recorded channels
// (also those past kMaxGraphElements, which are not in the list).
std::vector<TKVGraphElemMDL> ScanRecordedSensors(TKVTarget_MDLV2 &aTarget, int *aFound = nullptr,
                                                 TGraphTextStyle aStyle = TGraphTextStyle::Logger);

// Group, indexes, symbol and width of an element are ones the logger image
// and the graph can take (the Viewer style's check).
bool GraphElementInRange(const TKVGraphElemMDL &aElem);

// The sensor an element names, or nullptr (inputs ignore the sub index).
TSenMDL *GraphElementSensor(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem,
                            TGraphTextStyle aStyle = TGraphTextStyle::Logger);

// List text (first line of a list entry), axis caption and hint.
QString GraphElementListText(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem,
                             TGraphTextStyle aStyle = TGraphTextStyle::Logger);
QString GraphElementCaption(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem,
                            TGraphTextStyle aStyle = TGraphTextStyle::Logger);
QString GraphElementHint(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem,
                         TGraphTextStyle aStyle = TGraphTextStyle::Logger);
// The second line of a list entry: the level mode with its unit for a
// level sensor, the type name for another probe sensor, the alias (or the
// generic name when it is empty) of an input.
QString GraphElementSensorText(TKVTarget_MDLV2 &aTarget, const TKVGraphElemMDL &aElem,
                               TGraphTextStyle aStyle = TGraphTextStyle::Logger);

// Modes a probe sensor offers, in list order: "level over sensor", then
// each of datum above ROK, datum above GOK, level above MSL only while the
// previous one was offered and the slot can give it. Empty for a sensor
// that is no level sensor.
QStringList GraphModeTexts(TKVTarget_MDLV2 &aTarget, int32_t aSlot, int32_t aSensor);
// Mode list item <-> mode id (items 0..3 are modes 0, 2, 3, 4).
int32_t GraphModeOfItem(int aItem);
int GraphItemOfMode(int32_t aModeID);

} // namespace MDL
