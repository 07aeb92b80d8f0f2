#pragma once
// Plot area of the logger graph: reads the data file once per paint and
// draws the curves (every shown curve in all-in-one mode, else the active
// one) with lines, symbols and arrows where a curve leaves the window; the
// grid; the live symbols; and the rubber band drawn over the curves.
//
// A joined curve of one-pixel symbols is drawn a pixel column at a time:
// the records of a column are read once for all curves, and where the rows
// of a curve's digits run one way (or a digital input's two rows both lie
// inside the window) the column's span comes from its smallest and largest
// digits. Everything else is drawn record by record.

#include "mdl/KVGraphDecl_MDLV2.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;
class TKVFileDTA;
struct TKVColumnDigits;
class TKVPrint;
class TKVTarget_MDLV2;
struct TValueRecMDL;
struct TValueRecMDLPacked;

namespace MDL {
class TKVAxisX;
class TKVAxisY;
} // namespace MDL

// A y of a missing value (65520 and above, a broken loop): no point, and
// no line to or from it.
inline constexpr int32_t kPlotMissingMDL = -3;

class TKVPlotMDL : public QWidget {
public:
    explicit TKVPlotMDL(QWidget *parent = nullptr);
    ~TKVPlotMDL() override;

    MDL::TKVAxisX *fAxisX = nullptr;
    TKVTarget_MDLV2 *fTarget = nullptr;
    TKVFileDTA *fFileDTA = nullptr;
    uint32_t fFirst = 0;
    TKVPrint *fPrinter = nullptr;
    bool fUseZIP = false;
    bool bIsBlackBG = false;
    bool bIsLogX = false;
    int32_t iActiveChn = -1;
    bool bAllInOne = false;
    bool bEnabled = false;
    const std::vector<MDL::TKVAxisY *> *AxisYList = nullptr; // the graph's

    // The records as the plot draws them, in file order: marker records
    // and, in ZIP mode, records too close to the last taken one left out;
    // the last record left of the window first (so the line enters from the
    // left edge), the first one right of it last. With aPrint the paper
    // mapping of aWidth x aHeight is used.
    std::vector<TPlotRecMDL> PlotRecords(bool aPrint = false, int32_t aWidth = 0, int32_t aHeight = 0) const;
    // Window y of every converted curve for one record (see TPlotRecMDL;
    // kPlotMissingMDL for a missing value, -1 for a curve not converted).
    void DigToWin(const TValueRecMDL &aRaw, TPlotRecMDL &aWin, bool aPrint = false, int32_t aHeight = 0) const;
    bool IsCurveDrawn(int32_t aChn) const;

    // What the opening scan of the data file is to gather for the first
    // frame of the view as it is (Wanted false where a frame cannot draw
    // from columns: a logarithmic time scale, ZIP mode).
    TKVColumnDigits ColumnsOfView() const;
    // Hands the opening scan's columns to the next frame on the screen. It
    // draws from them when they were taken for its view of the file as it
    // is and every curve can take each of its columns at once; else it
    // reads the file. Either way they serve that one frame.
    void TakeFirstFrameColumns(TKVColumnDigits aColumns);

    void InvertBG(bool aBlack) {
        bIsBlackBG = aBlack;
        Invalidate();
    }
    void LogX(bool aLog) {
        bIsLogX = aLog;
        Invalidate();
    }
    // The view changed: the curves are drawn anew at the next paint.
    void Invalidate();
    void PaintSingleValue(const TValueRecMDLPacked &ARec);
    void Paint(QPainter &c);
    // Paint's picture drawn the long way, every record of PlotRecords handed
    // to the curves one by one; for checks of the column-wise drawing.
    void PaintRecordByRecord(QPainter &c);
    // The curves as Print draws them on paper of aWidth x aHeight at (0, 0),
    // column-wise or (aByRecord) record by record; for checks.
    void PrintCurvesTo(QPainter &c, int32_t aWidth, int32_t aHeight, bool aByRecord);
    void PaintGrid(QPainter &c);
    void Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);
    void PrintGrid(QPainter &c, int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors);

    // The rubber band drawn over the curves; an empty rectangle hides it.
    void SetBand(const QRect &aBand);
    QRect Band() const { return fBand; }
    int CurveDraws() const { return fCurveDraws; }
    // Frames drawn from the opening scan's columns, without reading the file.
    int ColumnFrames() const { return fColumnFrames; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    struct TCurveMap;
    struct TCurvePen;
    std::vector<TCurveMap> CurveMaps() const;
    int32_t RowOf(TCurveMap &m, const uint8_t *aRec, int32_t aRecSize, bool aPrint, int32_t aHeight) const;
    int32_t RowOfDigits(TCurveMap &m, int32_t aDigits, bool aPrint, int32_t aHeight) const;
    // Reads the data file once and hands each record to be drawn to aVisit.
    template <class TVisit> void Pass(bool aPrint, int32_t aWidth, int32_t aHeight, TVisit &&aVisit) const;
    // Reads the data file once and draws it a pixel column at a time.
    // With aFirst, from the opening scan's columns where they serve (then
    // true, and the file is not read).
    bool SweepColumns(std::vector<std::unique_ptr<TCurvePen>> &aPens, bool aPrint, int32_t aWidth, int32_t aHeight,
                      const TKVColumnDigits *aFirst = nullptr) const;
    void PaintCurves(QPainter &c, bool aPrint, int32_t aLeft, int32_t aTop, int32_t aWidth, int32_t aHeight,
                     bool aNoColors, bool aByRecord = false);
    void PaintArrowUp(QPainter &c, int32_t AChn, int32_t AX, int32_t AY);
    void PaintArrowDown(QPainter &c, int32_t AChn, int32_t AX, int32_t AY);
    MDL::TKVAxisY *Axis(int32_t aChn) const;

    QPixmap fCache;
    bool fCacheValid = false;
    QRect fBand;
    int fCurveDraws = 0; // times the curves were drawn from the file
    std::unique_ptr<TKVColumnDigits> fFirstFrame;
    int fColumnFrames = 0;
};
