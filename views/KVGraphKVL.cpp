/*
 * Combines a time axis, a plot, a list of value axes and two scroll bars into one graph widget,
 * and carries out its scrolling, zooming, mode and printing commands. The plot holds a pointer to
 * the axis list, and iActiveChn selects the value axis that is shown and that the value commands
 * act on. A typical command checks bEnabled, changes the scale of an axis, brings the scroll bar
 * in line with it and asks the plot to repaint. Sensors are added first; Init then selects the
 * first axis and unlocks the graph, and InitAxis takes over the time range of the file and shows
 * the active axis. Save and Restore keep an earlier view of the time axis and the active value
 * axis for the way back.
 */
#include "views/KVGraphKVL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "device/KVColumnDigits.h"
#include "device/KVFiles.h"
#include "device/KVParamSet.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "views/KVAxisXKVL.h"
#include "views/KVAxisYKVL.h"
#include "views/KVGraphPaint.h"
#include "views/KVPlotKVL.h"
#include "views/KVPrintDlg.h"
#include "views/KVViewPaint.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr int kScrollBarSize = 16;
constexpr int kAxisYWidth = 75;
// Equal to kAxisYWidth, so the plot starts exactly where the value axis ends; change both
// together.
constexpr int kPlotLeft = 75;
constexpr int kMaxAxes = 16;
constexpr int kMinBandSize = 6; // a rubber band needs at least 6 pixels both ways
constexpr int kFallbackScrollMax = 100;

QString TxtMeasurementPoint() { return LangText("Messtelle", "Measurement point"); }
QString TxtMeasurementField() { return LangText("Messfeld", "Measurement field"); }
QString TxtRecording() { return LangText("Aufzeichnung", "Recording"); }
QString TxtDeviceType() { return LangText("Gerätetyp", "Device type"); }
QString TxtSerialNumber() { return LangText("Seriennummer", "Serial number"); }

} // namespace

TKVGraphKVL::TKVGraphKVL(QWidget *parent) : QWidget(parent) {
    ScrollY = new QScrollBar(Qt::Vertical, this);
    ScrollY->setSingleStep(1);
    ScrollY->setPageStep(10);
    AxisX = new TKVAxisX(this);
    AxisX->resize(300, 44);
    AxisX->fLeftX = kPlotLeft;
    ScrollX = new QScrollBar(Qt::Horizontal, this);
    ScrollX->setSingleStep(1);
    ScrollX->setPageStep(10);
    Plot = new TKVPlotKVL(this);
    Plot->setGeometry(20, 20, 250, 150);
    Plot->fAxisX = AxisX;
    // The plot gets the address of the list, not a copy, so added, removed or swapped axes reach
    // it without a further call. The active index is a copy, which is why the methods here write
    // Plot->iActiveChn after changing their own.
    Plot->AxisYList = &AxisYList;
    Plot->bAllInOne = fIsAllInOne;
    Plot->bUseTOCSection = fUseTOCSection;
    Plot->pTOCSectionList = fTOCSectionList;
    Plot->iActiveChn = iActiveChn;
    Plot->OnMouseDown = [this](Qt::MouseButton b, Qt::MouseButtons s, Qt::KeyboardModifiers k, int x, int y) {
        MouseDown(b, s, k, x, y);
    };
    Plot->OnMouseMove = [this](Qt::MouseButtons s, Qt::KeyboardModifiers k, int x, int y) { MouseMove(s, k, x, y); };
    Plot->OnMouseUp = [this](Qt::MouseButton b, Qt::MouseButtons s, Qt::KeyboardModifiers k, int x, int y) {
        MouseUp(b, s, k, x, y);
    };

    // The view follows a scroll bar when scrolling ends: a dropped thumb, or
    // a click on an arrow or the track.
    for (QScrollBar *bar : {ScrollX, ScrollY}) {
        connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
            if (bar == ScrollX) {
                // The order matters: scPosition saves the view as it was before the drag, then
                // scEndScroll moves the axis. The other way round Save would store the new view.
                ScrollEventX(scPosition, bar->value());
                ScrollEventX(scEndScroll, bar->value());
            } else {
                ScrollEventY(scPosition, bar->value());
                ScrollEventY(scEndScroll, bar->value());
            }
        });
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
            // Two kinds of change are passed over here. Values set by the program would scroll the
            // axis a second time, and values that arrive while the thumb is held are left to the
            // sliderReleased handler above.
            if (fSettingScroll || bar->isSliderDown())
                return;
            if (bar == ScrollX)
                ScrollEventX(scEndScroll, v);
            else
                ScrollEventY(scEndScroll, v);
        });
    }
    ApplyBackground();
    LayoutChildren();
}

TKVGraphKVL::~TKVGraphKVL() = default;

void TKVGraphKVL::SetTarget(TKVTarget *aTarget) {
    fTarget = aTarget;
    AxisX->fTarget = aTarget;
}

// AddSensor hands fPrinter to axes created later, so the printer may be set before or after the
// sensors.
void TKVGraphKVL::SetPrinter(TKVPrint *aPrinter) {
    fPrinter = aPrinter;
    AxisX->fPrinter = aPrinter;
    Plot->fPrinter = aPrinter;
    for (TKVAxisY *a : AxisYList)
        a->fPrinter = aPrinter;
}

// Null when no valid axis is selected, as with index -1 or an empty list. Callers test the result
// instead of checking iActiveChn themselves.
TKVAxisY *TKVGraphKVL::ActiveAxis() const {
    return (iActiveChn >= 0 && iActiveChn < int(AxisYList.size())) ? AxisYList[size_t(iActiveChn)] : nullptr;
}

