/*
 * Lays out the sensor pages below a header and moves display settings between the desktop image,
 * the page tabs and the dialogs. The header has no rules of its own: ShowHeader copies labels of
 * the logger page, which must be up to date before the call. For an element, SensorDialogKind
 * picks the dialog, SensorDlgFieldsOf fills its fields and TakeSensorDlgFields writes the result
 * back under the same kind. PageManagerFieldsOf and TakePageManagerFields do the same for the page
 * manager. TSensorPanelDrag filters the events of one panel while it is dragged and reports the
 * drop through OnDropped.
 */
#include "programs/multilogger/SensorPages.h"

#include "base/KVLocalization.h"
#include "mdl/KVDesktop_MDLV2.h"
#include "mdl/KVLoggerSession.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/StatusPages.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace MultiV2 {

namespace {

// Plain text is set so that a name from the logger containing "<" is shown as it is and not taken
// for markup.
QLabel *Value(QWidget *parent, const char *aName) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(aName));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A one-time copy: a later change of the source label shows here after the next call.
void Mirror(QLabel *aTo, const QLabel *aFrom) {
    aTo->setText(aFrom->text());
    aTo->setPalette(aFrom->palette());
}

} // namespace

TSensorPagesTab::TSensorPagesTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabMain"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("PanelTabMainHeader"));
    auto *grid = new QGridLayout(head);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(1);
    LabelTabMainSerial = Value(head, "LabelTabMainSerial");
    LabelTabMainNameID = Value(head, "LabelTabMainNameID");
    PanelTabMainStatus = Value(head, "PanelTabMainStatus");
    // Without this the label would not paint the background colour that Mirror copies with the
    // palette.
    PanelTabMainStatus->setAutoFillBackground(true);
    PanelTabMainStatus->setAlignment(Qt::AlignCenter);
    PanelTabMainStatus->setMinimumWidth(180);
    LabelTabMainRecName = Value(head, "LabelTabMainRecName");
    LabelTabMainTSName = Value(head, "LabelTabMainTSName");
    LabelTabMainMPName = Value(head, "LabelTabMainMPName");
    LabelTabMainRecNo = Value(head, "LabelTabMainRecNo");
    LabelTabMainNext = Value(head, "LabelTabMainNext");
    LabelTabMainNumOfRec = Value(head, "LabelTabMainNumOfRec");
    LabelTabMainCtrlType = Value(head, "LabelTabMainCtrlType");
    LabelTabMainCtrl = Value(head, "LabelTabMainCtrl");
    const std::pair<QString, QLabel *> cells[3][3] = {
        {{LangText("Seriennummer:", "Serial number:"), LabelTabMainSerial},
         {LangText("Name:", "Name:"), LabelTabMainNameID},
         {LangText("Status:", "Status:"), PanelTabMainStatus}},
        {{LangText("Aufzeichnung:", "Recording:"), LabelTabMainRecName},
         {LangText("Messfeld:", "Measuring field:"), LabelTabMainTSName},
         {LangText("Messstelle:", "Measuring point:"), LabelTabMainMPName}},
        {{LangText("Nächste Messung:", "Next measurement:"), LabelTabMainNext},
         {LangText("Anzahl Messungen:", "Number of records:"), LabelTabMainNumOfRec},
         {LangText("Steuerung:", "Control:"), LabelTabMainCtrlType}}};
    // Each pair takes two grid columns, caption in 2c and value in 2c + 1; the measuring point (r
    // 1, c 2) lands in row 1, columns 4 and 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            auto *caption = new QLabel(cells[r][c].first, head);
            QFont f = caption->font();
            f.setBold(true);
            caption->setFont(f);
            grid->addWidget(caption, r, 2 * c);
            grid->addWidget(cells[r][c].second, r, 2 * c + 1);
        }
    // The logger's clock and the seconds to its next measurement, kept by
    // the countdown timer.
    LabelTabMainSystime = Value(head, "LabelTabMainSystime");
    LabelTabMainCountdown = Value(head, "LabelTabMainCountdown");
    const std::pair<QString, QLabel *> clock[2] = {
        {LangText("Logger-Zeit:", "Logger time:"), LabelTabMainSystime},
        {LangText("Nächste Messung in:", "Next measurement in:"), LabelTabMainCountdown}};
    for (int c = 0; c < 2; ++c) {
        auto *caption = new QLabel(clock[c].first, head);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        grid->addWidget(caption, 3, 2 * c);
        grid->addWidget(clock[c].second, 3, 2 * c + 1);
    }
    // These two have no caption. They stand in column 6, right behind the third value column,
    // beside the measuring point and the control type they belong to.
    grid->addWidget(LabelTabMainRecNo, 1, 6);
    grid->addWidget(LabelTabMainCtrl, 2, 6);
    // The empty column 7 takes the spare width, so that the pairs stay together on the left.
    grid->setColumnStretch(7, 1);
    lay->addWidget(head);

    MainTabs = new QTabWidget(this);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    MenuTabMain = new QMenu(this);
    MenuTabMain->setObjectName(QStringLiteral("MenuTabMain"));
    for (int p = 0; p < kDesktopTabs; ++p) {
        // Created without a parent; addTab below hands the page to MainTabs.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabMain%1").arg(p + 1));
        page->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the point in page coordinates while popup expects screen coordinates,
        // hence the mapping through the page that was clicked.
        connect(page, &QWidget::customContextMenuRequested, MenuTabMain,
                [this, page](const QPoint &at) { MenuTabMain->popup(page->mapToGlobal(at)); });
        MainTabs->addTab(page, DesktopPageCaption(p, QString()));
    }
    lay->addWidget(MainTabs, 1);
}

