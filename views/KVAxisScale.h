#pragma once
// The arithmetic of the probe graph's two axes, kept apart from painting so
// it can be checked directly: the zoom tables, the mapping between device
// times / shown values and window or paper positions, and the zoom and
// scroll steps. The axis widgets derive from these classes and add painting.

#include <cstdint>
#include <utility>

// One linear zoom level of the time axis. Times in seconds, distances in pixels.
struct TKVZoomLevelX {
    uint32_t GridStep;    // time between two tick marks
    int32_t MarkDist;     // distance of two tick marks
    uint32_t MainDivider; // ticks that get a vertical grid line in the plot
    uint32_t TextDivider; // ticks that get a time label; step of fast scrolling
    uint32_t ZipStep;     // thinning interval of the plot's ZIP mode
    int32_t Step;         // snapping of the position marker
};

inline constexpr int kKVZoomLevelsX = 18;
inline constexpr int kKVZoomLevelsLG = 4;
extern const TKVZoomLevelX kKVZoomTableX[kKVZoomLevelsX];
// Logarithmic levels: 500, 250, 100 and 50 pixels per decade of seconds.
inline constexpr int32_t kKVMarkDistLG[kKVZoomLevelsLG] = {5, 5, 5, 5};
inline constexpr int32_t kKVGridStepLG[kKVZoomLevelsLG] = {10, 20, 50, 100};

// Time axis state and arithmetic.
class TKVAxisXScale {
public:
    virtual ~TKVAxisXScale() = default;

    int32_t fIndex = 0;   // linear zoom index 0..17
    int32_t fIndexLG = 0; // logarithmic zoom index 0..3
    uint32_t fOffset = 0; // scroll offset in seconds from the first record
    uint32_t fFirst = 0;  // device time of the first record
    uint32_t fFirstP = 0; // fFirst rounded down to the grid step
    uint32_t fLast = 0;   // device time of the last record
    int32_t fLeftX = 0;   // left margin where the scale starts
    int32_t fSaveIndex = 0;
    uint32_t fSaveOffset = 0;
    uint32_t fSaveFirstP = 0;
    bool IsLogX = false;

    uint32_t GetGridStep() const { return kKVZoomTableX[fIndex].GridStep; }
    int32_t GetMarkDist() const { return kKVZoomTableX[fIndex].MarkDist; }
    uint32_t GetMainDivider() const { return kKVZoomTableX[fIndex].MainDivider; }
    uint32_t GetTextDivider() const { return kKVZoomTableX[fIndex].TextDivider; }
    uint32_t GetZipStep() const { return kKVZoomTableX[fIndex].ZipStep; }
    int32_t GetStep() const { return kKVZoomTableX[fIndex].Step; }

    // Width of the axis in pixels; a position beyond it is not valid.
    virtual int32_t AxisWidth() const { return fWidth; }
    void SetAxisWidth(int32_t aWidth) { fWidth = aWidth; }

    int32_t TimeToWin(uint32_t ATime, bool &AValid) const;
    int32_t TimeToWin(uint32_t ATime) const {
        bool v;
        return TimeToWin(ATime, v);
    }
    uint32_t WinToTime(int32_t APos) const;
    int32_t TimeToPrnWin(uint32_t ATime, int32_t AWidth, bool &AValid) const;
    // The finest linear zoom level at which the times from fOffset (rounded
    // down to that level's grid step) to aEnd fit aWidth on paper; the
    // coarsest level when nothing finer does. aEnd is relative to fFirst,
    // as the offset is.
    int32_t PrintIndexFor(uint32_t aEnd, int32_t aWidth) const;

    void ZoomIn();
    void ZoomOut();
    void ZoomAll();
    void ScrollRight();
    void ScrollRightFast();
    void ScrollLeft();
    void ScrollLeftFast();
    void ScrollHome();
    void ScrollEnd() {}
    void ScrollTo(int32_t AValue);
    void Save();
    void Restore();
    uint32_t RoundUp(uint32_t aValue) const;
    uint32_t RoundDown(uint32_t aValue) const;

protected:
    // Called after every change of the view; the widget repaints.
    virtual void ViewChanged() {}

private:
    int32_t fWidth = 100;
};