void TKVGraphKVL::resizeEvent(QResizeEvent *) { LayoutChildren(); }

void TKVGraphKVL::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    // The height of the time axis follows from its font, and the plot and value axes end where the
    // time axis begins, so a new font moves all of them.
    if (e->type() == QEvent::FontChange)
        LayoutChildren();
}

// Works from the bottom up, as each part takes its place from the one set before it: the time axis
// sits on ScrollX, and the plot and value axes end at the top of the time axis. With 800 by 600
// pixels and an axis height of 44, ScrollX starts at y 584, the time axis at 540 with width 784,
// and the plot gets x 75, width 708 and height 540. The max calls keep sizes from going negative
// in a very small window.
void TKVGraphKVL::LayoutChildren() {
    const int W = width(), H = height();
    ScrollX->setGeometry(0, H - kScrollBarSize, W, kScrollBarSize);
    ScrollY->setGeometry(W - kScrollBarSize, 0, kScrollBarSize, H - kScrollBarSize);
    // The time axis as high as its rows of labels need in its font.
    const int axisH = AxisX->PreferredHeight();
    AxisX->setGeometry(0, ScrollX->y() - axisH, std::max(0, W - kScrollBarSize), axisH);
    for (TKVAxisY *a : AxisYList)
        a->setGeometry(0, 0, kAxisYWidth, std::max(0, AxisX->y()));
    Plot->setGeometry(kPlotLeft, 0, std::max(0, W - kScrollBarSize - 76), std::max(0, AxisX->y()));
}

void TKVGraphKVL::ApplyBackground() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace());
    setPalette(pal);
    setAutoFillBackground(true);
}

// Changes a bar without scrolling the graph. setRange and setValue can both emit valueChanged, and
// setRange may do so just by clamping the old value, so the flag covers both calls. A negative
// maximum becomes 0.
void TKVGraphKVL::SetScrollValue(QScrollBar *aBar, int aMax, int aPos) {
    fSettingScroll = true;
    aBar->setRange(0, std::max(0, aMax));
    aBar->setValue(aPos);
    fSettingScroll = false;
}

// ------------------------------------------------------------ sensors

void TKVGraphKVL::AddSensor(TSensor *aSensor, const QString &asAxis, const QString &asHint, int32_t aDotID,
                            int32_t aLineID, int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID,
                            const TParamSet &aParam) {
    // A sensor beyond the limit is dropped without a message, and the list keeps its 16 axes.
    if (int(AxisYList.size()) >= kMaxAxes)
        return; // the plot's window record has room for 16 curves
    auto *a = new TKVAxisY(this);
    AxisYList.push_back(a);
    a->setGeometry(0, 0, kAxisYWidth, AxisX->y());
    a->fSensor = aSensor;
    a->setToolTip(asHint);
    a->sAxis = asAxis;
    a->iDotID = aDotID;
    a->iLineID = aLineID;
    a->iColor = aColor;
    a->fPrinter = fPrinter;
    a->fOUTPUT.Init(uint8_t(aUnitID), uint8_t(aModeID), 0, 0, 0);
    a->SetInverseFlag();
    // The base values go in first and are converted afterwards: ConvertToAI for a sensor that
    // reports IsAI, otherwise ConvertToUnitID with the unit of the axis. A missing sensor takes
    // the second way.
    a->fPARAM.InitONEandTWO(aParam.dParamONEbase, aParam.dParamTWObase);
    a->fPARAM.InitROKandGOK(aParam.dParamROKbase, aParam.dParamGOKbase);
    a->fPARAM.InitAngle(aParam.GetAngle());
    if (aSensor && aSensor->IsAI())
        a->fPARAM.ConvertToAI();
    else
        a->fPARAM.ConvertToUnitID(uint8_t(aUnitID));
    // aOptions is a bit field: 1 draws lines, 2 marks the curve as checked, 4 selects big symbols.
    // A value of 5 gives lines and big symbols on an unchecked curve. UpdateSensor reads the same
    // bits.
    a->bLines = aOptions & 1;
    a->bChecked = aOptions & 2;
    a->bBigSym = aOptions & 4;
    a->bIsBlackBG = bIsBlackBG;
    a->bUseTOCSection = fUseTOCSection;
    a->pTOCSectionList = fTOCSectionList;
    a->fUseChnCol = fIsAllInOne;
    a->bInitZoom = true;
}

// Overwrites the settings of an existing axis but leaves its sensor in place. An index outside the
// list is ignored.
void TKVGraphKVL::UpdateSensor(int32_t aIndex, int32_t aDotID, int32_t aLineID, int32_t aOptions, int32_t aColor,
                               int32_t aUnitID, int32_t aModeID, const QString &asAxis, const QString &asHint,
                               bool aUnitChanged, bool aModeChanged, const TParamSet &aParam) {
    if (aIndex < 0 || aIndex >= int(AxisYList.size()))
        return;
    TKVAxisY *a = AxisYList[size_t(aIndex)];
    a->iDotID = aDotID;
    a->iLineID = aLineID;
    a->iColor = aColor;
    a->bLines = aOptions & 1;
    a->bChecked = aOptions & 2;
    a->bBigSym = aOptions & 4;
    a->fOUTPUT.Init(uint8_t(aUnitID), uint8_t(aModeID), 0, 0, 0);
    a->SetInverseFlag();
    a->setToolTip(asHint);
    a->sAxis = asAxis;
    a->fPARAM.InitONEandTWO(aParam.dParamONEbase, aParam.dParamTWObase);
    a->fPARAM.InitROKandGOK(aParam.dParamROKbase, aParam.dParamGOKbase);
    a->fPARAM.InitAngle(aParam.GetAngle());
    if (a->fSensor && a->fSensor->IsAI())
        a->fPARAM.ConvertToAI();
    else
        a->fPARAM.ConvertToUnitID(uint8_t(aUnitID));
    // With another mode or unit the old scale no longer suits the values, so the axis is
    // initialised again and zoomed to its full range. On a locked graph ZoomAllY returns at once
    // and just the initialisation takes place.
    if (aModeChanged) {
        a->SetInverseFlag();
        a->Init();
        ZoomAllY(aIndex);
    }
    if (aUnitChanged) {
        a->Init();
        ZoomAllY(aIndex);
    }
    a->update();
    Plot->update();
}

