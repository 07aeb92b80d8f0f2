#pragma once
// Records the probe graph code shares, the curve selection of a probe image
// (graph desktop) and three small drawing helpers.

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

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

namespace KVGraphDeclKVL {

// Default colour ($BBGGRR) of curve or arrow number aIndex: 1/9 red, 2/10
// green, 3/11 purple, 4/12 maroon, 5/13 yellow, 6/14 aqua, 7/15 olive, any
// other blue.
int32_t IndexToColor(int32_t aIndex);
// A $BBGGRR value as a colour.
QColor ColorRefToQColor(int32_t aColor);

// Writes aText at (X, Y) rotated by aAngle degrees counter-clockwise with a
// font of the painter's face at pixel height aHeight and normal weight; the
// painter's font and transformation are restored afterwards.
void TextOutRotated(QPainter &aCanvas, int X, int Y, int aAngle, int aHeight, const QString &aText);

// "Arial" 9 pt when installed, else "Times New Roman" 9, else "MS Sans Serif"
// 8; with none of them the font stays. Returns true when a font was set.
bool SetGraphFont(QPainter &aCanvas, const QStringList &aInstalledFonts);

} // namespace KVGraphDeclKVL
