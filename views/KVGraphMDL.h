#pragma once
// The logger graph: the recorded channels of a logger recording drawn as
// curves over time. It owns the time axis, one value axis per curve (only
// the active one is visible), the plot area and two scroll bars, turns the
// user's commands into operations on them, keeps the scroll bars in step,
// and prints the graph with an optional header and legend.

#include "views/KVAxisScale.h"
#include "views/KVGraphKVL.h"

#include <QWidget>
#include <vector>

class QScrollBar;
class TKVFileDTA;
class TKVPlotMDL;
class TKVPrint;
class TKVTarget_MDLV2;
class TSenMDL;
struct TValueRecMDLPacked;

namespace MDL {
class TKVAxisX;
class TKVAxisY;
} // namespace MDL

inline constexpr int kMaxCurvesMDL = 16;

class TKVGraphMDL : public QWidget {
public:
    explicit TKVGraphMDL(QWidget *parent = nullptr);
    ~TKVGraphMDL() override;

    TKVTarget_MDLV2 *fTarget = nullptr;
    TKVFileDTA *fFileDTA = nullptr;
    bool fIsAllInOne = false;
    TKVPrint *fPrinter = nullptr;
    MDL::TKVAxisX *AxisX = nullptr;
    std::vector<MDL::TKVAxisY *> AxisYList;
    TKVPlotMDL *Plot = nullptr;
    QScrollBar *ScrollX = nullptr;
    QScrollBar *ScrollY = nullptr;
    int32_t ActiveChn = -1;
    int32_t FocusChn = -1;
    int32_t OldX1 = 0, OldY1 = 0, OldX2 = 0, OldY2 = 0;
    bool bEnabled = false;
    bool bIsInitDone = false;
    bool bIsBlackBG = false;
    bool bIsLogX = false;

    // Sets the target, data file and printer of graph, plot and axes, and
    // the first and last record times from the data file.
    void SetSource(TKVTarget_MDLV2 *aTarget, TKVFileDTA *aFileDTA);
    void SetPrinter(TKVPrint *aPrinter);
    // The opening scan of the recording, once its curves are added: the
    // time axis zoomed to fit the recording, every input's extremes read
    // for the value axes (whose ranges follow them), and from the same read
    // what the first frame draws, so that the first frame does not read the
    // file again.
    void OpeningScan();

    // Curves the graph takes at most; a viewer of stored lists may raise it.
    int fMaxCurves = kMaxCurvesMDL;
    // False (and nothing added) when the graph already has fMaxCurves curves.
    bool AddSensor(TSenMDL *aSensor, const QString &asAxis, const QString &asHint, int32_t aDotID, int32_t aLineID,
                   int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID);
    void UpdateSensor(int32_t aIndex, int32_t aDotID, int32_t aLineID, int32_t aOptions, int32_t aColor,
                      int32_t aUnitID, int32_t aModeID, const QString &asAxis, const QString &asHint,
                      bool aModeChanged);
    void RemoveSensor(int32_t aIndex);
    void Clear();
    void Lock();
    void CheckAndUnlock();
    MDL::TKVAxisY *ActiveAxis() const;

    void ScrollLeft();
    void ScrollRight();
    void ScrollLeftFast();
    void ScrollRightFast();
    void ScrollHomeX();
    void ScrollEndX();
    void ScrollUp();
    void ScrollDown();
    void ScrollUpFast();
    void ScrollDownFast();
    void ScrollHomeY();
    void ScrollEndY();
    void ScrollEventX(TKVScrollCode aCode, int32_t aPos);
    void ScrollEventY(TKVScrollCode aCode, int32_t aPos);

    void ZoomInX();
    void ZoomOutX();
    void ZoomInY();
    void ZoomOutY();
    void ZoomAll();
    void ZoomAllX();
    void ZoomAllY(int32_t aChn);
    void TruncateY();
    void Save();
    void Restore();

    // Plot coordinates; the rubber band zooms when it is at least 6 pixels
    // wide and high.
    void MouseDown(Qt::MouseButton aButton, int X, int Y);
    void MouseMove(Qt::MouseButtons aState, int X, int Y);
    void MouseUp(Qt::MouseButton aButton, int X, int Y);
    static bool SelectionZooms(int aDX, int aDY);

    void SetAllInOneMode();
    void SetNextSenAsActive();
    void SetSenAsActive(int32_t aChn, bool aChecked);
    void SetSenAsActiveDirect(int32_t aChn);
    void ListUp();
    void ListDown();
    void SetUnitIDs();
    void SetUnitIDY(int32_t aChn);
    void InvertBG();
    void SetBG(bool aBlack);
    void LogXOnOff();
    void SetZIPMode(bool aOn);
    void PaintSingleValue(const TValueRecMDLPacked &ARec);

    // Frames of a printed page (in the printer's units) for a page of
    // aWidth x aHeight: where the header, graph frame and legend go.
    struct TPrintLayout {
        int32_t top = 0;    // top of the graph frame
        int32_t height = 0; // of the graph frame
        int32_t legendX = 0, legendY = 0, legendH = 0;
    };
    TPrintLayout PrintLayout(int32_t aWidth, int32_t aHeight, bool aLandscape, bool AHeader, bool ALegend) const;
    void Print(bool ANoColors, bool AHeader, bool ALegend);
    void PrintHeader(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape);
    void PrintLegend(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape, bool ANoColors);
    void PrintSensor(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape, bool ANoColors);
    // The caption of the printed strip.
    QString SensorCaption() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *aObj, QEvent *aEvent) override;

private:
    void LayoutChildren();
    void Repaint();
    static void Style(MDL::TKVAxisY &a, const QString &asAxis, const QString &asHint, int32_t aDotID, int32_t aLineID,
                      int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID);
    // One step of the time or active value axis while the graph is
    // enabled (the zoom state saved first), the scroll bar kept in step.
    void StepTime(void (TKVAxisXScale::*aStep)(), bool aSave);
    void StepValues(void (MDL::TKVAxisY::*aStep)(), bool aSave);
    void UpdateScrollX();
    void UpdateScrollY();
    void SetBar(QScrollBar *aBar, int aMax, int aPos);
    bool fSettingScroll = false;
    bool fBandActive = false;
};
