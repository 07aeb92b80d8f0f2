/*
 * Draws one recording as curves over a shared time axis, with one value axis per curve of which
 * the active one is on view, and prints the same picture. Commands act on the axis objects, which
 * hold offset and zoom level; the scroll bars are then set from the axes and the graph is
 * repainted. Bar moves made by the user travel the other way, and fSettingScroll keeps the two
 * directions from answering each other. An event filter on the plot turns mouse drags into a
 * rubber band zoom. Curves must be added and one made active before CheckAndUnlock opens the graph
 * to commands.
 */
#include "views/KVGraphMDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVPrinter.h"
#include "device/KVFiles.h"
#include "mdl/KVTarget_MDLV2.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphPaint.h"
#include "views/KVPlotKVL.h"
#include "views/KVPlotMDL.h"
#include "views/KVViewPaint.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr int kBar = 16; // scroll bar thickness
// Width of the value axis on screen, and so the x at which the plot starts.
constexpr int kPlotLeft = 75;
constexpr int kMinBand = 6; // smallest rubber band that zooms
// Height kept free for the header on paper; its five rows at 30 units each take 150 of it.
constexpr int kPrintHeader = 180;
// Where plot and time axis start on paper, right of caption and value axis.
constexpr int kPrintPlotLeft = 190;

// Rounds through KVRoundToInt32 and gives aFallback when that reports failure, so the scroll bar
// arithmetic goes on with a usable number.
int32_t RoundedInt(double v, int32_t aFallback) {
    int32_t r = 0;
    return KVRoundToInt32(v, r) ? r : aFallback;
}

} // namespace

// The axes, the plot and the bars are Qt children of the graph, which deletes them with itself.
// The plot gets the address of AxisYList, not a copy, so curves added, removed or reordered later
// reach it without a further call.
TKVGraphMDL::TKVGraphMDL(QWidget *parent) : QWidget(parent) {
    AxisX = new MDL::TKVAxisX(this);
    Plot = new TKVPlotMDL(this);
    Plot->fAxisX = AxisX;
    Plot->AxisYList = &AxisYList;
    Plot->installEventFilter(this);
    ScrollX = new QScrollBar(Qt::Horizontal, this);
    ScrollY = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar *b : {ScrollX, ScrollY}) {
        b->setSingleStep(1);
        b->setPageStep(10);
    }
    // Grabbing a slider saves the view before the drag changes it, so Restore can bring back the
    // state from before the drag.
    connect(ScrollX, &QScrollBar::sliderPressed, this, [this] { Save(); });
    connect(ScrollY, &QScrollBar::sliderPressed, this, [this] { Save(); });
    // valueChanged also fires when the code itself moves the bar. Without the test of
    // fSettingScroll, each update of the bar from the axis would scroll the axis again, to a
    // position rounded to whole bar steps.
    connect(ScrollX, &QScrollBar::valueChanged, this, [this](int v) {
        if (!fSettingScroll)
            ScrollEventX(scEndScroll, v);
    });
    connect(ScrollY, &QScrollBar::valueChanged, this, [this](int v) {
        if (!fSettingScroll)
            ScrollEventY(scEndScroll, v);
    });
    // Makes Qt fill the widget with the palette's Window colour, which is the one SetBG changes.
    setAutoFillBackground(true);
    SetBG(false);
    resize(400, 300);
    LayoutChildren();
    Lock();
}

TKVGraphMDL::~TKVGraphMDL() = default;

// Passes the recording on to the plot and the time axis. Init receives the record size before
// First and Last are asked for the limits. With either pointer null, the former time limits stay
// as they are.
void TKVGraphMDL::SetSource(TKVTarget_MDLV2 *aTarget, TKVFileDTA *aFileDTA) {
    fTarget = aTarget;
    fFileDTA = aFileDTA;
    Plot->fTarget = aTarget;
    Plot->fFileDTA = aFileDTA;
    AxisX->SetTimeBase(aTarget);
    LayoutChildren(); // a graph resized while hidden has not laid out yet
    if (aFileDTA && aTarget) {
        aFileDTA->Init(aTarget->READ.iRecSizeWithT);
        AxisX->fFirst = aFileDTA->First();
        AxisX->fLast = aFileDTA->Last();
        Plot->fFirst = aFileDTA->First();
    }
    Repaint();
}

// The order matters: ZoomAll fixes the view, ColumnsOfView describes the columns of that view, and
// one pass over the file fills both them and the extremes. The columns are then moved into the
// plot, and the value axes take their limits last, when the extremes are known.
void TKVGraphMDL::OpeningScan() {
    if (!fTarget || !fFileDTA)
        return;
    AxisX->ZoomAll();
    TKVColumnDigits columns = Plot->ColumnsOfView();
    fTarget->FindMinAndMaxValues(fFileDTA->Path(), &columns);
    Plot->TakeFirstFrameColumns(std::move(columns));
    for (MDL::TKVAxisY *a : AxisYList) {
        a->CalcMAX();
        a->CalcMIN();
    }
}

// Covers the axes that exist now; a curve added later receives fPrinter in AddSensor.
void TKVGraphMDL::SetPrinter(TKVPrint *aPrinter) {
    fPrinter = aPrinter;
    AxisX->fPrinter = aPrinter;
    Plot->fPrinter = aPrinter;
    for (MDL::TKVAxisY *a : AxisYList)
        a->fPrinter = aPrinter;
}

