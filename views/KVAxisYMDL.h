#pragma once
// Value axis of one curve of the logger graph: the channel with the unit
// and value mode it is shown in, the curve's style, the data range, and the
// painted or printed scale. The mapping and the 1-2-5 zoom factors are the
// probe graph's (TKVAxisYScale); the window always grows upwards from the
// offset, a datum mode only counts its labels downwards. Only the active
// curve's axis is visible.

#include "views/KVAxisScale.h"

#include <QString>
#include <QWidget>

class QPainter;
class TKVPrint;
class TSenMDL;

namespace MDL {

class TKVAxisY : public QWidget, public TKVAxisYScale {
public:
    explicit TKVAxisY(QWidget *parent = nullptr);
    int32_t AxisHeight() const override { return height(); }

    double fViewOffset = 0;     // the bottom edge in the curve's value mode
    TSenMDL *fSensor = nullptr; // not owned
    bool fLabelsDown = false;   // datum modes: labels count downwards
    bool fIsActive = false;
    bool fUseChnCol = false;
    int32_t fModeID = 0;
    int32_t fUnitID = 0;
    bool fRoundOffset = true;
    TKVPrint *fPrinter = nullptr;
    int32_t iColor = 0; // $BBGGRR
    int32_t iColorAxis = 0;
    QString sAxis;
    int32_t iDotID = 1;
    int32_t iLineID = 0;
    bool bLines = true;
    bool bChecked = true;
    bool bIsBlackBG = false;
    bool bBigSym = false;

    bool Inverse() const { return fLabelsDown; }
    bool IsDI() const;

    // A value of an unpacked record (digits; 0 or 1 for a digital input) to
    // the curve's value in its display unit, mode 0; 0 without a sensor.
    double CalcValue(int32_t AValueDig) const;
    // Print mapping: 12 pixels per step, 4 for a digital input.
    int32_t ValueToPrnWin(double AValue, int32_t AHeight, bool &AIsLower, bool &AIsHigher) const;
    // The digits aLo .. aHi of an analog input or probe sensor that all
    // carry a value and whose screen rows run one way (so the rows of a
    // range of them lie between the rows of its ends); false when there are
    // none or the rows of some cannot be computed.
    bool MonotoneDigits(int32_t &aLo, int32_t &aHi) const;

    double GetViewOffset(double AOffset) const;
    double GetOffset(double AViewOffset) const;
    void SetModeID();
    void SetUnitID() {}
    void CalcMAX();
    void CalcMIN();

    void ZoomIn();
    void ZoomOut();
    void ZoomAll();
    void ScrollUp();
    void ScrollDown();
    void ScrollUpFast();
    void ScrollDownFast();
    void ScrollToPos(int32_t AValue);
    void ScrollTo(double AValue);
    void ScrollHome();
    void ScrollEnd() {}
    void Truncate();
    void Save();
    void Restore();
    void InvertBG(bool aBlack) {
        bIsBlackBG = aBlack;
        update();
    }

    void Paint(QPainter &c);
    void Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);
    // Label text of the mark aStep marks above the view's offset. All labels
    // of one axis carry one number of decimals, the factor's (as the probe
    // axis labels), on screen and on paper alike: decimals chosen by each
    // value's size printed 1.600 beside -0.4000 on one scale.
    QString LabelTxt(int32_t aStep) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void Snap();
    void Changed();
};

} // namespace MDL