// The logger time and the countdown are not copied here; they have no part in the recording state
// that the logger page's other labels show.
void TSensorPagesTab::ShowHeader(const TLoggerPage &aLogger) {
    Mirror(LabelTabMainSerial, aLogger.LabelTabMDLSerID);
    Mirror(LabelTabMainNameID, aLogger.LabelTabMdlIDName);
    Mirror(PanelTabMainStatus, aLogger.PanelTabMDLStatus);
    Mirror(LabelTabMainRecName, aLogger.LabelTabMdlRecName);
    Mirror(LabelTabMainTSName, aLogger.LabelTabMdlTSName);
    Mirror(LabelTabMainMPName, aLogger.LabelTabMdlMPName);
    Mirror(LabelTabMainRecNo, aLogger.LabelTabMdlRecNo);
    Mirror(LabelTabMainNext, aLogger.LabelTimeNext);
    Mirror(LabelTabMainNumOfRec, aLogger.LabelTabMDLNumOfRec);
    Mirror(LabelTabMainCtrlType, aLogger.LabelTabMdlCtrlType);
    Mirror(LabelTabMainCtrl, aLogger.LabelTabMDLCtrl);
}

// Empties the two clock labels as well, which ShowHeader does not fill. The palettes stay as they
// were last copied.
void TSensorPagesTab::ClearHeader() {
    for (QLabel *l : {LabelTabMainSerial, LabelTabMainNameID, PanelTabMainStatus, LabelTabMainRecName,
                      LabelTabMainTSName, LabelTabMainMPName, LabelTabMainRecNo, LabelTabMainNext, LabelTabMainNumOfRec,
                      LabelTabMainCtrlType, LabelTabMainCtrl, LabelTabMainSystime, LabelTabMainCountdown})
        l->clear();
}

// Works out by hand what the layout will give a page. For 800 x 600, margins of 2, a header of 80
// with spacing and a tab bar of 25, the page becomes 792 x 487.
void TSensorPagesTab::SizePages(const QSize &aTabMainSize) {
    if (isVisible() || aTabMainSize.isEmpty())
        return; // shown pages have their size from the layout
    const QMargins m = layout()->contentsMargins();
    // Item 0 is the header panel, because the constructor adds it before MainTabs. Another widget
    // put in front of it would make this height wrong.
    const int head = layout()->itemAt(0)->sizeHint().height() + layout()->spacing();
    const int bar = MainTabs->tabBar()->sizeHint().height();
    constexpr int kFrame = 4;
    // The lower bound of 0 covers a tab area smaller than the header, bar and margins together.
    const QSize page(std::max(0, aTabMainSize.width() - m.left() - m.right() - kFrame),
                     std::max(0, aTabMainSize.height() - m.top() - m.bottom() - head - bar - kFrame));
    for (int p = 0; p < MainTabs->count(); ++p)
        MainTabs->widget(p)->resize(page);
}