// Gives null when ActiveChn is -1 or beyond the list, so callers have to test the result before
// using it.
MDL::TKVAxisY *TKVGraphMDL::ActiveAxis() const {
    return ActiveChn >= 0 && ActiveChn < int32_t(AxisYList.size()) ? AxisYList[size_t(ActiveChn)] : nullptr;
}

// At 400 by 300 the horizontal bar lies at y 284 and is 384 wide, and the plot runs from x 75 with
// a width of 308. The value axes all get the same rectangle, one on top of the other, which is why
// activating a curve means hiding one axis and raising another.
void TKVGraphMDL::LayoutChildren() {
    const int W = width(), H = height();
    ScrollX->setGeometry(0, H - kBar, W - kBar, kBar);
    ScrollY->setGeometry(W - kBar, 0, kBar, H - kBar);
    // The time axis as high as its rows of labels need in its font.
    const int axisH = AxisX->PreferredHeight();
    const int axisTop = H - kBar - axisH;
    AxisX->setGeometry(0, axisTop, W - kBar, axisH);
    for (MDL::TKVAxisY *a : AxisYList)
        a->setGeometry(0, 0, kPlotLeft, axisTop);
    Plot->setGeometry(kPlotLeft, 0, std::max(0, W - kBar - kPlotLeft - 1), axisTop);
    Plot->Invalidate();
}

void TKVGraphMDL::resizeEvent(QResizeEvent *) { LayoutChildren(); }

// The height of the time axis comes from its font, so a new font moves the lower edge of the plot
// and of the value axes as well.
void TKVGraphMDL::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        LayoutChildren();
}

// Refreshes the time axis, the active value axis and the plot. The other value axes are left out
// because they are hidden behind a change of curve.
void TKVGraphMDL::Repaint() {
    AxisX->update();
    if (MDL::TKVAxisY *a = ActiveAxis())
        a->update();
    Plot->Invalidate();
}

// Sets what AddSensor and UpdateSensor have in common. An aOptions of 5, for instance, means lines
// and large symbols for a curve that is not checked. The fields are just stored here; applying a
// new mode takes a SetModeID call afterwards.
void TKVGraphMDL::Style(MDL::TKVAxisY &a, const QString &asAxis, const QString &asHint, int32_t aDotID, int32_t aLineID,
                        int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID) {
    a.sAxis = asAxis;
    a.setToolTip(asHint);
    a.iDotID = aDotID;
    a.iLineID = aLineID;
    a.iColor = aColor;
    a.fUnitID = aUnitID;
    a.fModeID = aModeID;
    // The option bits of a graph item: lines, shown, large symbols.
    a.bLines = (aOptions & 1) != 0;
    a.bChecked = (aOptions & 2) != 0;
    a.bBigSym = (aOptions & 4) != 0;
}

// Returns false and creates nothing once fMaxCurves is reached. The new axis takes over the
// current background, printer and colour mode, so it matches the curves already there. ActiveChn
// stays unchanged and the graph is not unlocked; SetSenAsActive and CheckAndUnlock do that.
bool TKVGraphMDL::AddSensor(TSenMDL *aSensor, const QString &asAxis, const QString &asHint, int32_t aDotID,
                            int32_t aLineID, int32_t aOptions, int32_t aColor, int32_t aUnitID, int32_t aModeID) {
    if (int(AxisYList.size()) >= fMaxCurves)
        return false;
    auto *a = new MDL::TKVAxisY(this);
    a->fSensor = aSensor;
    a->fPrinter = fPrinter;
    Style(*a, asAxis, asHint, aDotID, aLineID, aOptions, aColor, aUnitID, aModeID);
    a->bIsBlackBG = bIsBlackBG;
    a->fUseChnCol = fIsAllInOne;
    // Comes after Style, which has put the new fModeID in place.
    a->SetModeID();
    AxisYList.push_back(a);
    LayoutChildren();
    return true;
}

void TKVGraphMDL::UpdateSensor(int32_t aIndex, int32_t aDotID, int32_t aLineID, int32_t aOptions, int32_t aColor,
                               int32_t aUnitID, int32_t aModeID, const QString &asAxis, const QString &asHint,
                               bool aModeChanged) {
    if (aIndex < 0 || aIndex >= int32_t(AxisYList.size()))
        return;
    MDL::TKVAxisY *a = AxisYList[size_t(aIndex)];
    Style(*a, asAxis, asHint, aDotID, aLineID, aOptions, aColor, aUnitID, aModeID);
    // A new mode brings another range of values, so the axis is zoomed to fit again; without a
    // mode change the user's zoom is kept.
    if (aModeChanged) {
        a->SetModeID();
        ZoomAllY(aIndex);
    }
    Repaint();
}

// An index outside the list is ignored. Deleting the axis widget also takes it out of the graph's
// Qt children, so the list entry is the one reference left to erase.
void TKVGraphMDL::RemoveSensor(int32_t aIndex) {
    if (aIndex < 0 || aIndex >= int32_t(AxisYList.size()))
        return;
    delete AxisYList[size_t(aIndex)];
    AxisYList.erase(AxisYList.begin() + aIndex);
    // Keeps the active index inside the shortened list: with three curves and the last one active,
    // removing it moves ActiveChn from 2 to 1. The plot holds its own copy of the index, which has
    // to follow.
    if (ActiveChn >= int32_t(AxisYList.size()))
        ActiveChn = int32_t(AxisYList.size()) - 1;
    Plot->iActiveChn = ActiveChn;
    // Without curves there is nothing to operate on, so commands are blocked until CheckAndUnlock
    // finds a curve again.
    if (AxisYList.empty()) {
        Lock();
        ActiveChn = -1;
        Plot->iActiveChn = -1;
    }
    Repaint();
}

