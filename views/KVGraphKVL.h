#pragma once
// The probe graph: the measured values of one data file drawn as curves over
// time. It owns the time axis, one value axis per shown sensor (only the
// active one is visible), the plot area and two scroll bars, turns the user's
// commands into operations on them, keeps the scroll bars in step, and prints
// the graph with an optional header and legend.

#include <QWidget>
#include <vector>

#include "device/KVGraphDeclKVL.h"
#include "views/KVAxisScale.h"

class QScrollBar;
class TKVAxisX;
class TKVAxisY;
class TKVFileDTA;
class TKVPlotKVL;
class TKVPrint;
class TKVTOCSectionList;
class TKVTarget;
class TParamSet;
class TSensor;

// Scroll codes of the scroll-bar handlers.
enum TKVScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class TKVGraphKVL : public QWidget {
public:
    explicit TKVGraphKVL(QWidget *parent = nullptr);
    ~TKVGraphKVL() override;

    // Published references; the graph owns none of them.
    TKVTarget *fTarget = nullptr;
    TKVFileDTA *fFileDTA = nullptr;
    bool fIsAllInOne = false;
    TKVPrint *fPrinter = nullptr;
    bool fUseTOCSection = false;
    TKVTOCSectionList *fTOCSectionList = nullptr;

    TKVAxisX *AxisX = nullptr;
    std::vector<TKVAxisY *> AxisYList;
    TKVPlotKVL *Plot = nullptr;
    QScrollBar *ScrollX = nullptr;
    QScrollBar *ScrollY = nullptr;
    int32_t iActiveChn = -1;
    int32_t OldX1 = 0, OldY1 = 0, OldX2 = 0, OldY2 = 0;
    bool bEnabled = false;
    bool bIsInitDone = false;
    bool bIsBlackBG = false;
    bool bIsLogX = false;
    bool bIsAdmin = false;

    void SetTarget(TKVTarget *aTarget);
    void SetPrinter(TKVPrint *aPrinter);

    void AddSensor(TSensor *aSensor, const QString &asAxis, const QString &asHint, int32_t aDotID, int32_t aLineID,
                   int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID, const TParamSet &aParam);
    void UpdateSensor(int32_t aIndex, int32_t aDotID, int32_t aLineID, int32_t aOptions, int32_t aColor,
                      int32_t aUnitID, int32_t aModeID, const QString &asAxis, const QString &asHint, bool aUnitChanged,
                      bool aModeChanged, const TParamSet &aParam);
    void RemoveSensor(int32_t aIndex);
    void Clear();
    void Init();
    // The opening scan of the recording (fFileDTA), after Init and before
    // InitAxis sets the value axes from its extremes: every sensor's
    // extremes, and from the same read what the first frame of the time
    // axis zoomed to fit draws, so that frame does not read the file again.
    void OpeningScan();
    void InitAxis();
    void Lock();
    void CheckAndUnlock();
    void SetSenAsActive(int32_t aChn, bool aChecked);
    void SetSenAsActiveDirect(int32_t aChn);
    void SetNextSenAsActive();
    void ListUp();
    void ListDown();
    void UpdateTOCSectionData(bool aTOCSection, bool aIsAdmin);
    void PaintSingleValue(const TPlotRawDataKVL &ARec);

    void ScrollLeft();
    void ScrollRight();
    void ScrollLeftFast();
    void ScrollRightFast();
    void ScrollHomeX();
    void ScrollEndX();
    void ZoomInX();
    void ZoomOutX();
    void ZoomAllX();

    void ScrollUp();
    void ScrollDown();
    void ScrollUpFast();
    void ScrollDownFast();
    void ScrollHomeY();
    void ScrollEndY();
    void ZoomInY();
    void ZoomOutY();
    void ZoomAllY(int32_t aChn);
    void TruncateY();

    void ZoomAll();
    void InitialZoom();
    void Save();
    void Restore();

    void SetAllInOneMode();
    void LogXOnOff();
    void InvertBG();
    void SetBG(bool aBlack);
    void SetZIPMode(bool aOn);
    void SetUnitIDs();
    void SetUnitIDY(int32_t aChn);

    void Print(bool ANoColors, bool AHeader, bool ALegend);
    void PrintHeader(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape);
    void PrintLegend(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape, bool ANoColors);
    void PrintSensor(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ALandscape, bool ANoColors);

    void ScrollEventX(TKVScrollCode aCode, int32_t aPos);
    void ScrollEventY(TKVScrollCode aCode, int32_t aPos);
    void MouseDown(Qt::MouseButton aButton, Qt::MouseButtons aState, Qt::KeyboardModifiers aKeys, int X, int Y);
    void MouseMove(Qt::MouseButtons aState, Qt::KeyboardModifiers aKeys, int X, int Y);
    void MouseUp(Qt::MouseButton aButton, Qt::MouseButtons aState, Qt::KeyboardModifiers aKeys, int X, int Y);

    TKVAxisY *ActiveAxis() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;

private:
    void ScrollTime(void (TKVAxisXScale::*aStep)());
    void ZoomTime(void (TKVAxisXScale::*aZoom)());
    void ScrollValues(bool aUp, void (TKVAxisYScale::*aStep)());
    void ZoomValues(void (TKVAxisYScale::*aZoom)());
    void ShowAxis(TKVAxisY *aAxis, bool aActive);
    void LayoutChildren();
    void SetScrollXRange(int32_t aPosition);
    void UpdateScrollYFromAxis(const TKVAxisY *aAxis);
    bool IsInverseOrNN(const TKVAxisY *aAxis) const;
    void SetScrollValue(QScrollBar *aBar, int aMax, int aPos);
    void ApplyBackground();
    bool fSettingScroll = false;
};