void TKVGraphKVL::RemoveSensor(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= int(AxisYList.size()))
        return;
    delete AxisYList[size_t(aIndex)];
    AxisYList.erase(AxisYList.begin() + aIndex);
    // Without axes there is nothing to select, so the index becomes -1 and the graph is locked.
    // CheckAndUnlock refuses to unlock until there is an axis and an index of at least 0.
    if (AxisYList.empty()) {
        Lock();
        iActiveChn = -1;
        Plot->iActiveChn = -1;
    } else if (iActiveChn >= int(AxisYList.size())) {
        // The active axis was the last one: its neighbour takes over, so the
        // value commands never act on an axis that is gone.
        SetSenAsActiveDirect(int(AxisYList.size()) - 1);
    }
    Plot->update();
}

void TKVGraphKVL::Clear() {
    for (TKVAxisY *a : AxisYList)
        delete a;
    AxisYList.clear();
    bIsInitDone = false;
    Lock();
}

// Selects the first axis before CheckAndUnlock, which needs an index of at least 0; after the last
// curve was removed the index is -1 and the graph would stay locked. With an empty list the graph
// is not unlocked here either.
void TKVGraphKVL::Init() {
    iActiveChn = 0;
    CheckAndUnlock();
    Plot->iActiveChn = iActiveChn;
    Plot->fTarget = fTarget;
    AxisX->fTarget = fTarget;
    LayoutChildren();
    bIsInitDone = true;
}

// Uses one pass over the file for two results: the smallest and largest values, and the column
// data for the plot's first frame. The columns fit just the time scale they were made for, so the
// copy gets the same width and range as the real axis before it is zoomed. Needs the target and
// the file to be set and does nothing otherwise.
void TKVGraphKVL::OpeningScan() {
    if (!fTarget || !fFileDTA)
        return;
    // The time scale as ZoomAll will set it, worked out on a copy: the
    // axis itself keeps its state for the zoom the user goes back to.
    TKVAxisXScale view = *AxisX;
    view.SetAxisWidth(AxisX->AxisWidth());
    view.fFirst = fFileDTA->First();
    view.fLast = std::max(fFileDTA->First(), fFileDTA->Last());
    view.ZoomAll();
    TKVColumnDigits columns = Plot->ColumnsOfView(view, fFileDTA->First());
    fTarget->FindMinAndMaxValues(fFileDTA->Path(), &columns);
    Plot->TakeFirstFrameColumns(std::move(columns));
}

// Counts the bar in grid steps, not in time: a span of 3600 with a step of 60 gives a maximum of
// 60. A step of 0 is replaced by 1 to avoid dividing by zero, and the maximum is at least 1 even
// for an empty recording.
void TKVGraphKVL::SetScrollXRange(int32_t aPosition) {
    const uint32_t step = AxisX->GetGridStep();
    const int32_t span = int32_t((AxisX->fLast - AxisX->fFirst) / (step ? step : 1));
    SetScrollValue(ScrollX, std::max(1, span), aPosition);
}

void TKVGraphKVL::InitAxis() {
    Plot->fFileDTA = fFileDTA;
    if (fFileDTA) {
        Plot->fFirst = fFileDTA->First();
        AxisX->fFirst = fFileDTA->First();
        // The end never lies before the start, so the span computed below cannot go negative when
        // Last() is smaller than First().
        AxisX->fLast = std::max(fFileDTA->First(), fFileDTA->Last());
    }
    const uint32_t step = AxisX->GetGridStep();
    SetScrollValue(ScrollX, int32_t((AxisX->fLast - AxisX->fFirst) / (step ? step : 1)), ScrollX->value());
    for (TKVAxisY *a : AxisYList) {
        a->Init();
        a->bIsAdmin = bIsAdmin;
    }
    // Comes after the loop because showing the axis copies its scroll range to ScrollY, and
    // a->Init() should have run by then. It also marks the active curve as checked.
    SetSenAsActive(iActiveChn, true);
}

// While bEnabled is false the scroll and zoom commands and the rubber band return without effect.
// The plot has its own flag, which is kept equal here and in CheckAndUnlock.
void TKVGraphKVL::Lock() {
    bEnabled = false;
    Plot->bEnabled = false;
    Plot->update();
}

void TKVGraphKVL::CheckAndUnlock() {
    if (!AxisYList.empty() && iActiveChn >= 0) {
        bEnabled = true;
        Plot->bEnabled = true;
    }
}

void TKVGraphKVL::UpdateScrollYFromAxis(const TKVAxisY *aAxis) {
    if (aAxis)
        SetScrollValue(ScrollY, aAxis->iScrollMax, aAxis->iScrollPos);
}

// One ScrollY serves the whole list of value axes, so an axis that becomes visible must load its
// own range and position into the bar. Null is accepted, which lets callers pass ActiveAxis()
// unchecked.
void TKVGraphKVL::ShowAxis(TKVAxisY *aAxis, bool aActive) {
    if (!aAxis)
        return;
    aAxis->fIsActive = aActive;
    aAxis->setVisible(aActive);
    if (aActive) {
        UpdateScrollYFromAxis(aAxis);
        aAxis->update();
    }
}