// Returns to the state before any curve was added. The source, the printer and the view of the
// time axis are kept.
void TKVGraphMDL::Clear() {
    for (MDL::TKVAxisY *a : AxisYList)
        delete a;
    AxisYList.clear();
    ActiveChn = -1;
    Plot->iActiveChn = -1;
    bIsInitDone = false;
    Lock();
}

// The flag exists twice, here for the commands and in the plot for its drawing; both have to
// change together.
void TKVGraphMDL::Lock() {
    bEnabled = false;
    Plot->bEnabled = false;
    Plot->Invalidate();
}

// Unlocks when there is a curve and an active index. Otherwise it changes nothing, so a graph that
// is already locked stays locked.
void TKVGraphMDL::CheckAndUnlock() {
    if (!AxisYList.empty() && ActiveChn >= 0) {
        bEnabled = true;
        Plot->bEnabled = true;
        bIsInitDone = true;
        Plot->Invalidate();
    }
}

// ------------------------------------------------------------ scroll bars

void TKVGraphMDL::SetBar(QScrollBar *aBar, int aMax, int aPos) {
    // The flag spans both calls because setRange can emit valueChanged too, when the old value
    // falls outside the new range. The range is at least 0 to 1: an aMax of 0 with an aPos of 7
    // gives a maximum of 1 and a value of 1.
    fSettingScroll = true;
    aBar->setRange(0, std::max(1, aMax));
    aBar->setValue(std::clamp(aPos, 0, std::max(1, aMax)));
    fSettingScroll = false;
}

// One bar step stands for one grid step of the time axis. With a span of 1000, a grid step of 50
// and an offset of 200, the bar runs to 20 and stands at 4. The times are unsigned, so the
// comparison before the subtraction keeps an empty recording from wrapping to a huge span.
void TKVGraphMDL::UpdateScrollX() {
    const uint32_t step = AxisX->GetGridStep();
    const uint32_t span = AxisX->fLast > AxisX->fFirst ? AxisX->fLast - AxisX->fFirst : 0;
    const uint32_t range = std::max<uint32_t>(1, span / std::max<uint32_t>(1, step));
    SetBar(ScrollX, int(std::min<uint32_t>(range, INT32_MAX)), int(AxisX->fOffset / std::max<uint32_t>(1, step)));
}

// A vertical bar has its 0 at the top while values grow upwards, so the position is counted from
// the maximum. With values from 0 to 100, a factor of 5 and an offset of 20, the maximum is 20 and
// the position 20 - 4 = 16. Without an active axis or a positive factor, the bar gets a neutral
// range and the division is avoided.
void TKVGraphMDL::UpdateScrollY() {
    MDL::TKVAxisY *a = ActiveAxis();
    if (!a || a->fFactor <= 0) {
        SetBar(ScrollY, 100, 0);
        return;
    }
    a->iScrollMax = std::max(1, RoundedInt((a->fMaxValue - a->fMinValue) / a->fFactor, 1));
    a->iScrollPos =
        std::clamp(a->iScrollMax - RoundedInt((a->fOffset - a->fMinValue) / a->fFactor, 0), 0, a->iScrollMax);
    SetBar(ScrollY, a->iScrollMax, a->iScrollPos);
}

// Acts on two codes: scPosition saves the view, scEndScroll scrolls to the position; the rest are
// ignored. The bar is not set again, as it already stands where the user put it.
void TKVGraphMDL::ScrollEventX(TKVScrollCode aCode, int32_t aPos) {
    if (!bEnabled)
        return;
    if (aCode == scPosition) {
        Save();
        return;
    }
    if (aCode != scEndScroll)
        return;
    // The product is formed in 64 bits and capped, because a large grid step times the position
    // can exceed 32 bits.
    AxisX->ScrollTo(int32_t(std::min<int64_t>(int64_t(AxisX->GetGridStep()) * aPos, INT32_MAX)));
    Repaint();
}

void TKVGraphMDL::ScrollEventY(TKVScrollCode aCode, int32_t aPos) {
    MDL::TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    if (aCode == scPosition) {
        Save();
        return;
    }
    if (aCode != scEndScroll)
        return;
    // Undoes the reversal made in UpdateScrollY: with a maximum of 20, bar position 16 becomes
    // step 4 above the lowest value.
    a->ScrollToPos(a->iScrollMax - aPos);
    a->iScrollPos = aPos;
    Repaint();
}

// ------------------------------------------------------------ scrolling

void TKVGraphMDL::StepTime(void (TKVAxisXScale::*aStep)(), bool aSave) {
    // Carries out one step of the time axis for the scroll and zoom commands. Zooms pass aSave as
    // true, so Restore can undo them, while scrolls leave the saved view untouched. The bar is set
    // after the step since its range and position depend on the grid step and offset the step may
    // change.
    if (!bEnabled)
        return;
    if (aSave)
        Save();
    (AxisX->*aStep)();
    UpdateScrollX();
    Repaint();
}

