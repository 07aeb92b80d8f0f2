/*
 * Puts one small panel per desktop element on the tab pages, keeps it current and takes it away
 * again. The link between stored data and widgets is the element in Target->DESK: its Group says
 * whether a panel is wanted, its Panel and Sensor pointers what is on screen. BuildSensorPanels
 * creates the panels through AddSensorPanel and then looks up the sensors; UpdateSensorPanels
 * later fills in texts and colours and passes over elements lacking either pointer. The parts
 * inside a panel are found by object name, so creation and refresh must use the same prefixes.
 */
#include "views/KVSensorPanel_MDLV2.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPages = kDesktopTabs;
constexpr int kGrid = 8;

const QString kPanel = QStringLiteral("PANEL_TABMAIN_");
const QString kLeft = QStringLiteral("PANEL_TABMAIN_LEFT_");
const QString kUnit = QStringLiteral("PANEL_TABMAIN_UNIT_");
const QString kValue = QStringLiteral("PANEL_TABMAIN_VALUE_");
const QString kHeaderPanel = QStringLiteral("PANEL_TABMAIN_HEADER_");
const QString kHeaderLabel = QStringLiteral("LABEL_TABMAIN_HEADER_");
const QString kSensorPanel = QStringLiteral("PANEL_TABMAIN_SENSOR_");
const QString kNameLabel = QStringLiteral("LABEL_TABMAIN_NAME_");
const QString kSensorLabel = QStringLiteral("LABEL_TABMAIN_SENSOR_");
const QString kMenu = QStringLiteral("MENU_TABMAIN_");
const QString kItemSen = QStringLiteral("MENUITEM_TABMAIN_SEN_");
const QString kItemLin = QStringLiteral("MENUITEM_TABMAIN_LIN_");
const QString kItemDel = QStringLiteral("MENUITEM_TABMAIN_DEL_");
const QString kActionSen = QStringLiteral("ACTION_TABMAIN_SEN_");
const QString kActionDel = QStringLiteral("ACTION_TABMAIN_DEL_");

// Stored colours carry red in the low byte and blue in the third: 0x0080FF gives red 255, green
// 128, blue 0, an orange.
QColor FromBGR(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Takes null so that the result of a name search can be passed straight in. Without the auto fill
// a child widget would let its parent's background show through, whatever its palette says.
void SetBack(QWidget *w, uint32_t aColor) {
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, FromBGR(aColor));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void SetText(QWidget *w, uint32_t aColor) {
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, FromBGR(aColor));
    w->setPalette(p);
}

QFont Font(const QString &aFace, int aSize, bool aBold) {
    QFont f(aFace);
    f.setPointSize(aSize);
    f.setBold(aBold);
    return f;
}