// Hides the old axis before the index changes, since ActiveAxis() depends on the index. An index
// outside the list leaves no axis shown, and the value commands then do nothing. The new axis gets
// aChecked; SetSenAsActiveDirect leaves that mark alone.
void TKVGraphKVL::SetSenAsActive(int32_t aChn, bool aChecked) {
    ShowAxis(ActiveAxis(), false);
    iActiveChn = aChn;
    if (TKVAxisY *a = ActiveAxis()) {
        a->bChecked = aChecked;
        ShowAxis(a, true);
    }
    Plot->iActiveChn = iActiveChn;
    Plot->update();
}

void TKVGraphKVL::SetSenAsActiveDirect(int32_t aChn) {
    if (iActiveChn != aChn)
        ShowAxis(ActiveAxis(), false);
    iActiveChn = aChn;
    ShowAxis(ActiveAxis(), true);
    Plot->iActiveChn = iActiveChn;
    Plot->update();
}

void TKVGraphKVL::SetNextSenAsActive() {
    if (AxisYList.empty())
        return;
    if (TKVAxisY *old = ActiveAxis()) {
        old->fIsActive = false;
        old->hide();
    }
    // Wraps round at the end: with three axes, 2 is followed by 0. From -1 it goes to 0, so a
    // valid axis is selected whenever the list is not empty.
    iActiveChn = (iActiveChn + 1) % int(AxisYList.size());
    TKVAxisY *a = ActiveAxis();
    a->fIsActive = true;
    a->show();
    // Lowering the maximum can clamp the bar's value and emit valueChanged; without the flag that
    // would scroll the axis just selected.
    fSettingScroll = true;
    ScrollY->setMaximum(std::max(0, a->iScrollMax));
    fSettingScroll = false;
    Plot->iActiveChn = iActiveChn;
    a->update();
    Plot->update();
}

void TKVGraphKVL::ListUp() {
    if (iActiveChn <= 0 || iActiveChn >= int(AxisYList.size()))
        return;
    std::swap(AxisYList[size_t(iActiveChn)], AxisYList[size_t(iActiveChn - 1)]);
    Plot->update();
}

void TKVGraphKVL::ListDown() {
    if (iActiveChn < 0 || iActiveChn >= int(AxisYList.size()) - 1)
        return;
    std::swap(AxisYList[size_t(iActiveChn)], AxisYList[size_t(iActiveChn + 1)]);
    Plot->update();
}

void TKVGraphKVL::UpdateTOCSectionData(bool aTOCSection, bool aIsAdmin) {
    fUseTOCSection = aTOCSection;
    bIsAdmin = aIsAdmin;
    for (TKVAxisY *a : AxisYList) {
        a->bUseTOCSection = fUseTOCSection;
        a->pTOCSectionList = fTOCSectionList;
        a->bIsAdmin = bIsAdmin;
    }
    Plot->bUseTOCSection = fUseTOCSection;
    Plot->pTOCSectionList = fTOCSectionList;
}

void TKVGraphKVL::PaintSingleValue(const TPlotRawDataKVL &ARec) {
    if (bEnabled && !AxisYList.empty())
        Plot->PaintSingleValue(ARec);
}

// ------------------------------------------------------------ time commands

void TKVGraphKVL::ScrollTime(void (TKVAxisXScale::*aStep)()) {
    if (!bEnabled)
        return;
    (AxisX->*aStep)();
    Plot->update();
    SetScrollXRange(int32_t(AxisX->fOffset / AxisX->GetGridStep()));
}

void TKVGraphKVL::ScrollLeft() { ScrollTime(&TKVAxisXScale::ScrollLeft); }
void TKVGraphKVL::ScrollRight() { ScrollTime(&TKVAxisXScale::ScrollRight); }
void TKVGraphKVL::ScrollLeftFast() { ScrollTime(&TKVAxisXScale::ScrollLeftFast); }
void TKVGraphKVL::ScrollRightFast() { ScrollTime(&TKVAxisXScale::ScrollRightFast); }

void TKVGraphKVL::ScrollHomeX() {
    if (!bEnabled)
        return;
    AxisX->ScrollHome();
    SetScrollXRange(0);
    Plot->update();
}

// Leaves the offset alone when the last record is already in the window. A logarithmic time axis
// is skipped.
void TKVGraphKVL::ScrollEndX() {
    if (!bEnabled || AxisX->IsLogX)
        return;
    // The offset that brings the last record into the window, computed in
    // one go: stepping towards it could run for ever when it lies behind.
    const int64_t span = int64_t(AxisX->fLast) - int64_t(AxisX->fFirst);
    const int64_t off = AxisX->fOffset;
    const int64_t td = AxisX->GetTextDivider();
    bool valid = false;
    AxisX->TimeToWin(uint32_t(span), valid);
    if (!valid) {
        int64_t newOff = off;
        // The window starts behind the last record, so go back by whole divider steps, rounded up.
        // With span 100, offset 130 and divider 20 that is 2 steps, and the new offset 90 lies
        // before the record.
        if (span < off) {
            newOff = off - ((off - span + td - 1) / td) * td;
        } else {
            // maxD is the largest distance from the offset that the axis width still covers. The
            // missing distance is rounded up to whole divider steps and one more is added, which
            // leaves some room behind the last record. With span 500, offset 0, maxD 200 and
            // divider 50, k is 6 and the new offset 350, so the record lies 150 from the left
            // edge.
            const int64_t maxD = (int64_t(AxisX->AxisWidth() + 1) * AxisX->GetGridStep() - 1) / AxisX->GetMarkDist();
            const int64_t k = (span - off - maxD + td - 1) / td;
            newOff = off + (k + 1) * td;
        }
        AxisX->fOffset = uint32_t(std::clamp<int64_t>(newOff, 0, 0xFFFFFFFFll));
        AxisX->update();
    }
    SetScrollXRange(int32_t(AxisX->fOffset / AxisX->GetGridStep()));
    Plot->update();
}