// The counterpart of StepTime for the active value axis; it also does nothing when no curve is
// active.
void TKVGraphMDL::StepValues(void (MDL::TKVAxisY::*aStep)(), bool aSave) {
    MDL::TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    if (aSave)
        Save();
    (a->*aStep)();
    UpdateScrollY();
    Repaint();
}

void TKVGraphMDL::ScrollLeft() { StepTime(&TKVAxisXScale::ScrollLeft, false); }
void TKVGraphMDL::ScrollRight() { StepTime(&TKVAxisXScale::ScrollRight, false); }
void TKVGraphMDL::ScrollLeftFast() { StepTime(&TKVAxisXScale::ScrollLeftFast, false); }
void TKVGraphMDL::ScrollRightFast() { StepTime(&TKVAxisXScale::ScrollRightFast, false); }
void TKVGraphMDL::ScrollHomeX() { StepTime(&TKVAxisXScale::ScrollHome, false); }

// Brings the last record into view and leaves the window alone if it is there already. Times here
// are relative to fFirst, like fOffset. Not available with a logarithmic time axis.
void TKVGraphMDL::ScrollEndX() {
    if (!bEnabled || bIsLogX)
        return;
    const uint32_t last = AxisX->fLast > AxisX->fFirst ? AxisX->fLast - AxisX->fFirst : 0;
    auto inside = [&] {
        bool valid = false;
        const int32_t x = AxisX->TimeToWin(last, valid);
        return x >= 0 && x <= Plot->width();
    };
    if (last < AxisX->fOffset) {
        // The last record lies left of the window: scrolling right never
        // reaches it, so the window starts at it instead.
        AxisX->ScrollTo(int32_t(std::min<uint32_t>(last, INT32_MAX)));
    } else if (!inside()) {
        // As many fast steps right as bring it inside, then one more.
        const uint64_t span = AxisX->WinToTime(Plot->width()) - AxisX->fOffset;
        // With an offset of 0, a window of 600, the last record at 1000 and a fast step of 100,
        // need is 400, which takes four steps; the extra one gives an offset of 500. The window
        // then shows 500 to 1100, with some room after the last record. The offset is capped at
        // the last record.
        const uint64_t fast = std::max<uint32_t>(1, AxisX->GetTextDivider());
        const uint64_t need = last - span > AxisX->fOffset ? last - span - AxisX->fOffset : 0;
        const uint64_t offset = AxisX->fOffset + ((need + fast - 1) / fast + 1) * fast;
        AxisX->fOffset = uint32_t(std::min<uint64_t>(offset, last));
        AxisX->update();
    }
    UpdateScrollX();
    Repaint();
}

// The bar's maximum corresponds to an offset at fMinValue, so this is where the step stops. The
// fast variants below have no such stop.
void TKVGraphMDL::ScrollUp() {
    if (ScrollY->value() >= ScrollY->maximum())
        return; // at the end of the bar
    StepValues(&MDL::TKVAxisY::ScrollUp, false);
}
void TKVGraphMDL::ScrollDown() {
    if (ScrollY->value() <= 0)
        return; // at the end of the bar
    StepValues(&MDL::TKVAxisY::ScrollDown, false);
}
void TKVGraphMDL::ScrollUpFast() { StepValues(&MDL::TKVAxisY::ScrollUpFast, false); }
void TKVGraphMDL::ScrollDownFast() { StepValues(&MDL::TKVAxisY::ScrollDownFast, false); }
void TKVGraphMDL::ScrollHomeY() {
    MDL::TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a)
        return;
    a->ScrollHome();
    UpdateScrollY();
    // Puts the bar firmly at its lower end, whatever position UpdateScrollY worked out from
    // rounded values.
    SetBar(ScrollY, ScrollY->maximum(), ScrollY->maximum());
    Repaint();
}

void TKVGraphMDL::ScrollEndY() {
    MDL::TKVAxisY *a = ActiveAxis();
    if (!bEnabled || !a || a->fFactor <= 0)
        return;
    // Whole factor steps that bring the maximum into the window, whichever
    // side of it the maximum lies.
    const double top = a->WinToValue(0);
    // With a factor of 5, a window from 0 to 50 and a maximum of 72, five steps move the window to
    // 25 to 75. If the window starts at 90 instead, four steps down put its lower edge at 70, just
    // below the maximum. A maximum already inside the window changes nothing.
    if (a->fMaxValue > top)
        a->fOffset += std::ceil((a->fMaxValue - top) / a->fFactor) * a->fFactor;
    else if (a->fMaxValue < a->fOffset)
        a->fOffset -= std::ceil((a->fOffset - a->fMaxValue) / a->fFactor) * a->fFactor;
    // fViewOffset is derived from fOffset, so it has to be worked out again wherever fOffset is
    // written directly.
    a->fViewOffset = a->GetViewOffset(a->fOffset);
    const int32_t pos = RoundedInt(a->fOffset / a->fFactor, 0);
    UpdateScrollY();
    SetBar(ScrollY, ScrollY->maximum(), ScrollY->maximum() - pos);
    Repaint();
}

// ------------------------------------------------------------ zooming

