#pragma once
// Value axis of one sensor curve in the probe graph: the sensor with the
// unit and value mode it is shown in, the curve's style, the conversion of
// recorded digits into shown values, the data and range limits that zooming
// and scrolling use, and the painted or printed scale. Only the active
// sensor's axis is visible.

#include "device/KVOutputSet.h"
#include "device/KVParamSet.h"
#include "views/KVAxisScale.h"

#include <QString>
#include <QWidget>
#include <vector>

class QPainter;
class TKVPrint;
class TKVTOCSectionList;
class TSensor;

class TKVAxisY : public QWidget, public TKVAxisYScale {
public:
    explicit TKVAxisY(QWidget *parent = nullptr);

    int32_t AxisHeight() const override { return height(); }
    double GetZoomAndScrollMin() const override;
    bool IsNN() const override { return fOUTPUT.iModeID == 4; }

    TSensor *fSensor = nullptr; // not owned
    bool fIsActive = false;
    bool fUseChnCol = false;
    TKVPrint *fPrinter = nullptr;
    int32_t iColor = 0; // $BBGGRR
    int32_t iColorAxis = 0;
    QString sAxis;
    int32_t iDotID = 0;
    int32_t iLineID = 0;
    bool bLines = false;
    bool bBigSym = false;
    bool bChecked = true;
    bool bIsBlackBG = false;
    bool bUseTOCSection = false;
    TKVTOCSectionList *pTOCSectionList = nullptr; // not owned
    bool bIsAdmin = false;
    TOutputSet fOUTPUT;
    TParamSet fPARAM;

    // Digits of one record to the shown value. Digits of 65520 give 0 and
    // leave aInvalid alone; a record outside every water-level section in a
    // datum mode is invalid.
    double CalcValue(uint32_t aTime, uint16_t aValueDig, bool &aInvalid);

    void Init();
    void CalcValueMAX();
    void CalcValueMIN();
    void CalcRangeMAX();
    void CalcRangeMIN();

    void SetInverseFlag() { fInverse = fOUTPUT.iModeID == 2 || fOUTPUT.iModeID == 3; }
    void SetUnitID() {}
    void InvertBG(bool aBlack) { bIsBlackBG = aBlack; }

    void Paint(QPainter &c);
    void Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);

    // Value of the scale mark aStep steps above the bottom edge, worked out
    // from the offset (adding the factor step by step drifts: 1.0000 beside 2.000).
    double MarkValue(int32_t aStep) const;
    // Decimals of every label of a scale with this factor: as many as its
    // steps need, so all labels of one axis line up.
    static int LabelDecimals(double aFactor);
    // Fixed-point label text: 8 significant digits, the axis's decimals.
    static QString ScaleText(double v, int aDecimals);
    // The value labels of a scale aHeight pixels high with marks aDist
    // apart (every tenth mark, none at aTop or above), bottom up: the y of
    // the mark relative to the scale's top and the text.
    struct TScaleLabel {
        int32_t y;
        QString text;
    };
    std::vector<TScaleLabel> ScaleLabels(int32_t aHeight, int32_t aDist, int32_t aTop) const;

    // Shown value for digits d without the time-dependent parts, for the
    // caches of the plot: false when the value depends on the record's time.
    bool IsTimeIndependent() const;

    // Where the rows of digits (ValueToWin, or ValueToPrnWin of aHeight, of
    // CalcValue) run one way only: from the returned digit up to the last
    // valid one, and below it. Digits between two of one row then have that
    // row too. -1 when that does not hold (rows that depend on the time or
    // on the adjusted digits, values without a row).
    int32_t MonotoneDigitsFrom(bool aAdjust, bool aPrint, int32_t aHeight);

    // The mode arithmetic's reference values for this axis at a record time:
    // ONE and TWO from the record's water-level section when sections apply.
    // False when sections apply and none holds the time.
    bool ParamsAt(uint32_t aTime, double &aONE, double &aTWO) const;

    // Pixel rows of raw digits that the plot worked out for this axis, and
    // the view they were worked out for; the plot reuses them while the
    // view stays the same. Init forgets them.
    std::vector<int16_t> fDigitRows;
    uint64_t fDigitRowsKey = 0;
    // Where those rows run one way, one bit per pair of neighbouring digits
    // (empty when not known).
    std::vector<uint64_t> fDigitRowsDown, fDigitRowsUp;
    // What the rows depend on: the vertical view, the unit and mode, the
    // reference values and the sensor.
    uint64_t DigitRowsKey(bool aAdjust) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void ViewChanged() override { update(); }

private:
    bool UsesSections() const;
    // Digits to the value in the output unit before the mode step.
    double UnitValue(uint16_t aDigits);
    double AnalogValue(uint16_t aDigits);
    double ModeValue(double aValue, double aONE, double aTWO) const;
    enum class LimitKind { ValueMax, ValueMin, RangeMax, RangeMin };
    double CalcLimit(LimitKind aKind);
};