// Shared body of ZoomInX and ZoomOutX. The view is saved before the zoom so that Restore can go
// back to it.
void TKVGraphKVL::ZoomTime(void (TKVAxisXScale::*aZoom)()) {
    if (!bEnabled)
        return;
    Save();
    // Read before the zoom, because SetScrollXRange below replaces the maximum. A thumb at 30 of
    // 60 goes to 60 of 120; an old maximum of 0 has no relative place and gives 0.
    const int p = ScrollX->value(), m = ScrollX->maximum();
    (AxisX->*aZoom)();
    SetScrollXRange(0);
    // The thumb keeps its relative place.
    SetScrollValue(ScrollX, ScrollX->maximum(), m ? int(std::nearbyint(double(ScrollX->maximum()) * p / m)) : 0);
    Plot->update();
}

void TKVGraphKVL::ZoomInX() { ZoomTime(&TKVAxisXScale::ZoomIn); }
void TKVGraphKVL::ZoomOutX() { ZoomTime(&TKVAxisXScale::ZoomOut); }

void TKVGraphKVL::ZoomAllX() {
    if (!bEnabled)
        return;
    Save();
    AxisX->ZoomAll();
    SetScrollXRange(0);
    Plot->update();
}

// The value passed in is not used; the position is read from the bar. A bar value of 5 with a grid
// step of 60 scrolls to time 300.
void TKVGraphKVL::ScrollEventX(TKVScrollCode aCode, int32_t) {
    if (aCode == scPosition) {
        Save();
    } else if (aCode == scEndScroll) {
        AxisX->ScrollTo(int32_t(AxisX->GetGridStep()) * ScrollX->value());
        Plot->update();
    }
}

// ------------------------------------------------------------ value commands

bool TKVGraphKVL::IsInverseOrNN(const TKVAxisY *aAxis) const { return aAxis && (aAxis->fInverse || aAxis->IsNN()); }

// Shared body of the four value scrolling commands. After the step the axis works out its scroll
// values again, and just then can the bar be set from them.
void TKVGraphKVL::ScrollValues(bool aUp, void (TKVAxisYScale::*aStep)()) {
    TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    // The scroll bar runs the other way on an inverse or sea-level axis.
    const bool inv = IsInverseOrNN(a);
    // Up runs towards the bar's maximum on a normal axis and towards 0 on an inverse or sea-level
    // one. The command stops when the bar is already at the end it would run to.
    const bool towardsMax = aUp != inv;
    if (towardsMax ? ScrollY->value() >= ScrollY->maximum() : ScrollY->value() <= 0)
        return;
    (a->*aStep)();
    a->CalcScrollBars();
    UpdateScrollYFromAxis(a);
    Plot->update();
}

void TKVGraphKVL::ScrollUp() { ScrollValues(true, &TKVAxisYScale::ScrollUp); }
void TKVGraphKVL::ScrollUpFast() { ScrollValues(true, &TKVAxisYScale::ScrollUpFast); }
void TKVGraphKVL::ScrollDown() { ScrollValues(false, &TKVAxisYScale::ScrollDown); }
void TKVGraphKVL::ScrollDownFast() { ScrollValues(false, &TKVAxisYScale::ScrollDownFast); }

void TKVGraphKVL::ScrollHomeY() {
    TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    a->ScrollHome();
    a->CalcScrollBars();
    UpdateScrollYFromAxis(a);
    Plot->update();
}

void TKVGraphKVL::ScrollEndY() {
    TKVAxisY *a = ActiveAxis();
    // fFactor is the divisor of the sums below, so an axis without a positive factor is left as it
    // is.
    if (!bEnabled || !a || a->fFactor <= 0)
        return;
    // The offset that brings the largest value into the window, in whole
    // factor steps computed at once (stepping could never get there when the
    // value lies the other way).
    const double H = a->AxisHeight();
    const double room = (H - 1) / TKVAxisYScale::kMarkDist;
    // u is the distance from the offset to the largest value in factor steps, and room is the
    // number of steps the axis height can show. With offset 0, factor 10, maximum 95 and room 7, u
    // is 9.5, so 3 steps bring the offset to 30 and the value to 6.5 steps. A negative u means the
    // offset is already past the value, and floor steps back over it. On an inverse axis the
    // offset moves the other way.
    const double u = a->fInverse ? (a->fOffset - a->fMaxValue) / a->fFactor : (a->fMaxValue - a->fOffset) / a->fFactor;
    double steps = 0;
    if (u > room)
        steps = std::ceil(u - room);
    else if (u < 0)
        steps = std::floor(u);
    // An infinite value would otherwise end up in fOffset and leave the axis with no usable
    // position.
    if (std::isfinite(steps)) {
        a->fOffset += (a->fInverse ? -steps : steps) * a->fFactor;
        a->update();
    }
    int32_t pos = 0;
    // The bar runs against the offset: with maximum 20, offset 30 and factor 10 it is set to 17.
    // When the conversion fails, pos becomes the maximum and the bar goes to 0.
    if (!KVRoundToInt32(a->fOffset / a->fFactor, pos))
        pos = ScrollY->maximum();
    SetScrollValue(ScrollY, ScrollY->maximum(), ScrollY->maximum() - pos);
    Plot->update();
}