void TKVGraphMDL::ZoomInX() { StepTime(&TKVAxisXScale::ZoomIn, true); }
void TKVGraphMDL::ZoomOutX() { StepTime(&TKVAxisXScale::ZoomOut, true); }
void TKVGraphMDL::ZoomInY() { StepValues(&MDL::TKVAxisY::ZoomIn, true); }
void TKVGraphMDL::ZoomOutY() { StepValues(&MDL::TKVAxisY::ZoomOut, true); }
void TKVGraphMDL::ZoomAllX() { StepTime(&TKVAxisXScale::ZoomAll, true); }
// Works for any valid curve, also while the graph is locked, and does not save the view. The bar
// belongs to the active axis and is left alone for other curves.
void TKVGraphMDL::ZoomAllY(int32_t aChn) {
    if (aChn < 0 || aChn >= int32_t(AxisYList.size()))
        return;
    AxisYList[size_t(aChn)]->ZoomAll();
    if (aChn == ActiveChn)
        UpdateScrollY();
    Repaint();
}
void TKVGraphMDL::ZoomAll() {
    if (!bEnabled)
        return;
    // Has to come before the axes change, or Restore would bring back the zoomed view.
    Save();
    AxisX->ZoomAll();
    for (int32_t i = 0; i < int32_t(AxisYList.size()); ++i)
        AxisYList[size_t(i)]->ZoomAll();
    UpdateScrollX();
    UpdateScrollY();
    Repaint();
}
void TKVGraphMDL::TruncateY() {
    if (MDL::TKVAxisY *a = ActiveAxis()) {
        a->Truncate();
        UpdateScrollY();
        Repaint();
    }
}
// Keeps the view of the time axis and of the active value axis; other curves are not included.
void TKVGraphMDL::Save() {
    AxisX->Save();
    if (MDL::TKVAxisY *a = ActiveAxis())
        a->Save();
}
// Uses the axis that is active now, which need not be the one that was active at Save. Both bars
// are then set from the restored axes.
void TKVGraphMDL::Restore() {
    AxisX->Restore();
    if (MDL::TKVAxisY *a = ActiveAxis())
        a->Restore();
    UpdateScrollX();
    UpdateScrollY();
    Repaint();
}

// ------------------------------------------------------------ rubber band

bool TKVGraphMDL::SelectionZooms(int aDX, int aDY) { return std::abs(aDX) >= kMinBand && std::abs(aDY) >= kMinBand; }

// Starts a band of a single point. The coordinates are those of the plot, not of the graph,
// because they come from events caught on the plot.
void TKVGraphMDL::MouseDown(Qt::MouseButton aButton, int X, int Y) {
    if (!bEnabled || bIsLogX || aButton != Qt::LeftButton)
        return;
    OldX1 = OldX2 = X;
    OldY1 = OldY2 = Y;
    fBandActive = true;
    Plot->SetBand(QRect(QPoint(X, Y), QPoint(X, Y)));
}

// The state must be exactly the left button; while a second button is held, the band stays at its
// last size.
void TKVGraphMDL::MouseMove(Qt::MouseButtons aState, int X, int Y) {
    if (!bEnabled || bIsLogX || !fBandActive || aState != Qt::LeftButton)
        return;
    OldX2 = X;
    OldY2 = Y;
    Plot->SetBand(QRect(QPoint(OldX1, OldY1), QPoint(X, Y)));
}

// fBandActive makes sure the drag began with a press accepted by MouseDown, so a stray release
// does nothing. The view is saved even if the band turns out too small to zoom.
void TKVGraphMDL::MouseUp(Qt::MouseButton aButton, int X, int Y) {
    if (!bEnabled || bIsLogX || aButton != Qt::LeftButton || !fBandActive)
        return;
    fBandActive = false;
    OldX2 = X;
    OldY2 = Y;
    Save();
    Plot->SetBand(QRect());
    // Both sides need at least kMinBand pixels, in either direction: a drag of 40 by 5 is dropped,
    // one of -40 by 6 zooms.
    if (!SelectionZooms(OldX2 - OldX1, OldY2 - OldY1))
        return;
    // Time: the left edge of the band, then the finest level at which its span still fits.
    const int32_t xl = std::max(0, std::min(OldX1, OldX2)), xr = std::max(OldX1, OldX2);
    // Both times are read before the axis scrolls, because the conversion depends on the current
    // offset. The left edge was limited to 0 since a drag can end outside the plot.
    const uint32_t t1 = AxisX->WinToTime(xl), t2 = AxisX->WinToTime(xr);
    AxisX->ScrollTo(int32_t(std::min<uint32_t>(t1, INT32_MAX)));
    const uint32_t span = t2 - t1;
    auto fitsX = [&] {
        bool valid = false;
        const int32_t x = AxisX->TimeToWin(AxisX->fOffset + span, valid);
        return x >= 0 && x < Plot->width();
    };
    // A lower fIndex is a finer level and 0 the finest. If three levels showed 1000, 500 and 200
    // and the band spanned 300, the loop would go on to 200, where the span no longer fits, and
    // the step out below would settle on 500.
    while (fitsX() && AxisX->fIndex > 0)
        AxisX->ZoomIn();
    if (!fitsX())
        AxisX->ZoomOut();
    // Sets the left edge again, in case the zoom steps moved the offset.
    AxisX->ScrollTo(int32_t(std::min<uint32_t>(t1, INT32_MAX)));
    // Values: the lower edge, then the finest level at which the height still fits.
    if (MDL::TKVAxisY *a = ActiveAxis()) {
        // Pixels count downwards, so the larger y gives the lower value. As with time, both edges
        // are read before fOffset changes the conversion.
        const double vLow = a->WinToValue(std::max(OldY1, OldY2)), vHigh = a->WinToValue(std::min(OldY1, OldY2));
        const double d = vHigh - vLow;
        a->fOffset = vLow;
        auto fitsY = [&] {
            bool lo = false, hi = false;
            a->ValueToWin(a->fOffset + d, lo, hi);
            return !lo && !hi;
        };
        while (fitsY() && a->fIndex > 0)
            a->ZoomIn();
        if (!fitsY())
            a->ZoomOut();
        // The band's lower edge is put back after zooming, together with the view offset that
        // depends on it.
        a->fOffset = vLow;
        a->fViewOffset = a->GetViewOffset(vLow);
    }
    UpdateScrollX();
    UpdateScrollY();
    Repaint();
}