// The "&" makes the digit the tab's keyboard shortcut: page 2 named "Tank" becomes "&3-Tank". The
// name is inserted last, so a "%1" inside it is not replaced. PageManagerText relies on this exact
// prefix.
QString DesktopPageCaption(int aPage, const QString &aName) {
    return QStringLiteral("&%1-%2").arg(aPage + 1).arg(aName);
}

// Cuts off "&", one digit and "-", so "&3-Tank" gives "Tank". This holds for single-digit page
// numbers, which the eight desktop pages keep.
QString PageManagerText(int aPage, const QString &aCaption) {
    // A page without a name of its own ("&3-") is listed by its number, so
    // that the manager shows no empty entries.
    if (aCaption.startsWith(QLatin1Char('&')) && aCaption.size() > 3)
        return aCaption.mid(3);
    return LangText("Seite ", "Page ") + QString::number(aPage + 1);
}

// Ends a drag still under way without calling OnDropped for it. A panel without a parent is
// refused, as the limits of the movement come from the parent.
void TSensorPanelDrag::Start(QWidget *aPanel, const QPoint &aGlobalPos) {
    Stop();
    if (!aPanel || !aPanel->parentWidget())
        return;
    fPanel = aPanel;
    // Subtracting this offset on each move keeps the grabbed point under the cursor, instead of
    // the panel's corner jumping to it.
    fGrab = aPanel->mapFromGlobal(aGlobalPos);
    aPanel->installEventFilter(this);
}

// fPanel is a QPointer and turns null when the panel is deleted during a drag; there is then no
// filter left to remove.
void TSensorPanelDrag::Stop() {
    if (fPanel)
        fPanel->removeEventFilter(this);
    fPanel.clear();
}

bool TSensorPanelDrag::eventFilter(QObject *aObject, QEvent *aEvent) {
    if (aObject != fPanel.data())
        return false;
    if (aEvent->type() == QEvent::MouseMove) {
        auto *me = static_cast<QMouseEvent *>(aEvent);
        QWidget *page = fPanel->parentWidget();
        // The cursor position is turned into page coordinates, the ones that move() expects,
        // before the grab offset is taken off.
        const QPoint at = page->mapFromGlobal(me->globalPosition().toPoint()) - fGrab;
        // On a page 800 wide, a panel of 150 can have its left edge at 0 to 650. For a panel wider
        // than the page the limit becomes 0, since std::clamp requires an upper bound not below
        // the lower one.
        const int maxLeft = std::max(0, page->width() - fPanel->width());
        const int maxTop = std::max(0, page->height() - fPanel->height());
        fPanel->move(std::clamp(at.x(), 0, maxLeft), std::clamp(at.y(), 0, maxTop));
        return true;
    }
    // Releasing another button does not end the drag; the event goes on to the panel.
    if (aEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton) {
        // Stop clears fPanel, so the pointer is kept for the callback. Stopping first means that
        // OnDropped finds the drag inactive and may start a new one.
        QWidget *panel = fPanel;
        Stop();
        if (OnDropped)
            OnDropped(panel);
        return true;
    }
    return false;
}

// A group that is neither analog nor digital gets the probe dialog.
int SensorDialogKind(const TKVDesktopElem &e) {
    return !e.Sensor ? kDlgSensorChoice : e.Group == kGroupAI ? kGroupAI : e.Group == kGroupDI ? kGroupDI : kGroupPB;
}

// Odd colour numbers are backgrounds and even ones the text colours on them. TakeSensorDlgFields
// passes them to AssignColors in the same order, so both places must change together.
TSensorDlgFields SensorDlgFieldsOf(const TKVDesktopElem &e) {
    TSensorDlgFields f;
    f.SelectedCol1 = e.ColorBG;
    f.SelectedCol2 = e.Color;
    f.SelectedCol3 = e.ColorValBG;
    f.SelectedCol4 = e.ColorVal;
    f.SelectedCol5 = e.ColorHeaderBG;
    f.SelectedCol6 = e.ColorHeader;
    f.SelectedTitle = e.Header;
    f.SelectedGroup = e.Group;
    f.SelectedIdx = e.GroupIdx;
    f.SelectedSubIdx = e.GroupSubIdx;
    f.SelectedMode = e.ModeID;
    f.SelectedUnitID = e.UnitID;
    f.SelectedPrec = e.Prec;
    f.Sensor = e.Sensor;
    return f;
}