void TKVGraphKVL::ZoomValues(void (TKVAxisYScale::*aZoom)()) {
    TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    // Saves just the value axis, as the time axis does not change here.
    a->Save();
    (a->*aZoom)();
    // When the axis cannot work out its scroll values, the bar gets a plain range of 0 to 100
    // instead of keeping the range of the previous zoom level.
    if (a->CalcScrollBars())
        UpdateScrollYFromAxis(a);
    else
        SetScrollValue(ScrollY, kFallbackScrollMax, 0);
    Plot->update();
}

void TKVGraphKVL::ZoomInY() { ZoomValues(&TKVAxisYScale::ZoomIn); }

void TKVGraphKVL::ZoomOutY() {
    // Tested before ZoomValues because that saves the view first. At the last zoom level a further
    // key press would otherwise replace the saved view without changing anything.
    if (const TKVAxisY *a = ActiveAxis(); a && a->fIndex == TKVAxisYScale::kMaxZoomIndex)
        return;
    ZoomValues(&TKVAxisYScale::ZoomOut);
}

void TKVGraphKVL::ZoomAllY(int32_t aChn) {
    if (!bEnabled || aChn < 0 || aChn >= int(AxisYList.size()))
        return;
    Save();
    TKVAxisY *a = AxisYList[size_t(aChn)];
    a->ZoomAll();
    a->CalcScrollBars();
    UpdateScrollYFromAxis(a);
    Plot->update();
}

void TKVGraphKVL::TruncateY() {
    TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    a->Truncate();
    Plot->update();
}

// Turns the bar value into an axis position. On a normal axis the two run against each other, so a
// bar at 17 of 20 means position 3; on an inverse or sea-level axis the value is used directly.
void TKVGraphKVL::ScrollEventY(TKVScrollCode aCode, int32_t) {
    TKVAxisY *a = ActiveAxis();
    if (!a)
        return;
    if (aCode == scPosition) {
        Save();
    } else if (aCode == scEndScroll) {
        a->ScrollToPos(IsInverseOrNN(a) ? ScrollY->value() : ScrollY->maximum() - ScrollY->value());
        Plot->update();
    }
}

// ------------------------------------------------------------ both axes

void TKVGraphKVL::ZoomAll() {
    if (!bEnabled)
        return;
    Save();
    AxisX->ZoomAll();
    SetScrollXRange(0);
    for (TKVAxisY *a : AxisYList) {
        a->ZoomAll();
        a->CalcScrollBars();
    }
    UpdateScrollYFromAxis(ActiveAxis());
    Plot->update();
}

void TKVGraphKVL::InitialZoom() {
    for (TKVAxisY *a : AxisYList)
        a->InitialZoom();
}

void TKVGraphKVL::Save() {
    AxisX->Save();
    if (TKVAxisY *a = ActiveAxis())
        a->Save();
}

void TKVGraphKVL::Restore() {
    AxisX->Restore();
    if (TKVAxisY *a = ActiveAxis())
        a->Restore();
    Plot->update();
}

// ------------------------------------------------------------ rubber band

void TKVGraphKVL::MouseDown(Qt::MouseButton aButton, Qt::MouseButtons aState, Qt::KeyboardModifiers aKeys, int X,
                            int Y) {
    if (!bEnabled || bIsLogX || aButton != Qt::LeftButton || aState != Qt::LeftButton || aKeys != Qt::NoModifier)
        return;
    OldX1 = OldX2 = X;
    OldY1 = OldY2 = Y;
    Plot->BandRect = QRect(QPoint(X, Y), QPoint(X, Y));
    Plot->bBandVisible = true;
    Plot->update();
}

void TKVGraphKVL::MouseMove(Qt::MouseButtons aState, Qt::KeyboardModifiers aKeys, int X, int Y) {
    // bBandVisible tells whether MouseDown started a band; without it OldX1 and OldY1 would belong
    // to an earlier one.
    if (!bEnabled || bIsLogX || aState != Qt::LeftButton || aKeys != Qt::NoModifier || !Plot->bBandVisible)
        return;
    OldX2 = X;
    OldY2 = Y;
    Plot->BandRect = QRect(QPoint(OldX1, OldY1), QPoint(OldX2, OldY2));
    Plot->update();
}

