#pragma once
// Schematic cross-section of a measuring point: the ground, the well casing,
// the water column, the probe on its cable and arrows with the current level
// and the datum values (depth to water below the top of the casing, below
// ground level, and the level above mean sea level). The program sets the
// values and flags below and calls update().
//
// Painting first lays the picture out as a list of shapes in paint-box
// pixels (x to the right, y downwards), then draws the list; the layout can
// so be checked without looking at pixels.

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

// One drawing step of the picture.
struct TKVGroundWaterShape {
    enum TKind {
        Line,      // from a to b, both ends drawn
        Rect,      // filled; a is the top-left pixel, b the pixel past the bottom-right one
        ArrowUp,   // filled wedge with its tip at a, opening downwards
        ArrowDown, // filled wedge with its tip at a, opening upwards
        Text       // text with its top-left corner at a
    };
    TKind kind = Line;
    QPoint a, b;
    QColor color;
    QColor back; // text background; invalid: clear
    QString text;
    bool bold = false;
};

class TKVGroundWater : public QWidget {
    Q_OBJECT
public:
    explicit TKVGroundWater(QWidget *parent = nullptr);

    // ---- what the picture shows
    double Value = 0;      // level of the water over the probe, display unit
    double MaxValue = 0;   // level over the probe at the casing top; 0: water line at the casing top
    double AbstichROK = 0; // depth to water below the top of the casing
    double AbstichGOK = 0; // depth to water below ground level
    double ValueNN = 0;    // water level above mean sea level, metres
    int32_t ROK = 0;       // heights of casing top and ground, only compared
    int32_t GOK = 0;
    uint8_t UnitID = 0; // unit of Value, AbstichROK and AbstichGOK
    uint8_t Comma = 2;  // decimals of the printed values
    bool IsTOCDefined = false;
    bool IsROKDefined = false;
    bool IsGOKDefined = false;
    bool ExistPrs = false; // the probe has a pressure sensor
    bool IsInWater = false;
    bool IsError = false;   // the current value is invalid
    bool IsGhosted = false; // values are not current

    QColor ColorGround{0x80, 0x80, 0x80};
    QColor ColorGroundBk{0xE0, 0xE0, 0xE0};
    QColor ColorWater{0x00, 0x80, 0x80};
    QColor ColorArrow{0x00, 0x00, 0xFF};
    QColor ColorText{Qt::black};
    QColor ColorValue{Qt::black};
    QColor ColorValueBk{0xFF, 0xFF, 0x00};
    QColor ColorProbe{Qt::black};
    QColor ColorCable{0x80, 0x80, 0x80};
    QColor ColorLines{Qt::black};
    QColor ColorInvalid{0xFF, 0x00, 0x00};
    QColor ColorInvText{Qt::white};

    // Lays the whole picture out for the current size; Shapes() then holds it.
    void Paint();
    const std::vector<TKVGroundWaterShape> &Shapes() const { return fShapes; }

    // y of a level over the probe: the casing top when MaxValue is 0, else
    // proportional along the tube, never above the casing top; 0 when the
    // level cannot be placed (not a finite number). Valid after Paint.
    int32_t GetY(double AValue) const;

    int32_t RokY() const { return ROK_Y; }
    int32_t ProbeY() const { return PROBE_Y; }
    int32_t TubeLen() const { return fTubeLen; }

    // The font of captions and values ("Segoe UI" 10 pt where installed).
    QFont TextFont(bool ABold) const;

    QSize sizeHint() const override;
    // As wide as the column right of the casing needs for its captions and
    // the current values (an owner calls updateGeometry after new values):
    // a narrower picture would cut them at its right edge.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void PaintLevel(double AValue);
    void PaintInfoText();
    void PaintProbe();
    void PaintArrowUp(int X, int Y);
    void PaintArrowDown(int X, int Y);
    void PaintValue(int Y);
    void PaintValueROK(int Y);
    void PaintValueGOK(int Y);
    void PaintValueNN(int Y);

    void AddLine(int x1, int y1, int x2, int y2, const QColor &c);
    // Rectangle as the original canvas fills it: right and bottom edges excluded.
    void AddRect(int x1, int y1, int x2, int y2, const QColor &c);
    void AddCaption(int x, int y, const QString &s, const QColor &c);
    void AddValue(int x, int y, const QString &s);
    int TextHeight() const;
    int TextWidth(const QString &s, bool ABold) const;
    // Number with Comma decimals and the unit symbol.
    QString ValueText(double AValue, int32_t AUnitID) const;

    std::vector<TKVGroundWaterShape> fShapes;
    int32_t fTubeLen = 0;
    int32_t ROK_Y = 0;
    int32_t PROBE_Y = 0;
    int32_t fRok = 0; // casing-top and ground heights as painted
    int32_t fGok = 0;
};