// Returning true ends the event here, so the plot does not handle press, move and release itself.
// Other events, a double click among them, pass on to the plot.
bool TKVGraphMDL::eventFilter(QObject *aObj, QEvent *aEvent) {
    if (aObj == Plot) {
        switch (aEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(aEvent);
            MouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
            return true;
        }
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(aEvent);
            MouseMove(m->buttons(), m->position().toPoint().x(), m->position().toPoint().y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *m = static_cast<QMouseEvent *>(aEvent);
            MouseUp(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(aObj, aEvent);
}

// ------------------------------------------------------------ curves and modes

void TKVGraphMDL::SetAllInOneMode() {
    // The mode is held by the graph, the plot and each axis, so a switch has to reach them all.
    if (!bEnabled)
        return;
    fIsAllInOne = !fIsAllInOne;
    Plot->bAllInOne = fIsAllInOne;
    for (MDL::TKVAxisY *a : AxisYList)
        a->fUseChnCol = fIsAllInOne;
    Repaint();
}

void TKVGraphMDL::SetSenAsActive(int32_t aChn, bool aChecked) {
    if (aChn < 0 || aChn >= int32_t(AxisYList.size()))
        return;
    // The former axis is looked up and hidden before ActiveChn changes, since ActiveAxis depends
    // on it. This also happens if the same curve is chosen again; it is then shown once more
    // below.
    if (MDL::TKVAxisY *old = ActiveAxis()) {
        old->fIsActive = false;
        old->hide();
    }
    ActiveChn = aChn;
    Plot->iActiveChn = aChn;
    MDL::TKVAxisY *a = AxisYList[size_t(aChn)];
    a->bChecked = aChecked;
    a->fIsActive = true;
    a->show();
    a->raise();
    UpdateScrollY();
    Repaint();
}

// Unlike SetSenAsActive, this leaves the curve's bChecked as it is and does not hide an axis that
// is already active.
void TKVGraphMDL::SetSenAsActiveDirect(int32_t aChn) {
    if (aChn < 0 || aChn >= int32_t(AxisYList.size()))
        return;
    if (ActiveChn != aChn)
        if (MDL::TKVAxisY *old = ActiveAxis()) {
            old->fIsActive = false;
            old->hide();
        }
    ActiveChn = aChn;
    Plot->iActiveChn = aChn;
    MDL::TKVAxisY *a = AxisYList[size_t(aChn)];
    a->fIsActive = true;
    a->show();
    a->raise();
    UpdateScrollY();
    Repaint();
}

void TKVGraphMDL::SetNextSenAsActive() {
    if (AxisYList.empty())
        return;
    // Wraps around: with three curves, index 2 is followed by 0. With no active curve, -1 leads to
    // 0 as well.
    const int32_t next = ActiveChn + 1 >= int32_t(AxisYList.size()) ? 0 : ActiveChn + 1;
    SetSenAsActiveDirect(next);
}

// Swaps the active curve with the one before it in the list; the first curve stays put. ActiveChn
// keeps its number, so it names the neighbour afterwards.
void TKVGraphMDL::ListUp() {
    if (ActiveChn > 0 && ActiveChn < int32_t(AxisYList.size()))
        std::swap(AxisYList[size_t(ActiveChn)], AxisYList[size_t(ActiveChn - 1)]);
}

void TKVGraphMDL::ListDown() {
    if (ActiveChn >= 0 && ActiveChn + 1 < int32_t(AxisYList.size()))
        std::swap(AxisYList[size_t(ActiveChn)], AxisYList[size_t(ActiveChn + 1)]);
}

// A repaint of the axes is enough here; offsets and zoom levels are not touched.
void TKVGraphMDL::SetUnitIDs() {
    for (MDL::TKVAxisY *a : AxisYList)
        a->update();
}

void TKVGraphMDL::SetUnitIDY(int32_t aChn) {
    if (bEnabled && aChn >= 0 && aChn < int32_t(AxisYList.size()))
        AxisYList[size_t(aChn)]->update();
}

// Runs from the constructor too, when there are no curves yet; later ones take bIsBlackBG over in
// AddSensor.
void TKVGraphMDL::SetBG(bool aBlack) {
    bIsBlackBG = aBlack;
    QPalette p = palette();
    p.setColor(QPalette::Window, aBlack ? QColor(Qt::black) : kvviews::ButtonFace());
    setPalette(p);
    AxisX->InvertBG(aBlack);
    Plot->InvertBG(aBlack);
    for (MDL::TKVAxisY *a : AxisYList)
        a->InvertBG(aBlack);
    Repaint();
}

void TKVGraphMDL::InvertBG() { SetBG(!bIsBlackBG); }

// Axis and plot have to switch together, or the labels and the curves would use different time
// scales. While the logarithmic axis is on, the rubber band and ScrollEndX are disabled.
void TKVGraphMDL::LogXOnOff() {
    bIsLogX = !bIsLogX;
    AxisX->LogX(bIsLogX);
    Plot->LogX(bIsLogX);
    Repaint();
}

void TKVGraphMDL::SetZIPMode(bool aOn) {
    Plot->fUseZIP = aOn;
    Repaint();
}

// Hands the record straight to the plot; the graph keeps nothing of it.
void TKVGraphMDL::PaintSingleValue(const TValueRecMDLPacked &ARec) {
    if (!bEnabled || AxisYList.empty())
        return;
    Plot->PaintSingleValue(ARec);
}

// ------------------------------------------------------------ printing

TKVGraphMDL::TPrintLayout TKVGraphMDL::PrintLayout(int32_t aWidth, int32_t aHeight, bool aLandscape, bool AHeader,
                                                   bool ALegend) const {
    TPrintLayout l;
    // The legend needs 40 units per checked curve and 50 for its margins, so three curves make it
    // 170 high. PrintLegend uses the same numbers for its frame in all-in-one mode, and the two
    // have to agree.
    int checked = 0;
    for (const MDL::TKVAxisY *a : AxisYList)
        checked += a->bChecked ? 1 : 0;
    l.legendH = 50 + 40 * checked;
    if (aLandscape) {
        l.top = AHeader ? kPrintHeader : 0;
        l.height = aHeight - l.top;
        l.legendX = aWidth - 750;
        l.legendY = 0;
    } else {
        // Upright paper gets a plot frame of 4 to 3, so a width of 2000 gives a height of 1500.
        // Header and legend stand side by side above it, and the taller one decides: three checked
        // curves leave top at 180, four raise it to 210.
        l.height = aWidth * 3 / 4;
        l.top = AHeader && ALegend ? std::max(kPrintHeader, l.legendH)
                : AHeader          ? kPrintHeader
                : ALegend          ? l.legendH
                                   : 0;
        if (AHeader) {
            l.legendX = aWidth - 750;
            l.legendY = 0;
        } else {
            l.legendX = 0;
            l.legendY = l.top + l.height + 100;
        }
    }
    return l;
}

void TKVGraphMDL::Print(bool ANoColors, bool AHeader, bool ALegend) {
    if (!fPrinter)
        return;
    SetPrinter(fPrinter);
    // If the document can't be started, nothing has been changed yet and EndDoc is not called.
    // Once it has started, EndDoc follows even without a canvas.
    if (!fPrinter->BeginDoc())
        return;
    if (QPainter *c = fPrinter->Canvas()) {
        KVGraphDecl_MDLV2::SetGraphFont(*c, QFontDatabase::families());
        fPrinter->SetFontSize(9);
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        const int PW = fPrinter->PrintWidth(), PH = fPrinter->PrintHeight();
        const bool landscape = fPrinter->Orientation() == poLandscape;
        const TPrintLayout l = PrintLayout(PW, PH, landscape, AHeader, ALegend);
        // The paper is wider than twice the screen's axis: at the screen's
        // level it would show several times the span on screen, the curves
        // squeezed into its left part. The printout takes the finest level
        // at which what the screen shows fits the paper, and the screen
        // keeps its own.
        const int32_t keptIndex = AxisX->fIndex;
        // Level, offset and first grid time belong to the screen as well, so they are put back
        // after printing. A return added in between would leave the screen at the paper's zoom.
        const uint32_t keptOffset = AxisX->fOffset, keptFirstP = AxisX->fFirstP;
        // A logarithmic axis or an empty recording prints with the values used on screen.
        if (!AxisX->IsLogX && AxisX->fLast > AxisX->fFirst) {
            const uint32_t shownEnd = std::min(AxisX->fLast - AxisX->fFirst, AxisX->WinToTime(AxisX->AxisWidth()));
            AxisX->fIndex = AxisX->PrintIndexFor(shownEnd, PW - kPrintPlotLeft);
            const uint32_t step = AxisX->GetGridStep();
            // Moves the offset down to a whole step of the new grid: 1234 with a step of 100
            // becomes 1200. The first grid time is treated the same way.
            AxisX->fOffset = AxisX->fOffset / step * step;
            AxisX->fFirstP = AxisX->fFirst / step * step;
        }
        if (AHeader)
            PrintHeader(0, 0, PW, kPrintHeader, landscape);
        c->setPen(QPen(Qt::black, 1));
        c->drawRect(QRect(QPoint(0, l.top), QPoint(PW, l.top + l.height)));
        // The lowest 100 units of the frame hold the time axis. Across the page, the caption takes
        // 40 and the value axis 150, which together make up kPrintPlotLeft.
        const int plotH = l.height - 100;
        PrintSensor(0, l.top, 40, plotH, landscape, ANoColors);
        if (MDL::TKVAxisY *a = ActiveAxis())
            a->Print(40, l.top, 150, plotH, ANoColors);
        Plot->Print(kPrintPlotLeft, l.top, PW - kPrintPlotLeft, plotH, ANoColors);
        AxisX->Print(kPrintPlotLeft, l.top + plotH, PW - kPrintPlotLeft, 100);
        if (ALegend)
            PrintLegend(l.legendX, l.legendY, 750, l.legendH, landscape, ANoColors);
        AxisX->fIndex = keptIndex;
        AxisX->fOffset = keptOffset;
        AxisX->fFirstP = keptFirstP;
    }
    fPrinter->EndDoc();
}

// Prints five captions with their values, matched by index, so both arrays must keep the same
// order. Values are bold on upright paper and plain on landscape.
void TKVGraphMDL::PrintHeader(int32_t ALeft, int32_t ATop, int32_t, int32_t, bool ALandscape) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c || !fTarget)
        return;
    c->save();
    c->setPen(QPen(Qt::black, 1));
    const QString labels[5] = {LangText("Messtelle", "Measurement point"), LangText("Messfeld", "Measurement field"),
                               LangText("Aufzeichnung", "Recording"), LangText("Gerätetyp", "Device type"),
                               LangText("Seriennummer", "Serial number")};
    const QString values[5] = {fTarget->READ.MP_Name, fTarget->READ.TS_Name, fTarget->READ.Name,
                               TypeIDToModelCode(fTarget->MAIN.iTypeID),
                               QStringLiteral("#") + QString::number(fTarget->MAIN.iSerialID)};
    QFont plain = c->font(), bold = plain;
    bold.setBold(!ALandscape);
    // Values at 252, or after the longest caption where a language needs more.
    int valueX = 252;
    // Measured while the plain font is still set, the one the captions use. A caption 260 wide,
    // for instance, would move the values from 252 to 280.
    for (const QString &l : labels)
        valueX = std::max(valueX, c->fontMetrics().horizontalAdvance(l) + 20);
    for (int i = 0; i < 5; ++i) {
        c->setFont(plain);
        kvviews::TextOutTop(*c, ALeft + 2, ATop + 30 * i, labels[i]);
        c->setFont(bold);
        kvviews::TextOutTop(*c, ALeft + valueX, ATop + 30 * i, values[i]);
    }
    c->restore();
}

// Builds the name and the unit in brackets for the active curve, or an empty string if there is no
// curve or sensor. For kGroupAI the name may carry the curve's place in the list counted from 1,
// and the unit comes from the sensor's own text.
QString TKVGraphMDL::SensorCaption() const {
    const MDL::TKVAxisY *a = ActiveAxis();
    if (!a || !a->fSensor)
        return {};
    const TSenMDL *s = a->fSensor;
    QString name;
    if (s->IsPrsSensor())
        name = ModeIDToLongText(a->fModeID, s->SensorID);
    else if (s->Group == kGroupAI)
        name = s->GetSensorStr() + QLatin1Char(' ') + QString::number(ActiveChn + 1);
    else
        name = s->GetSensorStr();
    return name + QStringLiteral("  [ ") + (s->Group == kGroupAI ? s->GetUnitStr() : UnitIDToSymbol(s->READ.iUnitID)) +
           QStringLiteral(" ]");
}

void TKVGraphMDL::PrintSensor(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool, bool) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c)
        return;
    c->drawRect(QRect(QPoint(ALeft, ATop), QPoint(ALeft + AWidth, ATop + AHeight - 1)));
    const QString text = SensorCaption();
    if (text.isEmpty())
        return;
    const int tw = c->fontMetrics().horizontalAdvance(text);
    const int th = c->fontMetrics().height();
    // Turned by 90 degrees, the text runs upwards, so it starts half its length below the middle.
    // With a top of 180, a height of 1400 and a text 300 long, it starts at 1030 and ends at 730.
    // Sideways, the font height is centred in the column.
    fPrinter->DCTextOut(ALeft + (AWidth - th) / 2, ATop + AHeight / 2 + tw / 2, 90, 9, text);
}

