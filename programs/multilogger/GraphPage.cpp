/*
 * Addresses three lists by one index: the main list in fTarget.GRAPHIC, the Y axes of GRP and the
 * rows of ListBoxGrp. Adding, deleting and moving therefore change all three. The check list
 * reports mark and row changes to ListBoxGrpClick, which writes the visible bit and activates the
 * sensor, so code that fills the list blocks its signals first. ShowGraphPage fills empty lists
 * and then either sets the view up or recomputes the ranges, depending on IsGraphView.
 * ConnectViewActions and HotKey lead the window's actions and keys to the graph and the list.
 */
#include "programs/multilogger/GraphPage.h"

#include "device/KVFiles.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "programs/multilogger/MainActions.h"
#include "views/KVAxisXMDL.h"
#include "views/KVAxisYMDL.h"
#include "views/KVGraphElemMDL.h"
#include "views/KVGraphMDL.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <algorithm>
#include <exception>

namespace MultiV2 {

namespace {

// Item layout of the check list, in pixels from the item's top left.
constexpr int kItemHeight = 44;
constexpr int kTextX = 2, kSensorTextX = 20;
constexpr int kSampleLeft = 125, kSampleMid = 155, kSampleRight = 185, kSampleY = 36;
// Role holding the sensor text below the list text.
constexpr int kSensorTextRole = Qt::UserRole + 1;
constexpr int kColorRole = Qt::UserRole + 2, kLineRole = Qt::UserRole + 3, kDotRole = Qt::UserRole + 4;

// Red sits in the lowest byte: 0xFF8000 becomes red 0, green 128, blue 255. Bits above the third
// byte are ignored.
QColor ColorOf(int32_t aBGR) { return QColor(aBGR & 0xFF, (aBGR >> 8) & 0xFF, (aBGR >> 16) & 0xFF); }

// Draws the symbol aDot centred on x, y. The closed shapes are filled with the painter's brush, so
// the caller sets pen and brush first. A number without a case of its own gives a single point.
void DrawDot(QPainter &p, int x, int y, int aDot) {
    switch (aDot) {
    case 2: p.drawEllipse(QPoint(x, y), 1, 1); break;
    case 3: p.drawEllipse(QPoint(x, y), 3, 3); break;
    case 4: p.drawRect(x - 3, y - 3, 6, 6); break;
    case 5: p.drawLine(x - 3, y, x + 3, y), p.drawLine(x, y - 3, x, y + 3); break;
    case 6: p.drawLine(x - 3, y - 3, x + 3, y + 3), p.drawLine(x - 3, y + 3, x + 3, y - 3); break;
    case 7: p.drawPolygon(QPolygon({QPoint(x, y - 3), QPoint(x + 3, y + 3), QPoint(x - 3, y + 3)})); break;
    case 8: p.drawPolygon(QPolygon({QPoint(x, y + 3), QPoint(x + 3, y - 3), QPoint(x - 3, y - 3)})); break;
    case 9: p.drawPolygon(QPolygon({QPoint(x, y - 3), QPoint(x + 3, y), QPoint(x, y + 3), QPoint(x - 3, y)})); break;
    case 10: p.drawLine(x - 4, y, x + 4, y), p.drawLine(x, y - 4, x, y + 4); break;
    default: p.drawPoint(x, y); break;
    }
}

// Two text lines, a sample of the curve and a closing line per item.
class TGraphListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height is fixed because paint places the sample at a fixed pixel row: the sample at 36
    // plus a symbol reaching 4 pixels down ends at 40, above the closing line at 43.
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        return {QStyledItemDelegate::sizeHint(o, i).width(), kItemHeight};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        // Check box and fill as the style draws them, text by hand.
        QStyleOptionViewItem opt = o;
        initStyleOption(&opt, i);
        const QString text = opt.text, sensor = i.data(kSensorTextRole).toString();
        // Both texts were taken out before this. With the text left in the option the style would
        // draw it as well, under the lines painted by hand.
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect r = o.rect;
        const int checkW = 22; // the check box on the left
        p->save();
        p->setPen(o.state & QStyle::State_Selected ? o.palette.highlightedText().color() : o.palette.text().color());
        QFont f = o.font;
        f.setBold(true);
        p->setFont(f);
        const QFontMetrics fm(f);
        p->drawText(QPoint(r.left() + checkW + kTextX, r.top() + 2 + fm.ascent()), text);
        f.setBold(false);
        p->setFont(f);
        // The second baseline is reckoned from the bold font's metrics. With height 16, ascent 12
        // and descent 4 the baselines lie 14 and 30 pixels below the item's top, one line height
        // apart.
        p->drawText(QPoint(r.left() + checkW + kSensorTextX, r.top() + 2 + 2 * fm.height() - fm.descent()), sensor);
        const QColor c = ColorOf(i.data(kColorRole).toInt());
        const int y = r.top() + kSampleY;
        // The line number serves as the pen width; zero, which is also what a missing role gives,
        // is raised to 1.
        p->setPen(QPen(c, std::max(1, i.data(kLineRole).toInt())));
        p->drawLine(r.left() + kSampleLeft, y, r.left() + kSampleRight, y);
        // Back to a thin pen, so that a wide curve line does not swell the symbols.
        p->setPen(QPen(c, 1));
        p->setBrush(c);
        for (int x : {kSampleLeft, kSampleMid, kSampleRight})
            DrawDot(*p, r.left() + x, y, i.data(kDotRole).toInt());
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

} // namespace

// Target and data file are kept as references and have to outlive the page. The child widgets
// belong to their Qt parents.
TGraphPage::TGraphPage(TKVTarget_MDLV2 &aTarget, TKVFileDTA &aMainDTA, QWidget *parent)
    : QWidget(parent), fTarget(aTarget), fMainDTA(aMainDTA) {
    setObjectName(QStringLiteral("TabGraph"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    // The list with its tool bar, the graph with its tool bar: each bar in
    // a box of its own, so that it can go to any side of what it serves.
    auto *listSide = new QWidget(this);
    listSide->setObjectName(QStringLiteral("PanelGrpList"));
    ListBarBox = new QBoxLayout(QBoxLayout::TopToBottom, listSide);
    ListBarBox->setContentsMargins(0, 0, 0, 0);
    ListBoxGrp = new QListWidget(listSide);
    ListBoxGrp->setObjectName(QStringLiteral("ListBoxGrp"));
    ListBoxGrp->setItemDelegate(new TGraphListDelegate(ListBoxGrp));
    ListBoxGrp->setFixedWidth(kSampleRight + 40);
    ListBarBox->addWidget(ListBoxGrp, 1);
    auto *graphSide = new QWidget(this);
    graphSide->setObjectName(QStringLiteral("PanelGrpGraph"));
    GraphBarBox = new QBoxLayout(QBoxLayout::TopToBottom, graphSide);
    GraphBarBox->setContentsMargins(0, 0, 0, 0);
    GRP = new TKVGraphMDL(graphSide);
    GRP->setObjectName(QStringLiteral("GRP"));
    GraphBarBox->addWidget(GRP, 1);
    lay->addWidget(listSide);
    lay->addWidget(graphSide, 1);
    // ListBoxGrpClick looks at the current row, not at the item that changed. Code that changes
    // items or the row without meaning a click has to block the list's signals.
    connect(ListBoxGrp, &QListWidget::itemChanged, this, [this] { ListBoxGrpClick(); });
    connect(ListBoxGrp, &QListWidget::currentRowChanged, this, [this] { ListBoxGrpClick(); });
}

void TGraphPage::HostToolBars(const QList<QToolBar *> &aGraphBars, const QList<QToolBar *> &aListBars) {
    for (QToolBar *tb : aGraphBars) {
        tb->setParent(GraphBarBox->parentWidget());
        // Each bar goes in at the front, so the last one of the list ends up outermost: bars A and
        // B give the order B, A, then the graph.
        GraphBarBox->insertWidget(0, tb);
    }
    for (QToolBar *tb : aListBars) {
        tb->setParent(ListBarBox->parentWidget());
        ListBarBox->insertWidget(0, tb);
    }
}

void TGraphPage::FitListToBars(const QList<QToolBar *> &aListBars) {
    // The list is narrower than its bar above or below it: widened to all
    // the bar's buttons, so none sits behind the overflow button.
    int need = kSampleRight + 40;
    // Hidden bars and bars standing upright do not count. A bar that wants 260 pixels widens the
    // list to 260; one that wants 180 leaves it at 225.
    for (QToolBar *tb : aListBars)
        if (!tb->isHidden() && tb->orientation() == Qt::Horizontal)
            need = std::max(need, tb->sizeHint().width());
    ListBoxGrp->setFixedWidth(need);
}

int TGraphPage::NumOfElements() const { return fTarget.GRAPHIC.GetNumOfItems(); }

// The main list keeps ownership of the element, so the pointer is good only until that element is
// deleted. An index out of range, such as the -1 of a list without a current row, gives nullptr.
TKVGraphElemMDL *TGraphPage::Element(int aIndex) {
    if (aIndex < 0 || aIndex >= NumOfElements())
        return nullptr;
    return fTarget.GRAPHIC.fMainList[size_t(aIndex)].get();
}

// Asked before the data file is searched for its ranges: the file has to exist on disk, be
// initialised and hold at least one record.
bool TGraphPage::DataReady() const {
    return QFileInfo(fMainDTA.Path()).isFile() && fMainDTA.IsInitDone() && fMainDTA.NumOfRec() > 0;
}

void TGraphPage::ClearGraphPage() {
    // Clearing the list can change the current row, which must not reach ListBoxGrpClick while the
    // elements are being removed.
    const QSignalBlocker block(ListBoxGrp);
    GRP->Clear();
    GRP->Lock();
    fTarget.GRAPHIC.ClearMainList();
    ListBoxGrp->clear();
    // Makes the next ShowGraphPage go through SetUpView again instead of only recomputing the
    // ranges.
    IsGraphView = false;
}

void TGraphPage::AppendListItem(const TKVGraphElemMDL &e) {
    const QSignalBlocker block(ListBoxGrp);
    // The item is in the list from its construction on, so each setting below would otherwise
    // report an item change.
    auto *item = new QListWidgetItem(MDL::GraphElementListText(fTarget, e), ListBoxGrp);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState((e.iOptions & MDL::kGraphOptVisible) ? Qt::Checked : Qt::Unchecked);
    item->setData(kSensorTextRole, MDL::GraphElementSensorText(fTarget, e));
    item->setData(kColorRole, e.iColor);
    item->setData(kLineRole, e.iLineID);
    item->setData(kDotRole, e.iDotID);
}

void TGraphPage::CalcAxisScroll(int aAxis) {
    if (aAxis < 0 || aAxis >= int(GRP->AxisYList.size()))
        return;
    MDL::TKVAxisY *a = GRP->AxisYList[size_t(aAxis)];
    a->CalcMAX();
    a->CalcMIN();
}

// Works in the order desktop, graph, check list. With aAddToDesktop false the element is already
// in the main list; it only gets its axis and row, and the caller looks after ranges, active
// sensor and view.
bool TGraphPage::AddGraphElement(const TKVGraphElemMDL &aElem, bool aAddToDesktop) {
    TSenMDL *s = MDL::GraphElementSensor(fTarget, aElem);
    if (aAddToDesktop) {
        // Tested before adding, so the count can reach kMaxGraphElements but not pass it.
        if (!s || NumOfElements() >= MDL::kMaxGraphElements)
            return false;
        fTarget.GRAPHIC.Add(aElem);
    }
    if (!s)
        return false;
    if (!GRP->AddSensor(s, MDL::GraphElementCaption(fTarget, aElem), MDL::GraphElementHint(fTarget, aElem),
                        aElem.iDotID, aElem.iLineID, aElem.iOptions, aElem.iColor, aElem.iUnitID, aElem.iModeID)) {
        // The graph refused the sensor, so the element just added to the desktop is taken out
        // again. An element that was there before the call stays.
        if (aAddToDesktop)
            fTarget.GRAPHIC.Delete(NumOfElements() - 1);
        return false;
    }
    AppendListItem(aElem);
    if (aAddToDesktop) {
        // Index of the newest axis, used below as the row of the new item too.
        const int last = int(GRP->AxisYList.size()) - 1;
        // The ranges are searched in the data file first, then the axis limits are worked out, and
        // only then is the axis zoomed to them.
        if (DataReady())
            fTarget.FindMinAndMaxValues(fMainDTA.Path());
        CalcAxisScroll(last);
        GRP->SetSenAsActiveDirect(last);
        GRP->ZoomAllY(last);
        {
            // The sensor has already been made active above; an unblocked row change would do it
            // again through ListBoxGrpClick.
            const QSignalBlocker block(ListBoxGrp);
            ListBoxGrp->setCurrentRow(last);
        }
        GRP->CheckAndUnlock();
        // The first entry needs the view set up. ShowGraphPage does not come back here from this
        // call, because it fills the lists only while the graph has no axes.
        if (ListBoxGrp->count() == 1)
            ShowGraphPage();
        GRP->update();
    }
    return true;
}

void TGraphPage::ShowGraphPage() {
    if (GRP->AxisYList.empty() && !fTarget.GRAPHIC.fInitList.empty()) {
        // What the logger delivered: the elements whose sensor exists and
        // is recorded, once.
        for (const auto &e : fTarget.GRAPHIC.fInitList) {
            const TSenMDL *s = MDL::GraphElementSensor(fTarget, *e);
            if (s && s->IsRec && NumOfElements() < MDL::kMaxGraphElements)
                fTarget.GRAPHIC.Add(*e);
        }
        // Emptied after use, so a later call cannot add the same elements twice. Elements skipped
        // above are dropped with the rest.
        fTarget.GRAPHIC.ClearInitList();
    }
    if (GRP->AxisYList.empty() && NumOfElements() > 0) {
        const QSignalBlocker block(ListBoxGrp);
        ListBoxGrp->clear();
        // The elements are in the main list already, hence false: adding them to the desktop again
        // would lengthen the very list this loop runs over.
        for (int i = 0; i < NumOfElements(); ++i)
            AddGraphElement(*Element(i), false);
        ListBoxGrp->setCurrentRow(0);
    }
    if (DataReady() && !GRP->AxisYList.empty() && NumOfElements() > 0) {
        try {
            // The first showing also zooms to the whole data; later ones go through
            // RecalcGraphRanges, which does not call ZoomAll.
            if (!IsGraphView)
                SetUpView();
            else
                RecalcGraphRanges();
        } catch (const std::exception &) {
            // The graph stays as it was.
        }
        GRP->update();
        GRP->SetZIPMode(true);
    } else {
        GRP->Lock();
    }
}

void TGraphPage::SetUpView() {
    IsGraphView = true;
    GRP->SetSource(&fTarget, &fMainDTA);
    fTarget.FindMinAndMaxValues(fMainDTA.Path());
    TKVGraphElemMDL *first = Element(0);
    // Row 0 was selected with the signals blocked, so the first sensor is made active here,
    // together with its visible state.
    GRP->SetSenAsActive(0, first && (first->iOptions & MDL::kGraphOptVisible) != 0);
    GRP->CheckAndUnlock();
    for (int i = 0; i < int(GRP->AxisYList.size()); ++i)
        CalcAxisScroll(i);
    // SetUpView can run several times, since clearing the page or removing the last element resets
    // IsGraphView. The policy marks that the connection exists; a second one would call popup
    // twice for each right click.
    if (MenuGraphic && contextMenuPolicy() != Qt::CustomContextMenu) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { MenuGraphic->popup(mapToGlobal(p)); });
    }
    GRP->ZoomAll();
}

// Sets the source again and searches the file afresh before the axis limits are renewed. Nothing
// happens while no channel is active or the data are not ready.
void TGraphPage::RecalcGraphRanges() {
    if (GRP->ActiveChn < 0 || !DataReady())
        return;
    GRP->SetSource(&fTarget, &fMainDTA);
    fTarget.FindMinAndMaxValues(fMainDTA.Path());
    for (int i = 0; i < int(GRP->AxisYList.size()); ++i)
        CalcAxisScroll(i);
    GRP->update();
}

void TGraphPage::DeleteGraphElement(int aIndex) {
    if (aIndex < 0 || aIndex >= NumOfElements())
        return;
    fTarget.GRAPHIC.Delete(aIndex);
    // The graph may have fewer axes than the desktop has elements, so its index is checked on its
    // own.
    if (aIndex < int(GRP->AxisYList.size()))
        GRP->RemoveSensor(aIndex);
    {
        // The main list is already one shorter here, so a row change reported now would be applied
        // to the wrong element.
        const QSignalBlocker block(ListBoxGrp);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete ListBoxGrp->takeItem(aIndex);
    }
    // With the last element gone the graph is locked, and the reset flag lets the next element set
    // the view up anew.
    if (NumOfElements() == 0) {
        GRP->Lock();
        GRP->update();
        IsGraphView = false;
        return;
    }
    GRP->SetSenAsActive(0, (Element(0)->iOptions & MDL::kGraphOptVisible) != 0);
    const QSignalBlocker block(ListBoxGrp);
    ListBoxGrp->setCurrentRow(0);
}

void TGraphPage::RemoveAllGraphElements() {
    // Runs from the end, so the indexes still to come do not shift: three elements go in the order
    // 2, 1, 0.
    for (int i = NumOfElements() - 1; i >= 0; --i) {
        fTarget.GRAPHIC.Delete(i);
        if (i < int(GRP->AxisYList.size()))
            GRP->RemoveSensor(i);
    }
    const QSignalBlocker block(ListBoxGrp);
    ListBoxGrp->clear();
    GRP->Lock();
    GRP->update();
    IsGraphView = false;
}

// The old elements are removed first, which frees all places. The result of AddGraphElement is not
// looked at, so the number returned is that of the sensors found, not of the curves shown.
int TGraphPage::ScanRecordedSensors() {
    RemoveAllGraphElements();
    int found = 0;
    for (const TKVGraphElemMDL &e : MDL::ScanRecordedSensors(fTarget, &found))
        AddGraphElement(e, true);
    return found;
}

void TGraphPage::RenewListTexts() {
    for (int i = 0; i < NumOfElements() && i < ListBoxGrp->count(); ++i) {
        const TKVGraphElemMDL &e = *Element(i);
        QListWidgetItem *item = ListBoxGrp->item(i);
        // The check mark is written from the visible bit here; unblocked, it would come back as a
        // click.
        const QSignalBlocker block(ListBoxGrp);
        item->setText(MDL::GraphElementListText(fTarget, e));
        item->setData(kSensorTextRole, MDL::GraphElementSensorText(fTarget, e));
        item->setData(kColorRole, e.iColor);
        item->setData(kLineRole, e.iLineID);
        item->setData(kDotRole, e.iDotID);
        item->setCheckState((e.iOptions & MDL::kGraphOptVisible) ? Qt::Checked : Qt::Unchecked);
    }
    ListBoxGrp->viewport()->update();
}

// Does nothing for the first row or without a current row. From row 2, elements 2 and 1 change
// places and row 1 becomes current.
void TGraphPage::MoveGraphElementUp() {
    const int i = ListBoxGrp->currentRow();
    if (i <= 0 || i >= NumOfElements())
        return;
    // ListUp takes no index, so the row's sensor is made active beforehand.
    GRP->SetSenAsActiveDirect(i);
    GRP->ListUp();
    std::swap(fTarget.GRAPHIC.fMainList[size_t(i)], fTarget.GRAPHIC.fMainList[size_t(i - 1)]);
    RenewListTexts();
    RecalcGraphRanges();
    // Not blocked: ListBoxGrpClick makes the moved element active at its new place. It also copies
    // the row's check mark into the element, so RenewListTexts has to bring the marks into the new
    // order before this line.
    ListBoxGrp->setCurrentRow(i - 1);
}

void TGraphPage::MoveGraphElementDown() {
    const int i = ListBoxGrp->currentRow();
    // Keeps both the missing row (-1) and the last row from moving: of three elements, row 1 can
    // go to 2, but row 2 stays.
    if (i < 0 || i + 1 >= NumOfElements())
        return;
    GRP->SetSenAsActiveDirect(i);
    GRP->ListDown();
    std::swap(fTarget.GRAPHIC.fMainList[size_t(i)], fTarget.GRAPHIC.fMainList[size_t(i + 1)]);
    RenewListTexts();
    RecalcGraphRanges();
    // As when moving up, this row change is meant to reach ListBoxGrpClick, after the rows have
    // been renewed.
    ListBoxGrp->setCurrentRow(i + 1);
}

void TGraphPage::UpdateGraphElement(int aIndex, const TKVGraphElemMDL &aElem) {
    TKVGraphElemMDL *e = Element(aIndex);
    if (!e)
        return;
    // Compared before the element is overwritten; afterwards both modes would be equal.
    const bool modeChanged = aElem.iModeID != e->iModeID;
    *e = aElem;
    // Without an axis or an existing sensor only the stored element and its row change, and the
    // graph's sensor is left alone.
    if (aIndex < int(GRP->AxisYList.size()) && MDL::GraphElementSensor(fTarget, aElem))
        GRP->UpdateSensor(aIndex, aElem.iDotID, aElem.iLineID, aElem.iOptions, aElem.iColor, aElem.iUnitID,
                          aElem.iModeID, MDL::GraphElementCaption(fTarget, aElem),
                          MDL::GraphElementHint(fTarget, aElem), modeChanged);
    RenewListTexts();
    GRP->update();
}

// Runs for a changed check mark as well as for a mere change of row, so choosing a row also makes
// its sensor the active one. The other option bits are kept.
void TGraphPage::ListBoxGrpClick() {
    const int i = ListBoxGrp->currentRow();
    TKVGraphElemMDL *e = Element(i);
    if (!e || !ListBoxGrp->item(i))
        return;
    const bool checked = ListBoxGrp->item(i)->checkState() == Qt::Checked;
    e->iOptions = checked ? (e->iOptions | MDL::kGraphOptVisible) : (e->iOptions & ~MDL::kGraphOptVisible);
    if (i < int(GRP->AxisYList.size()))
        GRP->SetSenAsActive(i, checked);
}

// Meant to be called once per set of actions, as a second call would connect them again and each
// trigger would move the graph twice.
void TGraphPage::ConnectViewActions(const TMainActions &a) {
    TKVGraphMDL *g = GRP;
    const std::pair<QAction *, void (TKVGraphMDL::*)()> moves[] = {
        {a.GraphAllInOne, &TKVGraphMDL::SetAllInOneMode}, {a.GraphZoomAll, &TKVGraphMDL::ZoomAll},
        {a.GraphZoomLast, &TKVGraphMDL::Restore},         {a.GraphZoomAllX, &TKVGraphMDL::ZoomAllX},
        {a.GraphZoomInX, &TKVGraphMDL::ZoomInX},          {a.GraphZoomOutX, &TKVGraphMDL::ZoomOutX},
        {a.GraphScrollHomeX, &TKVGraphMDL::ScrollHomeX},  {a.GraphScrollEndX, &TKVGraphMDL::ScrollEndX},
        {a.GraphZoomInY, &TKVGraphMDL::ZoomInY},          {a.GraphZoomOutY, &TKVGraphMDL::ZoomOutY},
        {a.GraphScrollHomeY, &TKVGraphMDL::ScrollHomeY},  {a.GraphScrollEndY, &TKVGraphMDL::ScrollEndY}};
    for (const auto &[action, move] : moves)
        connect(action, &QAction::triggered, this, [g, move = move] { (g->*move)(); });
    // Stands outside the table because ZoomAllY takes an axis; the active channel is read when the
    // action is triggered, not now.
    connect(a.GraphZoomAllY, &QAction::triggered, this, [g] { g->ZoomAllY(g->ActiveChn); });
}

// The whole value has to match: 0x2026 (Shift+Up) calls ScrollUp and plain 0x26 calls
// ScrollUpFast, while Ctrl+Shift+N, 0x604E, matches no case and is ignored.
void TGraphPage::HotKey(uint32_t aKey, const TMainActions &a) {
    constexpr uint32_t kShift = 0x2000, kCtrl = 0x4000, kAlt = 0x8000;
    constexpr uint32_t kUp = 0x26, kDown = 0x28, kLeft = 0x25, kRight = 0x27, kHome = 0x24, kEnd = 0x23, kSpace = 0x20;
    TKVGraphMDL *g = GRP;
    QListWidget *list = ListBoxGrp;
    auto selectRow = [list](int aRow) {
        // Stops at both ends of the list instead of wrapping round.
        if (aRow >= 0 && aRow < list->count())
            list->setCurrentRow(aRow); // the page takes it as a click
    };
    switch (aKey) {
    case kShift | kUp: g->ScrollUp(); break;
    case kShift | kDown: g->ScrollDown(); break;
    case kShift | kLeft: g->ScrollLeft(); break;
    case kShift | kRight: g->ScrollRight(); break;
    case kUp: g->ScrollUpFast(); break;
    case kDown: g->ScrollDownFast(); break;
    case kLeft: g->ScrollLeftFast(); break;
    case kRight: g->ScrollRightFast(); break;
    case kHome: g->ScrollHomeX(); break;
    case kEnd: g->ScrollEndX(); break;
    case kShift | kHome: g->ScrollHomeY(); break;
    case kShift | kEnd: g->ScrollEndY(); break;
    // The list commands go through the window's actions, so a key takes the same path as the
    // action itself.
    case kAlt | kUp: a.GraphListUp->trigger(); break;
    case kAlt | kDown: a.GraphListDown->trigger(); break;
    case kCtrl | kSpace:
        // The new check mark reports an item change, and ListBoxGrpClick then sets the visible bit
        // and the graph, so nothing more is needed here.
        if (QListWidgetItem *it = list->currentItem())
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        break;
    case kCtrl | kDown: selectRow(list->currentRow() + 1); break;
    case kCtrl | kUp: selectRow(list->currentRow() - 1); break;
    case kCtrl | 'N': a.GraphNew->trigger(); break;
    case kCtrl | 'B': a.GraphEdit->trigger(); break;
    case kCtrl | 'E': a.GraphDelete->trigger(); break;
    case kCtrl | 'S': a.GraphSave->trigger(); break;
    case kCtrl | 'I': a.GraphScan->trigger(); break;
    default: break;
    }
}

} // namespace MultiV2