void TKVGraphKVL::MouseUp(Qt::MouseButton aButton, Qt::MouseButtons, Qt::KeyboardModifiers, int X, int Y) {
    if (!bEnabled || bIsLogX || aButton != Qt::LeftButton)
        return;
    Save();
    // Remembered before the flag is cleared, so the band disappears from the plot even when it
    // turns out too small to zoom.
    const bool hadBand = Plot->bBandVisible;
    Plot->bBandVisible = false;
    Plot->update();
    // One short side is enough to drop the band: 40 by 5 pixels leaves the view as it is. This
    // keeps a click with a slight movement from zooming.
    if (!hadBand || std::abs(X - OldX1) < kMinBandSize || std::abs(Y - OldY1) < kMinBandSize)
        return;

    // Time: scroll to the left edge, then the finest level at which the span still fits.
    const uint32_t t2 = AxisX->WinToTime(OldX2), t1 = AxisX->WinToTime(OldX1);
    AxisX->ScrollTo(int32_t(AxisX->WinToTime(std::min(OldX1, OldX2))));
    const uint32_t s = t2 > t1 ? t2 - t1 : t1 - t2;
    // Tests whether a time lying the band's length behind the left edge still falls inside the
    // plot. The offset is read anew on each call, so the test follows the zoom steps.
    auto fitsX = [&] {
        bool valid = false;
        const int32_t x = AxisX->TimeToWin(s + AxisX->fOffset, valid);
        return x >= 0 && x < Plot->width();
    };
    if (fitsX()) {
        while (fitsX() && AxisX->fIndex > 0)
            AxisX->ZoomIn();
        // The loop notices the limit only after the zoom step that makes the span too long, so one
        // step back makes it fit again.
        AxisX->ZoomOut();
    }
    SetScrollXRange(int32_t(AxisX->fOffset / AxisX->GetGridStep()));

    // Values: scroll to the lower edge, then the finest level at which the height still fits.
    if (TKVAxisY *a = ActiveAxis()) {
        // Read before ScrollTo for the same reason as the times above. Window y grows downwards,
        // so the lower edge of the band is the larger of the two.
        const double va = a->WinToValue(OldY1), vb = a->WinToValue(OldY2);
        a->ScrollTo(a->WinToValue(std::max(OldY1, OldY2)));
        const double d = std::fabs(va - vb);
        auto fitsY = [&] {
            bool lo = false, hi = false;
            // Measures the band's height from the lower edge of the axis. On an inverse axis
            // values fall going upwards, so the height is subtracted. The band fits when the
            // result is outside at neither end.
            a->ValueToWin(a->fInverse ? a->fOffset - d : a->fOffset + d, lo, hi);
            return !lo && !hi;
        };
        if (fitsY()) {
            while (fitsY() && a->fIndex > 0)
                a->ZoomIn();
            a->ZoomOut();
        }
        if (a->CalcScrollBars()) {
            UpdateScrollYFromAxis(a);
        } else {
            // Kept in the axis as well, so that ShowAxis gives the bar the same range when this
            // curve is selected again.
            a->iScrollMax = kFallbackScrollMax;
            SetScrollValue(ScrollY, kFallbackScrollMax, 0);
        }
    }
    Plot->update();
}

// ------------------------------------------------------------ modes

void TKVGraphKVL::SetAllInOneMode() {
    fIsAllInOne = !fIsAllInOne;
    for (TKVAxisY *a : AxisYList)
        a->fUseChnCol = fIsAllInOne;
    Plot->bAllInOne = fIsAllInOne;
    Plot->update();
    if (TKVAxisY *a = ActiveAxis())
        a->update();
}

void TKVGraphKVL::LogXOnOff() {
    bIsLogX = !bIsLogX;
    AxisX->LogX(bIsLogX);
    Plot->LogX(bIsLogX);
    AxisX->update();
    Plot->update();
}

// Passes the colour to the hidden axes too; InvertBG toggles it and then asks for the repaints.
void TKVGraphKVL::SetBG(bool aBlack) {
    bIsBlackBG = aBlack;
    ApplyBackground();
    Plot->InvertBG(aBlack);
    AxisX->InvertBG(aBlack);
    for (TKVAxisY *a : AxisYList)
        a->InvertBG(aBlack);
}

void TKVGraphKVL::InvertBG() {
    SetBG(!bIsBlackBG);
    AxisX->update();
    if (TKVAxisY *a = ActiveAxis())
        a->update();
    Plot->update();
}

void TKVGraphKVL::SetZIPMode(bool aOn) {
    Plot->fUseZIP = aOn;
    Plot->update();
}

void TKVGraphKVL::SetUnitIDs() {
    for (TKVAxisY *a : AxisYList)
        a->SetUnitID();
    if (TKVAxisY *a = ActiveAxis())
        a->update();
    Plot->update();
}

void TKVGraphKVL::SetUnitIDY(int32_t aChn) {
    if (bEnabled && aChn >= 0 && aChn < int(AxisYList.size()))
        AxisYList[size_t(aChn)]->SetUnitID();
}

// ------------------------------------------------------------ printing

void TKVGraphKVL::Print(bool ANoColors, bool AHeader, bool ALegend) {
    if (!fPrinter)
        return;
    TKVAxisY *active = ActiveAxis();
    AxisX->fPrinter = fPrinter;
    Plot->fPrinter = fPrinter;
    if (active)
        active->fPrinter = fPrinter;
    if (!fPrinter->BeginDoc()) {
        ShowPrintError(*fPrinter);
        return;
    }
    QPainter *c = fPrinter->Canvas();
    if (c) {
        KVGraphDeclKVL::SetGraphFont(*c, QFontDatabase::families());
        fPrinter->SetFontSize(10);
        fPrinter->SetFontSize(9);
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        const int PW = fPrinter->PrintWidth(), PH = fPrinter->PrintHeight();
        int checked = 0;
        for (const TKVAxisY *a : AxisYList)
            checked += a->bChecked ? 1 : 0;
        // Height of the legend: 50 units plus 40 for each checked curve, so 4 curves need 210.
        // PrintLegend computes the same sum for its box when all curves are shown, so the two must
        // change together.
        const int h = 50 + 40 * checked;
        const bool landscape = fPrinter->Orientation() == poLandscape;
        int T = 0, G = 0;
        if (!landscape) {
            // Portrait fixes the graph at three quarters of the page width in height and puts it
            // under the taller of header and legend; with 4 checked curves both together need 210
            // units. Landscape gives the graph the height left under the header.
            G = PW * 3 / 4;
            T = AHeader && ALegend ? std::max(180, h) : AHeader ? 180 : ALegend ? h : 0;
        } else {
            T = AHeader ? 180 : 0;
            G = AHeader ? PH - 180 : PH;
        }
        if (AHeader)
            PrintHeader(0, 0, PW, 180, landscape);
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        c->drawRect(QRect(QPoint(0, T), QPoint(PW, T + G)));
        // The lowest 100 units of the frame belong to the time axis and the left 190 to the value
        // axis, so the plot gets the rest. Changing one of these numbers means changing all three
        // calls.
        AxisX->Print(190, T + G - 100, PW - 190, 100);
        if (active)
            active->Print(40, T, 150, G - 100, ANoColors);
        Plot->Print(190, T, PW - 190, G - 100, ANoColors);
        if (ALegend) {
            // In the right upper corner the legend stands beside the header or, in landscape, at
            // the top of the page. Portrait without a header puts it below the frame.
            if (landscape || AHeader)
                PrintLegend(PW - 750, 0, 750, h, landscape, ANoColors);
            else
                PrintLegend(0, T + G + 100, 750, h, landscape, ANoColors);
        }
    }
    // Runs also when there was no canvas, since BeginDoc has already opened the document.
    if (!fPrinter->EndDoc())
        ShowPrintError(*fPrinter);
}