QLabel *MakeLabel(QWidget *parent, const QString &aName, const QRect &aRect, const QFont &aFont, bool aWrap) {
    auto *l = new QLabel(parent);
    l->setObjectName(aName);
    l->setGeometry(aRect);
    l->setFont(aFont);
    l->setWordWrap(aWrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The label's text shown whole: its font shrinks from aSize down to 6 points
// when the face the system substitutes is wider than the one asked for.
void FitText(QLabel *l, const QString &aText, int aSize) {
    QFont f = l->font();
    // Starting from aSize again, not from the font's present size, lets a text that was shrunk
    // grow back once it is shorter. In the 140 pixel value label a text may take up 136 pixels.
    f.setPointSize(aSize);
    while (f.pointSize() > 6 && QFontMetrics(f).horizontalAdvance(aText) > l->width() - 4)
        f.setPointSize(f.pointSize() - 1);
    l->setFont(f);
    l->setText(aText);
}

QWidget *Page(const TKVSensorPanelsMDL &h, int aPage) {
    return h.Pages && aPage >= 0 && aPage < h.Pages->count() ? h.Pages->widget(aPage) : nullptr;
}

// Searches the whole widget tree below the page, as the labels sit inside sub-widgets of the
// panel. Null when the page is null or no widget of type T has that name.
template <class T> T *Part(QWidget *aPage, const QString &aPrefix, int aPage_, int aIndex) {
    return aPage ? aPage->findChild<T *>(KVSensorPanel_MDLV2::PartName(aPrefix, aPage_, aIndex)) : nullptr;
}

// Turns the raw reading into display text; an empty text means there is no value to show. A
// digital input gives one of its two alias texts, an analog input is converted with its own mode
// and unit, and other sensors with the mode and unit stored in the element, so two panels can show
// the same sensor differently.
QString ValueText(const TKVDesktopElem &e, const TSenMDL &s) {
    if (s.ValueDig >= kNoValueMDL || s.SensorID == 0 || (!s.IsDI() && s.IsNoValue(s.ValueDig)))
        return {};
    if (s.IsDI())
        return s.ValueDig == 1 ? s.READ.sAliasON : s.READ.sAliasOFF;
    double v = 0;
    if (s.IsAI()) {
        v = s.DigVal2EndVal(s.READ.iModeID, s.READ.iUnitID, s.ValueDig);
    } else {
        // The mode's calculation works on base units, so the reading goes from digits to the
        // sensor's unit, on to the base unit, through the mode and only then into the element's
        // unit.
        const double base = s.SenVal2BasVal(s.UnitID, s.DigVal2SenVal(s.ValueDig));
        v = s.BasVal2EndVal(
            e.UnitID, TSenMDL::BasVal2OptVal(e.ModeID, base, s.READ.dParam1, s.READ.dParam2, s.READ.dROK, s.READ.dGOK));
    }
    return kvplatform::FloatToStrFixed(v, e.Len, e.Prec);
}

} // namespace

TKVSensorPanelMDL::TKVSensorPanelMDL(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    resize(kWidth, kHeight);
}

void TKVSensorPanelMDL::mousePressEvent(QMouseEvent *aEvent) {
    if (OnMouseDown)
        OnMouseDown(this, aEvent);
    QFrame::mousePressEvent(aEvent);
}

namespace KVSensorPanel_MDLV2 {

QString PartName(const QString &aPrefix, int aPage, int aIndex) {
    return aPrefix + QString::number(aPage) + QLatin1Char('_') + QString::number(aIndex);
}

TKVSensorPanelMDL *FindPanel(const TKVSensorPanelsMDL &aHost, int aPage, int aIndex) {
    return Part<TKVSensorPanelMDL>(Page(aHost, aPage), kPanel, aPage, aIndex);
}

// On a page of 1000 x 600 the limits are left 720 and top 574, so (900, 590) becomes (720, 574)
// while (100, 50) stays. Only the right and bottom are limited; a negative position passes
// through.
QPoint ClipPosition(int aLeft, int aTop, int aWidth, int aHeight) {
    const int maxTop = aHeight - TKVSensorPanelMDL::kHeight / 2;
    const int maxLeft = aWidth - TKVSensorPanelMDL::kWidth;
    return {maxLeft < aLeft ? maxLeft : aLeft, maxTop < aTop ? maxTop : aTop};
}

// Integer division drops the remainder: (37, 50) becomes (32, 48).
QPoint SnapPosition(int aLeft, int aTop) { return {aLeft / kGrid * kGrid, aTop / kGrid * kGrid}; }

// The top comes before the left in the parameters, unlike in SnapPosition. No sensor is looked up
// here; that is left to the caller. The handlers are copied from aHost, so changing them later
// does not reach panels that already exist.
TKVSensorPanelMDL *AddSensorPanel(const TKVSensorPanelsMDL &aHost, int aPage, bool aNew, int aIndex, int aTop,
                                  int aLeft) {
    QWidget *page = Page(aHost, aPage);
    if (!page || !aHost.Target || aPage >= kPages)
        return nullptr;
    TKVDesktopMDL &desk = aHost.Target->DESK;
    if (aNew) {
        // A full page takes no further panel.
        if (desk.Tabs[size_t(aPage)].NumOfItems >= kDesktopItems)
            return nullptr;
        // For a new panel the index passed in is ignored; a negative result from Reserve falls
        // through to the range check below and ends in null.
        aIndex = desk.Reserve(aPage);
        if (aIndex >= 0)
            desk.AssignColors(aPage, aIndex, 0x0080FF, 0x000000, 0xFFFFFF, 0x000000, 0x808080, 0xFFFFFF);
    }
    if (aIndex < 0 || aIndex >= kDesktopItems)
        return nullptr;
    if (FindPanel(aHost, aPage, aIndex)) // rebuilt, not doubled
        RemoveSensorPanel(aHost, aPage, aIndex, false);

    auto *panel = new TKVSensorPanelMDL(page);
    panel->setObjectName(PartName(kPanel, aPage, aIndex));
    panel->fListIndex = aIndex;
    panel->setGeometry(aLeft, aTop, TKVSensorPanelMDL::kWidth, TKVSensorPanelMDL::kHeight);
    panel->setFont(Font(QStringLiteral("Segoe UI"), 9, true));
    SetBack(panel, 0x808080);
    panel->OnMouseDown = aHost.OnMouseDown;

    // The left 140 pixels hold the value (37 high) above the unit (15 high); the next 130 hold the
    // header (13 high) above name and sensor (39 high). Ten pixels at the right edge stay in the
    // panel's own grey.
    auto *left = new QWidget(panel);
    left->setObjectName(PartName(kLeft, aPage, aIndex));
    left->setGeometry(0, 0, 140, TKVSensorPanelMDL::kHeight);
    SetBack(left, 0xFFFFFF);
    auto *value = MakeLabel(left, PartName(kValue, aPage, aIndex), QRect(0, 0, 140, TKVSensorPanelMDL::kHeight - 15),
                            Font(QStringLiteral("Arial Narrow"), 28, true), false);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    value->setText(QStringLiteral("--,--"));
    SetBack(value, 0xFFFFFF);
    auto *unit = MakeLabel(left, PartName(kUnit, aPage, aIndex), QRect(0, TKVSensorPanelMDL::kHeight - 15, 140, 15),
                           Font(QStringLiteral("Segoe UI"), 10, true), false);
    unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetBack(unit, 0xFFFFFF);

    auto *header = new QWidget(panel);
    header->setObjectName(PartName(kHeaderPanel, aPage, aIndex));
    header->setGeometry(140, 0, 130, 13);
    SetBack(header, 0x808080);
    QFont small = Font(panel->font().family(), 8, true);
    auto *headerLabel = MakeLabel(header, PartName(kHeaderLabel, aPage, aIndex), QRect(3, 0, 130, 13), small, true);
    SetText(headerLabel, 0xFFFFFF);

    auto *sensor = new QWidget(panel);
    sensor->setObjectName(PartName(kSensorPanel, aPage, aIndex));
    sensor->setGeometry(140, 13, 130, TKVSensorPanelMDL::kHeight - 13);
    SetBack(sensor, 0x0080FF);
    QFont plain = small;
    plain.setBold(false);
    MakeLabel(sensor, PartName(kNameLabel, aPage, aIndex), QRect(3, 0, 130, 26), plain, true);
    MakeLabel(sensor, PartName(kSensorLabel, aPage, aIndex), QRect(3, 27, 130, 13), small, false);

    auto *menu = new QMenu(panel);
    menu->setObjectName(PartName(kMenu, aPage, aIndex));
    auto *actSen = new QAction(LangText("&Sensor-Einstellungen", "&Sensor settings"), panel);
    actSen->setObjectName(PartName(kActionSen, aPage, aIndex));
    auto *actDel = new QAction(LangText("&Entfernen", "&Remove"), panel);
    actDel->setObjectName(PartName(kActionDel, aPage, aIndex));
    // The handler is copied into the lambda, so aHost need not outlive the call. With the panel as
    // context the connection ends when the panel is destroyed.
    QObject::connect(actSen, &QAction::triggered, panel, [h = aHost.OnSensorSettings, panel] {
        if (h)
            h(panel);
    });
    QObject::connect(actDel, &QAction::triggered, panel, [h = aHost.OnRemove, panel] {
        if (h)
            h(panel);
    });
    // Menu entries are actions of their own that pass the click on to actSen or actDel; a null
    // action makes a separator. The text is copied once, so it keeps the language in force when
    // the panel was built.
    auto item = [&](const QString &aName, QAction *aAction) {
        QAction *it = aAction ? menu->addAction(aAction->text()) : menu->addSeparator();
        it->setObjectName(PartName(aName, aPage, aIndex));
        if (aAction)
            QObject::connect(it, &QAction::triggered, aAction, &QAction::trigger);
    };
    item(kItemSen, actSen);
    item(kItemLin, nullptr);
    item(kItemDel, actDel);
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(panel, &QWidget::customContextMenuRequested, menu,
                     [menu, panel](const QPoint &p) { menu->popup(panel->mapToGlobal(p)); });

    desk.AssignPanel(aPage, aIndex, panel);
    panel->show();
    return panel;
}

void RemoveSensorPanel(const TKVSensorPanelsMDL &aHost, int aPage, int aIndex, bool aClearGroup) {
    if (TKVSensorPanelMDL *panel = FindPanel(aHost, aPage, aIndex)) {
        panel->hide();
        panel->setObjectName(QString()); // not found again while it is being freed
        // Deletion is put off because the call can come from the panel's own menu action, whose
        // signal is still being delivered.
        panel->deleteLater();
    }
    if (!aHost.Target)
        return;
    // Both pointers go at once, ahead of the delayed deletion, so a refresh in between skips the
    // element. Group 0 also marks it unused for BuildSensorPanels; without aClearGroup the same
    // panel can be built again.
    if (TKVDesktopElem *e = aHost.Target->DESK.Elem(aPage, aIndex)) {
        e->Sensor = nullptr;
        e->Panel = nullptr;
        if (aClearGroup)
            e->Group = 0;
    }
}

void ClearSensorPanels(const TKVSensorPanelsMDL &aHost) {
    for (int p = 0; p < kPages; ++p)
        for (int i = 0; i < kDesktopItems; ++i)
            RemoveSensorPanel(aHost, p, i, false);
    if (!aHost.Pages)
        return;
    for (int p = 0; p < aHost.Pages->count(); ++p)
        aHost.Pages->setTabVisible(p, false);
    if (aHost.Pages->count() > 0)
        aHost.Pages->setTabVisible(0, true);
}

// Elements with group 0 are skipped but a panel they may still have is not removed here, so clear
// first when the desktop has been replaced.
void BuildSensorPanels(const TKVSensorPanelsMDL &aHost) {
    if (!aHost.Pages || !aHost.Target)
        return;
    TKVDesktopMDL &desk = aHost.Target->DESK;
    for (int p = 0; p < kPages && p < aHost.Pages->count(); ++p) {
        const TKVDesktopTabs &tab = desk.Tabs[size_t(p)];
        aHost.Pages->setTabText(p, QStringLiteral("&%1-%2").arg(p + 1).arg(tab.Name));
        aHost.Pages->setTabVisible(p, tab.IsVisible);
        QWidget *page = aHost.Pages->widget(p);
        for (int i = 0; i < kDesktopItems; ++i) {
            TKVDesktopElem &e = desk.Tabs[size_t(p)].Items[size_t(i)];
            if (e.Group == 0)
                continue;
            TKVSensorPanelMDL *panel = AddSensorPanel(aHost, p, false, i, e.Top, e.Left);
            // Has to follow AddSensorPanel, which sets Sensor to null when it replaces an existing
            // panel.
            if (TSenMDL *s = aHost.Target->GetSensorByGroup(e.Group, e.GroupIdx, e.GroupSubIdx))
                e.Sensor = s;
            // The clipped position is written back to the desktop, so the page's size at this
            // moment decides what the element stores from now on.
            const QPoint at = ClipPosition(e.Left, e.Top, page->width(), page->height());
            e.Left = at.x();
            e.Top = at.y();
            if (panel)
                panel->move(at);
        }
    }
}

static void UpdatePage(const TKVSensorPanelsMDL &aHost, int p) {
    QWidget *page = Page(aHost, p);
    if (!page)
        return;
    for (int i = 0; i < kDesktopItems; ++i) {
        const TKVDesktopElem &e = aHost.Target->DESK.Tabs[size_t(p)].Items[size_t(i)];
        if (!e.Sensor || !e.Panel)
            continue;
        const TSenMDL &s = *e.Sensor;
        SetBack(Part<QWidget>(page, kHeaderPanel, p, i), e.ColorHeaderBG);
        if (auto *l = Part<QLabel>(page, kHeaderLabel, p, i)) {
            SetText(l, e.ColorHeader);
            l->setText(e.Header);
        }
        QWidget *sensor = Part<QWidget>(page, kSensorPanel, p, i);
        SetBack(sensor, e.ColorBG);
        SetText(sensor, e.Color);
        if (auto *l = Part<QLabel>(page, kNameLabel, p, i)) {
            SetText(l, e.Color);
            // Indexes count from 0 but are shown from 1: GroupIdx 0 of the analog inputs reads AI
            // [1].
            if (e.Group == kGroupAI)
                l->setText(QStringLiteral("AI [%1]").arg(e.GroupIdx + 1));
            else if (e.Group == kGroupDI)
                l->setText(QStringLiteral("DI [%1]").arg(e.GroupIdx + 1));
            else
                l->setText(aHost.Target->GetMainPageNameOfPBi8144(e.GroupIdx));
        }
        if (auto *l = Part<QLabel>(page, kSensorLabel, p, i)) {
            SetText(l, e.Color);
            FitText(l, s.IsPrsSensor() ? ModeIDToLongText(e.ModeID, s.SensorID) : s.GetSensorStr(), 8);
        }
        for (const QString &part : {kValue, kUnit}) {
            auto *l = Part<QLabel>(page, part, p, i);
            if (!l)
                continue;
            SetBack(l, e.ColorValBG);
            SetText(l, e.ColorVal);
        }
        SetBack(Part<QWidget>(page, kLeft, p, i), e.ColorValBG);
        if (auto *l = Part<QLabel>(page, kValue, p, i))
            FitText(l, ValueText(e, s), 28);
        if (auto *l = Part<QLabel>(page, kUnit, p, i))
            l->setText(s.IsAI() || s.IsDI() ? s.GetUnitStr() + QLatin1Char(' ') : UnitIDToSymbol(e.UnitID));
    }
}

// Without aAll just the page in front is refreshed, so the others keep their old texts until their
// turn comes. A current index of -1 means that there is no tab to refresh.
void UpdateSensorPanels(const TKVSensorPanelsMDL &aHost, bool aAll) {
    if (!aHost.Pages || !aHost.Target)
        return;
    if (aAll) {
        for (int p = 0; p < kPages; ++p)
            UpdatePage(aHost, p);
    } else if (aHost.Pages->currentIndex() >= 0) {
        UpdatePage(aHost, aHost.Pages->currentIndex());
    }
}

// Moves the widgets alone and leaves the Left and Top stored in the desktop untouched. With no
// current page the index is -1 and FindPanel returns null for each element.
void SnapSensorPanelsToGrid(const TKVSensorPanelsMDL &aHost) {
    if (!aHost.Pages)
        return;
    const int p = aHost.Pages->currentIndex();
    for (int i = 0; i < kDesktopItems; ++i)
        if (TKVSensorPanelMDL *panel = FindPanel(aHost, p, i))
            panel->move(SnapPosition(panel->x(), panel->y()));
}

} // namespace KVSensorPanel_MDLV2