// Value axis state and arithmetic. The sensor-dependent parts (digits to
// values, the data limits) live in the widget, which knows the sensor.
class TKVAxisYScale {
public:
    virtual ~TKVAxisYScale() = default;

    static constexpr int kMarkDist = 4;     // pixels per factor step on screen
    static constexpr int kPrnMarkDist = 12; // on paper: three times the screen
    static constexpr int kMainDivider = 5;  // a grid line every fifth step
    static constexpr int kMaxZoomIndex = 23;

    double fOffset = 0;     // value at the bottom edge
    int32_t fIndex = 0;     // zoom index 0..23
    double fFactor = 0.001; // value step per mark
    bool fInverse = false;  // the axis runs downwards (datum modes)
    int32_t fSaveIndex = 0;
    double fSaveOffset = 0;
    double fSaveFactor = 0;
    double fMinValue = 0, fMaxValue = 0; // data limits in the shown unit and mode
    double fMinRange = 0, fMaxRange = 0; // measuring range in the shown unit and mode
    int32_t iScrollPos = 0;
    int32_t iScrollMax = 0;
    bool bInitZoom = false;

    static double ZoomFactor(int32_t aIndex); // the 1-2-5 series, 0.001 .. 50000

    int32_t GetMarkDist() const { return kMarkDist; }
    int32_t GetMainDivider() const { return kMainDivider; }

    virtual int32_t AxisHeight() const { return fHeight; }
    void SetAxisHeight(int32_t aHeight) { fHeight = aHeight; }

    int32_t ValueToWin(double AValue, bool &AIsLower, bool &AIsHigher) const;
    double WinToValue(int32_t APos) const;
    int32_t ValueToPrnWin(double AValue, int32_t AHeight, bool &AIsLower, bool &AIsHigher) const;
    int32_t InvertDig(int32_t AValue) const { return AxisHeight() - AValue - 1; }
    // False where ValueToWin (aPrint false) or ValueToPrnWin of that height
    // finds no row for the value (a zero factor, a row beyond 32 bits).
    bool HasRow(double AValue, int32_t AHeight, bool aPrint) const;

    // Limits the zoom and scroll commands work within; they depend on the
    // sensor kind and value mode, which the widget supplies.
    virtual double GetZoomAndScrollMin() const { return fMinRange; }
    double GetZoomAndScrollMax() const { return fMaxValue; }
    double GetZoomAndScrollDiff() const { return GetZoomAndScrollMax() - GetZoomAndScrollMin(); }
    double GetRangeDiff() const;
    // Mode 4 (level above sea level) scrolls like an inverse axis.
    virtual bool IsNN() const { return false; }

    void ZoomIn();
    void ZoomOut();
    void ZoomAll();
    void InitialZoom();
    void ScrollUp();
    void ScrollDown();
    void ScrollUpFast();
    void ScrollDownFast();
    void ScrollToPos(int32_t AValue);
    void ScrollTo(double AValue);
    void ScrollHome();
    void ScrollEnd() {}
    void RoundOffset();
    void Truncate();
    void Save();
    void Restore();
    // False when the scroll values cannot be computed (zero factor, overflow).
    bool CalcScrollBars();
    int32_t GetScrollMax() const { return iScrollMax; }
    int32_t GetScrollPos() const { return iScrollPos; }

protected:
    virtual void ViewChanged() {}

private:
    bool InWindow(double AValue) const;
    int32_t ValueToPrnWinImpl(double AValue, int32_t AHeight, int32_t ADist, bool &AIsLower, bool &AIsHigher) const;
    int32_t fHeight = 150;
};

// Rounding to the nearest integer with halves to the even neighbour, as the
// views round; false when the value does not fit 32 bits.
bool KVRoundToInt32(double aValue, int32_t &aResult);
