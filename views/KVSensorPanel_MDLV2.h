#pragma once
// The sensor panels of the logger program's eight main pages: one small
// panel per desktop element showing a channel's header, name, kind, live
// value and unit in the colours the desktop stores. The routines create,
// remove, rebuild, refresh and align the panels of a page control from the
// desktop of the connected logger's image; every part is named after its
// page and element so it is found again by name.

#include <QFrame>
#include <QString>
#include <functional>

class QTabWidget;
class TKVTarget_MDLV2;

class TKVSensorPanelMDL : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kHeight = 52;

    explicit TKVSensorPanelMDL(QWidget *parent = nullptr);
    int32_t fListIndex = -1; // the desktop element it shows
    int32_t ListIndex() const { return fListIndex; }

    std::function<void(TKVSensorPanelMDL *, QMouseEvent *)> OnMouseDown;

protected:
    void mousePressEvent(QMouseEvent *aEvent) override;
};

// Where the panels live and whom they call: the page control of the eight
// main pages, the connected logger's image and the main window's handlers.
struct TKVSensorPanelsMDL {
    QTabWidget *Pages = nullptr;
    TKVTarget_MDLV2 *Target = nullptr;
    std::function<void(TKVSensorPanelMDL *)> OnSensorSettings;
    std::function<void(TKVSensorPanelMDL *)> OnRemove;
    std::function<void(TKVSensorPanelMDL *, QMouseEvent *)> OnMouseDown;
};

namespace KVSensorPanel_MDLV2 {

// Name of a part: aPrefix followed by page and element ("PANEL_TABMAIN_1_3").
QString PartName(const QString &aPrefix, int aPage, int aIndex);

// The panel of element aIndex on page aPage; null when it has none.
TKVSensorPanelMDL *FindPanel(const TKVSensorPanelsMDL &aHost, int aPage, int aIndex);
// Creates the element's panel at (aLeft, aTop) and registers it in the
// desktop. A new panel takes the next free element of the page (none when
// the page holds 24) with the default colours. The panel returned, or null.
TKVSensorPanelMDL *AddSensorPanel(const TKVSensorPanelsMDL &aHost, int aPage, bool aNew, int aIndex, int aTop,
                                  int aLeft);
void RemoveSensorPanel(const TKVSensorPanelsMDL &aHost, int aPage, int aIndex, bool aClearGroup);
void ClearSensorPanels(const TKVSensorPanelsMDL &aHost);
void BuildSensorPanels(const TKVSensorPanelsMDL &aHost);
void UpdateSensorPanels(const TKVSensorPanelsMDL &aHost, bool aAll);
void SnapSensorPanelsToGrid(const TKVSensorPanelsMDL &aHost);

// Where a stored position lands on a page of aWidth x aHeight: a top below
// the page height less half a panel, or a left beyond the page width less a
// panel, is pulled back.
QPoint ClipPosition(int aLeft, int aTop, int aWidth, int aHeight);
// A position cut down to the 8-pixel grid.
QPoint SnapPosition(int aLeft, int aTop);

} // namespace KVSensorPanel_MDLV2