void TKVGraphKVL::PrintHeader(int32_t ALeft, int32_t ATop, int32_t, int32_t, bool ALandscape) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c || !fTarget)
        return;
    c->save();
    c->setBrush(Qt::NoBrush);
    c->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const QString labels[5] = {TxtMeasurementPoint(), TxtMeasurementField(), TxtRecording(), TxtDeviceType(),
                               TxtSerialNumber()};
    const QString values[5] = {fTarget->READ.INFO.sMPName, fTarget->READ.INFO.sTSName, fTarget->READ.sName,
                               TypeIDToModelCode(fTarget->MAIN.iTypeID),
                               QStringLiteral("#") + QString::number(fTarget->MAIN.iSerialID)};
    QFont plain = c->font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);
    c->setFont(plain);
    for (int i = 0; i < 5; ++i)
        kvviews::TextOutTop(*c, ALeft + 2, ATop + 30 * i, labels[i]);
    // Values start 252 units right of the labels, or further where a label
    // is wider, so the two never run into each other.
    int valueX = ALeft + 252;
    // Measured while the plain font of the labels is still set; the font for the values follows
    // just below. A label 260 units wide moves the values from 252 to 282 units right of ALeft.
    for (const QString &l : labels)
        valueX = std::max(valueX, ALeft + 2 + c->fontMetrics().horizontalAdvance(l) + 20);
    c->setFont(ALandscape ? plain : bold);
    for (int i = 0; i < 5; ++i)
        kvviews::TextOutTop(*c, valueX, ATop + 30 * i, values[i]);
    c->restore();
}

void TKVGraphKVL::PrintLegend(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t, bool, bool ANoColors) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c)
        return;
    c->save();
    c->setBrush(Qt::NoBrush);
    const int x0 = ALeft + 22;
    int boxHeight = 70;
    // Draws one legend row: the curve's line, its symbol at both ends and in the middle, and the
    // axis name beside it. The offsets belong together: 22 plus 148 is 170, where the line ends.
    // Without colours everything is drawn in black.
    auto curve = [&](const TKVAxisY *a, int y, int width, int textTop) {
        const int32_t col = ANoColors ? 0 : a->iColor;
        c->setPen(QPen(KVGraphDeclKVL::ColorRefToQColor(col), width));
        for (int dx : {0, 74, 148})
            TKVPlotKVL::PrintValueAtPos(*c, x0 + dx, y, col, a->iDotID, a->bBigSym);
        c->drawLine(x0, y, ALeft + 170, y);
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        kvviews::TextOutTop(*c, ALeft + 200, textTop, a->sAxis);
    };
    if (fIsAllInOne) {
        int k = 0;
        for (const TKVAxisY *a : AxisYList) {
            if (!a->bChecked)
                continue;
            curve(a, ATop + 40 * k + 40, a->iLineID + 1, ATop + 40 * k + 25);
            // Counts just the checked curves, so unchecked ones leave no gaps between the rows.
            ++k;
        }
        boxHeight = 40 * k + 50;
    } else if (const TKVAxisY *a = ActiveAxis()) {
        curve(a, ATop + 40, 5, ATop + 25);
    }
    c->setPen(QPen(Qt::black, 1));
    c->setBrush(Qt::NoBrush);
    c->drawRect(QRect(QPoint(ALeft, ATop), QPoint(ALeft + AWidth, ATop + boxHeight)));
    c->restore();
}

void TKVGraphKVL::PrintSensor(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool, bool) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c)
        return;
    c->drawRect(QRect(QPoint(ALeft, ATop), QPoint(ALeft + AWidth, ATop + AHeight - 1)));
    const TKVAxisY *a = ActiveAxis();
    if (!a || !a->bChecked || !a->fSensor)
        return;
    const TSensor *s = a->fSensor;
    QString text;
    // Sensors that report IsPrsSensor are named after their mode. Others show name and unit, as in
    // "name  [ unit ]". A sensor that reports IsAI uses its alias if it has one, otherwise its
    // name with the one-based number of the curve, and its own unit text replaces the symbol where
    // one is set.
    if (s->IsPrsSensor()) {
        text = ModeIDToLongText(a->fOUTPUT.iModeID, s->iSensorID);
    } else {
        QString name = SensorIDToName(s->iSensorID);
        QString unit = UnitIDToSymbol(a->fOUTPUT.iUnitID);
        if (s->IsAI()) {
            name = s->IsAlias() ? s->READ.ALIAS.sAlias : name + " " + QString::number(iActiveChn + 1);
            if (s->IsAliasUnit())
                unit = s->READ.ALIAS.sAliasUnit;
        }
        text = name + "  [ " + unit + " ]";
    }
    fPrinter->DCTextOut(ALeft + 2, ATop + AHeight / 2, 90, 9, text);
}
