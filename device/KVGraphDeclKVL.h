#pragma once
// Records the probe graph code shares, the curve selection of a probe image
// (graph desktop) and the curve colours; the drawing helpers are in
// views/KVGraphPaint.h.

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TKVXMLParser;
class TXMLItem;

// Live or recorded values handed to the graph: device time and the digits of
// the recorded sensors.
struct TPlotRawDataKVL {
    uint32_t Time = 0;
    uint16_t Value[8] = {};
};

// Window coordinates of one record: x position and y positions.
struct TPlotRecKVL {
    int32_t Time = 0;
    int32_t Value[16] = {};
};

// One curve: a pair of sensor and value mode with its drawing style.
struct TKVGraphElemKVL {
    int32_t iSensorIdx = 0;
    uint8_t iModeID = 0;
    uint8_t iUnitID = 0;
    int32_t iColor = 0; // $BBGGRR
    uint8_t iLineID = 0;
    uint8_t iDotID = 0;
    int32_t iOptions = 0;
};

// Main list (the curves shown) and init list (the curves offered when a graph
// is set up anew); both hold copies the desktop owns.
class TKVGraphDesktopKVL {
public:
    void ClearMainList() { fMainList.clear(); }
    void ClearInitList() { fInitList.clear(); }
    int32_t GetNumOfItems() const { return int32_t(fMainList.size()); }
    int32_t GetNumOfInitItems() const { return int32_t(fInitList.size()); }
    void AddToMainList(const TKVGraphElemKVL &aRec) { fMainList.push_back(aRec); }
    void AddToInitList(const TKVGraphElemKVL &aRec) { fInitList.push_back(aRec); }
    // Removes element aIndex of the main list; an index outside is ignored.
    void Delete(int32_t aIndex);
    // True when an element of the main list has this sensor and mode (unit,
    // colour and styles are not compared).
    bool FindInMainList(int32_t aSensorIdx, uint8_t aModeID) const;

    // Element access; nullptr outside the list.
    TKVGraphElemKVL *MainItem(int32_t aIndex);
    const TKVGraphElemKVL *MainItem(int32_t aIndex) const;
    TKVGraphElemKVL *InitItem(int32_t aIndex);
    const TKVGraphElemKVL *InitItem(int32_t aIndex) const;

    const std::vector<TKVGraphElemKVL> &MainList() const { return fMainList; }
    const std::vector<TKVGraphElemKVL> &InitList() const { return fInitList; }

private:
    std::vector<TKVGraphElemKVL> fMainList;
    std::vector<TKVGraphElemKVL> fInitList;
};

// The graph control draws at most this many curves, so a curve list never
// grows beyond it (list item, curve and element stay aligned).
inline constexpr int kMaxGraphCurves = 16;

// Graph-list file of a measurement point (G<id>.XML):
//
//   <GRAPHIC Num="n">
//     <ELEMENT Index="k">            one per curve, in list order
//       <SensorIdx>  channel index (0-based)
//       <Options>    bit 0 lines, bit 1 visible, bit 2 big symbols
//       <UnitID>     unit id
//       <ModeID>     value mode 0..4
//       <DotID>      point style 1..10
//       <LineID>     line width index 0..6
//       <Color>      $BBGGRR
//     </ELEMENT>
//   </GRAPHIC>
//
// Each child holds one decimal integer. On reading, Num and Index are not
// looked at; every child of the root counts as an element whatever its
// name, and one that lacks a value, holds anything but a whole decimal
// number or a value outside its field's range is dropped: a channel 0..7,
// options of the three bits only, a unit of the unit table (or 0, which
// analog and digital inputs carry), a mode 0..4, a point style 1..10 and a
// line width index 0..6. The colour is any colour value.

// Builds the document (the parser is cleared first).
void GraphListToXml(TKVXMLParser &aXML, const std::vector<TKVGraphElemKVL> &aList);
// The valid elements below the root, in file order, at most kMaxGraphCurves.
std::vector<TKVGraphElemKVL> GraphListFromXml(const TXMLItem &aRoot);
// Writes the graph-list file; throws what the parser throws on a failed write.
void SaveGraphListFile(TKVXMLParser &aXML, const QString &aPath, const std::vector<TKVGraphElemKVL> &aList);
// Reads the graph-list file into aList. A file that cannot be read or does
// not parse gives false, an empty list and the reason in aError; it never
// throws. The parser is left cleared.
bool LoadGraphListFile(TKVXMLParser &aXML, const QString &aPath, std::vector<TKVGraphElemKVL> &aList,
                       QString *aError = nullptr);

// Per-sensor-type drawing defaults below HKEY_CURRENT_USER
// SOFTWARE\KELVARA\LIMNORO_NG\SETUP\GRP: values "<prefix>UnitID",
// "<prefix>ColorID", "<prefix>LineID", "<prefix>DotID", "<prefix>Options",
// the prefix being the sensor id as two upper-case hex digits, the mode as
// one, and "_" (sensor 48 mode 0: "300_").
inline constexpr const char *kGraphDefaultsKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\GRP";
QString GraphElementDefaultPrefix(uint8_t aSensorID, uint8_t aModeID);
// True only when the key and all five values exist (as integers); then the
// element takes them and aModeID. Otherwise the element is left alone.
bool LoadGraphElementDefault(uint8_t SensorID, uint8_t ModeID, TKVGraphElemKVL &Element);
// Writes the five values; the visibility bit (bit 1) is never stored.
void SaveGraphElementDefault(uint8_t SensorID, uint8_t ModeID, const TKVGraphElemKVL &Element);
// Built-in default of a pair: the given display unit, line width 1, dots,
// lines on, the colour by sensor kind (pressure and level blue, temperature
// red, conductivity fuchsia, pH olive, voltage and analog inputs green,
// others maroon). The visibility bit is not set.
TKVGraphElemKVL GraphElementBuiltInDefault(uint8_t aSensorID, uint8_t aModeID, uint8_t aDefaultUnitID);
// The registry default of the pair, else the built-in one.
TKVGraphElemKVL GraphElementDefault(uint8_t aSensorID, uint8_t aModeID, uint8_t aDefaultUnitID);

namespace KVGraphDeclKVL {

// Default colour ($BBGGRR) of curve or arrow number aIndex: 1/9 red, 2/10
// green, 3/11 purple, 4/12 maroon, 5/13 yellow, 6/14 aqua, 7/15 olive, any
// other blue.
int32_t IndexToColor(int32_t aIndex);
// A $BBGGRR value as a colour.
QColor ColorRefToQColor(int32_t aColor);

} // namespace KVGraphDeclKVL
