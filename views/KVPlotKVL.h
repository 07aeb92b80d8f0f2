#pragma once
// Plot area of the probe graph: the grid, and the curve of the active sensor
// (in all-in-one mode of every shown sensor) read from the data file on every
// paint, as symbols, joining lines and arrows where a curve leaves or enters
// the window; single live values; the same picture on paper.
//
// Every paint reads the whole data file, each record once for all curves:
// the records are taken in batches, and each curve takes from a batch the
// span of its points in every pixel column (a curve's vertical run in a
// column is one line). Where a column's digits lie in one monotone stretch of
// the axis's digit-to-row table, the span is the rows of its smallest and
// largest digit, found for all values of the records at once.

#include "device/KVGraphDeclKVL.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TKVAxisX;
class TKVAxisXScale;
class TKVAxisY;
class TKVFileDTA;
class TKVPrint;
class TKVTOCSectionList;
class TKVTarget;
struct TKVColumnDigits;

class TKVPlotKVL : public QWidget {
public:
    explicit TKVPlotKVL(QWidget *parent = nullptr);
    ~TKVPlotKVL() override;

    TKVAxisX *fAxisX = nullptr;
    uint32_t fFirst = 0;
    TKVTarget *fTarget = nullptr;
    TKVFileDTA *fFileDTA = nullptr;
    bool fRangeMax = false;
    bool fRangeMin = false;
    TKVPrint *fPrinter = nullptr;
    bool fUseZIP = false;
    bool bIsBlackBG = false;
    bool bIsLogX = false;
    int32_t iActiveChn = 0;
    bool bAllInOne = false;
    bool bEnabled = false;
    std::vector<TKVAxisY *> *AxisYList = nullptr; // the graph's list, not owned
    bool bUseTOCSection = false;
    TKVTOCSectionList *pTOCSectionList = nullptr;

    // The rubber band drawn over the curves while the user drags it.
    bool bBandVisible = false;
    QRect BandRect;

    // Mouse events in plot coordinates, bound by the graph.
    std::function<void(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> OnMouseUp;

    void Paint(QPainter &c);
    void PaintGrid(QPainter &c);
    void DigToWin(const TPlotRawDataKVL &aRawValues, TPlotRecKVL &aWinValues, bool aAdjust);
    void DigToPrnWin(int32_t AWidth, int32_t AHeight, const TPlotRawDataKVL &aRawValues, TPlotRecKVL &aWinValues);
    static void PaintValueAtPos(QPainter &aCanvas, int32_t AX, int32_t AY, int32_t aCol, int32_t aDot, bool aBigSym);
    void PaintArrowDown(QPainter &c, uint16_t AChn, int32_t AX, int32_t AY);
    void PaintArrowUp(QPainter &c, uint16_t AChn, int32_t AX, int32_t AY);
    // One live record: symbols only, drawn into the plot's overlay until
    // the next full paint.
    void PaintSingleValue(const TPlotRawDataKVL &ARec);

    void Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);
    void PrintGrid(QPainter &c, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);
    static void PrintValueAtPos(QPainter &c, int32_t AX, int32_t AY, int32_t aCol, int32_t aDot, bool aBigSym);

    // What a paint of the current view would draw, per value axis: the
    // symbols, joining lines and arrows. For checks of the record selection.
    struct TCurveTrace {
        std::vector<QPoint> symbols;
        std::vector<QLine> lines;
        std::vector<std::pair<bool, QPoint>> arrows; // true: arrow pointing down (PaintArrowUp)
    };
    std::vector<TCurveTrace> TraceCurves();
    // Rows of the digits aLo .. aHi of value axis aIndex, from empty tables:
    // as a paint finds them for a column (aByRuns), or digit by digit.
    std::vector<int16_t> DigitRows(int aIndex, bool aAdjust, int32_t aLo, int32_t aHi, bool aByRuns);

    // What the opening scan of the data file is to gather for the first
    // frame of the time scale aView over records from aFirst on (Wanted
    // false where a frame cannot draw from columns: a logarithmic time
    // scale, ZIP mode).
    TKVColumnDigits ColumnsOfView(const TKVAxisXScale &aView, uint32_t aFirst) const;
    // Hands the opening scan's columns to the next paint on the screen. It
    // draws from them when they were taken for its view of the file as it
    // is and every curve drawn is a joined line of one-pixel points whose
    // rows run one way over each column's digits, inside the window; else
    // it reads the file. Either way they serve that one paint.
    void TakeFirstFrameColumns(TKVColumnDigits aColumns);
    // Paints drawn from the opening scan's columns, without reading the file.
    int ColumnFrames() const { return fColumnFrames; }

    void InvertBG(bool aBlack) { bIsBlackBG = aBlack; }
    void LogX(bool aLog) { bIsLogX = aLog; }

    // Index range of the value axes drawn: all in all-in-one mode, else the active one.
    bool IsDrawn(int aIndex) const;
    int AxisCount() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    struct Mapping;
    class CurveBatch;
    // x of the vertical grid lines of a linear time scale, ticks aMarkDist apart.
    std::vector<int32_t> TimeGridLines(int32_t aWidth, int32_t aMarkDist) const;
    // With aFirst, from the opening scan's columns where they serve.
    void RenderCurves(QPainter &c, const Mapping &m, const TKVColumnDigits *aFirst = nullptr);
    bool CollectCurves(Mapping &m, std::vector<CurveBatch> &batches, const TKVColumnDigits *aFirst = nullptr);
    void Plan(Mapping &m);
    // y of one curve's raw digits; aPlan indexes the mapping's curves.
    static int32_t YOf(Mapping &m, size_t aPlan, uint32_t aTime, uint16_t aRaw);
    // Makes the rows of the digits aLo .. aHi known.
    static void FillRows(Mapping &m, size_t aPlan, uint32_t aTime, int32_t aLo, int32_t aHi);
    void Convert(Mapping &m, const TPlotRawDataKVL &raw, TPlotRecKVL &win);
    void AddValue(Mapping &m, std::vector<CurveBatch> &batches, bool AExist, const TPlotRecKVL &AOld,
                  const TPlotRecKVL &ANew);
    void DrawBatches(QPainter &c, const Mapping &m, std::vector<CurveBatch> &batches);

    std::vector<TPlotRawDataKVL> fLiveValues; // drawn since the last full paint
    std::unique_ptr<TKVColumnDigits> fFirstFrame;
    int fColumnFrames = 0;
};
