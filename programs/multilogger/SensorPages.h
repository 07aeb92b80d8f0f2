#pragma once
// The sensor pages of the main window ("TabMain"): a header with the
// logger's identity and recording state, and the eight desktop pages
// ("MainTabs") on which the sensor panels lie. Dragging a panel with the
// mouse moves it inside its page.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "programs/multilogger/SensorDlgFields.h"

#include <functional>

class QLabel;
class QMenu;
class QTabWidget;
class TKVDesktopElem;
class TKVDesktopMDL;
class TKVTarget_MDLV2;

namespace MultiV2 {

class TLoggerPage;

class TSensorPagesTab : public QWidget {
public:
    explicit TSensorPagesTab(QWidget *parent = nullptr);

    QTabWidget *MainTabs = nullptr; // the eight desktop pages
    QMenu *MenuTabMain = nullptr;   // pop-up menu of the pages
    QLabel *LabelTabMainSerial = nullptr, *LabelTabMainNameID = nullptr, *PanelTabMainStatus = nullptr,
           *LabelTabMainNext = nullptr, *LabelTabMainNumOfRec = nullptr, *LabelTabMainRecName = nullptr,
           *LabelTabMainTSName = nullptr, *LabelTabMainMPName = nullptr, *LabelTabMainRecNo = nullptr,
           *LabelTabMainCtrlType = nullptr, *LabelTabMainCtrl = nullptr, *LabelTabMainSystime = nullptr,
           *LabelTabMainCountdown = nullptr;

    // The header shows what the logger page shows (one set of rules for
    // both), colours of the status panel included.
    void ShowHeader(const TLoggerPage &aLogger);
    void ClearHeader();
    // Gives every desktop page the size of the page area while the pages
    // are not shown yet, so that panels are placed against the real size.
    void SizePages(const QSize &aTabMainSize);
    // The desktop page (0..7) a panel lies on, the one shown, or -1.
    int PageOf(const QWidget *aPanel) const;
    int ActivePage() const;
    // Shows desktop page aPage in aPages; false outside 0..7.
    bool ShowPage(QTabWidget &aPages, int aPage);
};

// Caption of desktop page aPage (0..7): "&" page number "-" name.
QString DesktopPageCaption(int aPage, const QString &aName);
// The page manager's text of a page: the name of a caption that starts with
// "&" (from its fourth character on), else "Seite n"/"Page n".
QString PageManagerText(int aPage, const QString &aCaption);

// The kinds of the sensor-page dialogs: the sensor choice for an element
// without a sensor, else the edit dialog of its group (1 analog input, 2
// digital input, 4 probe sensor).
inline constexpr int kDlgSensorChoice = 0;
int SensorDialogKind(const TKVDesktopElem &aElem);
// What the dialog of an element starts with.
TSensorDlgFields SensorDlgFieldsOf(const TKVDesktopElem &aElem);
// Takes back what the dialog of kind aKind gave for element aIndex of
// page aPage (the sensor chosen, colours, view options); the page counts
// as changed. False when the sensor chosen does not exist.
bool TakeSensorDlgFields(TKVTarget_MDLV2 &aTarget, int aPage, int aIndex, int aKind, const TSensorDlgFields &aFields);
// The page manager's entries of the pages, and its result taken into the
// desktop and the pages' captions and visibility.
TPageManagerFields PageManagerFieldsOf(const QTabWidget &aPages);
void TakePageManagerFields(TKVDesktopMDL &aDesk, QTabWidget &aPages, const TPageManagerFields &aFields);

// Moves a panel with the mouse from the press until the release; the panel
// stays inside its parent.
class TSensorPanelDrag : public QObject {
public:
    using QObject::QObject;
    void Start(QWidget *aPanel, const QPoint &aGlobalPos);
    bool Active() const { return !fPanel.isNull(); }
    std::function<void(QWidget *)> OnDropped;

protected:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override;

private:
    void Stop();
    QPointer<QWidget> fPanel;
    QPoint fGrab; // where the panel was taken, in panel coordinates
};

} // namespace MultiV2