bool TakeSensorDlgFields(TKVTarget_MDLV2 &t, int aPage, int aIndex, int aKind, const TSensorDlgFields &f) {
    constexpr int kDefaultPanelLen = 6;
    const TKVDesktopElem *e = t.DESK.Elem(aPage, aIndex);
    if (!e)
        return false;
    // Starts from the element's present values, so that what a dialog kind does not edit is
    // written back unchanged: the analog dialog replaces the decimals alone, the digital one none
    // of the three.
    int32_t unit = e->UnitID, prec = e->Prec, mode = e->ModeID;
    if (aKind == kDlgSensorChoice) {
        TSenMDL *s = t.GetSensorByGroup(f.SelectedGroup, f.SelectedIdx, f.SelectedSubIdx);
        // The sensor is looked up before anything is written, so a failed choice leaves the
        // element and the page's change mark untouched.
        if (!s)
            return false;
        t.DESK.AssignSensor(aPage, aIndex, f.SelectedGroup, f.SelectedIdx, f.SelectedSubIdx, s);
        unit = f.SelectedUnitID;
        prec = f.SelectedPrec;
        mode = f.SelectedMode;
    } else if (aKind == kGroupAI) {
        prec = f.SelectedPrec;
    } else if (aKind == kGroupPB) {
        unit = f.SelectedUnitID;
        prec = f.SelectedPrec;
        mode = f.SelectedMode;
    }
    t.DESK.AssignColors(aPage, aIndex, f.SelectedCol1, f.SelectedCol2, f.SelectedCol3, f.SelectedCol4, f.SelectedCol5,
                        f.SelectedCol6);
    t.DESK.AssignViewOptions(aPage, aIndex, unit, kDefaultPanelLen, prec, mode,
                             f.SelectedTitle.left(kDesktopHeaderLen));
    // Kept until the pages are saved, like a moved panel.
    t.DESK.Tabs[size_t(aPage)].IsChanged = true;
    return true;
}

// Entries beyond the existing tabs keep their defaults, an empty text and not shown.
TPageManagerFields PageManagerFieldsOf(const QTabWidget &aPages) {
    TPageManagerFields f;
    for (int p = 0; p < kDesktopTabs && p < aPages.count(); ++p) {
        f.Texts[size_t(p)] = PageManagerText(p, aPages.tabText(p));
        f.Shown[size_t(p)] = aPages.isTabVisible(p);
    }
    return f;
}

void TakePageManagerFields(TKVDesktopMDL &aDesk, QTabWidget &aPages, const TPageManagerFields &f) {
    for (int p = 0; p < kDesktopTabs && p < aPages.count(); ++p) {
        TKVDesktopTabs &tab = aDesk.Tabs[size_t(p)];
        tab.Name = f.Texts[size_t(p)];
        tab.IsVisible = f.Shown[size_t(p)];
        // The caption is rebuilt with its number prefix, from which PageManagerText can cut the
        // name again next time.
        aPages.setTabText(p, DesktopPageCaption(p, tab.Name));
        aPages.setTabVisible(p, tab.IsVisible);
    }
}

namespace {
bool ValidDesktopPage(int aPage) { return aPage >= 0 && aPage < kDesktopTabs; }
} // namespace

// Finds the page through the panel's direct parent. A panel nested deeper, or lying elsewhere,
// gives -1, as indexOf does not find its parent among the pages.
int TSensorPagesTab::PageOf(const QWidget *aPanel) const {
    if (!aPanel || !aPanel->parentWidget())
        return -1;
    const int page = MainTabs->indexOf(aPanel->parentWidget());
    return ValidDesktopPage(page) ? page : -1;
}

// Gives -1 also when MainTabs has no current page, where currentIndex is -1.
int TSensorPagesTab::ActivePage() const {
    const int page = MainTabs->currentIndex();
    return ValidDesktopPage(page) ? page : -1;
}

// aPages is the outer tab widget in which this tab is a page. The number is checked first, so that
// a wrong one leaves the outer tab as it was.
bool TSensorPagesTab::ShowPage(QTabWidget &aPages, int aPage) {
    if (!ValidDesktopPage(aPage) || aPage >= MainTabs->count())
        return false;
    aPages.setCurrentWidget(this);
    MainTabs->setCurrentIndex(aPage);
    return true;
}

} // namespace MultiV2
