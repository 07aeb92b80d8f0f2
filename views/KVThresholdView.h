#pragma once
// Schematic cross-section of a measuring well with a level probe in it: the
// ground, the tube with its top of casing, the probe on its cable, the water
// column, the current value in up to four reference systems with dimension
// arrows, and the low and high alarm thresholds. The view only draws what
// its properties say; the owner sets them and repaints.

#include <QColor>
#include <QStringList>
#include <QWidget>

class QPainter;

// Q_OBJECT so that qobject_cast and findChildren tell it from other widgets.
class TKVThresholdView : public QWidget {
    Q_OBJECT
public:
    explicit TKVThresholdView(QWidget *parent = nullptr);

    static constexpr int kGroundY = 38;  // the ground line
    static constexpr int kProbeGap = 42; // probe end above the bottom edge

    bool fIsLowDefined = false, fIsHighDefined = false;
    bool fIsLowEnabled = false, fIsHighEnabled = false;
    double fThrLow = 0, fThrHigh = 0;
    double fThrLowROK = 0, fThrHighROK = 0;
    double fThrLowGOK = 0, fThrHighGOK = 0;
    double fThrLowNN = 0, fThrHighNN = 0;
    int fThrMode = 0;
    double fValue = 0;
    double fMaxValue = 0;
    double fAbstichROK = 0;
    double fAbstichGOK = 0;
    double fValueNN = 0;
    int fUnitID = 0;
    int fComma = 2;
    int fTubeLen = 0;
    int fROK = 0, fGOK = 0;
    bool fExistPrs = false;
    bool fIsTOCDefined = false;
    bool fIsROKDefined = false, fIsGOKDefined = false;
    QColor fColorGround{128, 128, 128};
    QColor fColorGroundBk{224, 224, 224};
    QColor fColorWater{0, 128, 128};
    QColor fColorArrow{0, 0, 255};
    QColor fColorText{Qt::black};
    QColor fColorValue{Qt::black};
    QColor fColorValueBk{255, 255, 0};
    QColor fColorProbe{Qt::black};
    QColor fColorCable{128, 128, 128};
    QColor fColorLines{Qt::black};
    QColor fColorInvalid{255, 0, 0};
    QColor fColorInvText{Qt::white};
    QColor fColorThr{255, 255, 0};
    QColor fColorThrBK{Qt::black};
    QColor fColorThrFont{Qt::black};
    bool fIsInWater = false;
    bool fIsError = false;
    bool fIsGhosted = false;
    int ROK_Y = 0;
    int PROBE_Y = 0;

    // The colours the probe programs' alarm pages give the view: silver
    // ground, white threshold lines and captions, white values on grey
    // boxes. A new view has the component's own colours, among them black
    // values on black boxes, which no page is meant to show.
    void ApplyDesignColours();

    bool IsThrDefined() const { return fIsHighDefined || fIsLowDefined; }
    int GetY(double AValue) const;
    int GetY_ROK(double AValue) const;
    int GetY_GOK(double AValue) const;
    int GetY_NN(double AValue) const;

    void Paint(QPainter &c);
    // The texts the last paint wrote, in order.
    const QStringList &TextsPainted() const { return fTexts; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void PaintLevel(QPainter &c, double AValue);
    void PaintInfoText(QPainter &c);
    void PaintProbe(QPainter &c);
    void PaintThreshold(QPainter &c);
    void PaintValue(QPainter &c, int Y);
    void PaintValueROK(QPainter &c, int Y);
    void PaintValueGOK(QPainter &c, int Y);
    void PaintValueNN(QPainter &c, int Y);
    void PaintArrowUp(QPainter &c, int X, int Y, const QColor &AColor);
    void PaintArrowDown(QPainter &c, int X, int Y, const QColor &AColor);
    // Writes a text with its top-left at (x, y); right-aligned texts pass
    // their right edge and aRight.
    void Text(QPainter &c, int x, int y, const QString &s, const QColor &fg, const QColor *bg, bool bold,
              bool aRight = false);
    QString ValueText(double v, int aUnitID) const;
    int TextHeight(QPainter &c, bool bold) const;
    QColor ModeColor(int aMode, const QColor &aOther) const;

    QStringList fTexts;
};