void TKVGraphMDL::PrintLegend(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t, bool, bool ANoColors) {
    QPainter *c = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!c)
        return;
    c->save();
    c->setBrush(Qt::NoBrush);
    const int x0 = ALeft + 22;
    int boxHeight = 70;
    // Draws one legend row: a line from 22 to 170 with the curve's symbol at both ends and in the
    // middle, then its name. Without colours the curve is black. The pen is reset afterwards so
    // that the name isn't drawn in the curve's colour and width.
    auto curve = [&](const MDL::TKVAxisY *a, int y, int width, int textTop) {
        const int32_t col = ANoColors ? 0 : a->iColor;
        c->setPen(QPen(KVGraphDeclKVL::ColorRefToQColor(col), width));
        c->drawLine(x0, y, ALeft + 170, y);
        for (int dx : {0, 74, 148})
            TKVPlotKVL::PrintValueAtPos(*c, x0 + dx, y, col, a->iDotID, a->bBigSym);
        c->setPen(QPen(Qt::black, 1));
        c->setBrush(Qt::NoBrush);
        kvviews::TextOutTop(*c, ALeft + 200, textTop, a->sAxis);
    };
    if (fIsAllInOne) {
        // Counts printed rows, not list positions, so unchecked curves leave no gaps.
        int k = 0;
        for (const MDL::TKVAxisY *a : AxisYList) {
            if (!a->bChecked)
                continue;
            curve(a, ATop + 40 * k + 40, a->iLineID + 1, ATop + 40 * k + 25);
            ++k;
        }
        // Three rows give 170, the height PrintLayout set aside. With a single curve the frame
        // keeps its 70.
        boxHeight = 40 * k + 50;
    } else if (const MDL::TKVAxisY *a = ActiveAxis()) {
        curve(a, ATop + 40, 5, ATop + 25);
    }
    c->setPen(QPen(Qt::black, 1));
    c->drawRect(QRect(QPoint(ALeft, ATop), QPoint(ALeft + AWidth, ATop + boxHeight)));
    c->restore();
}
